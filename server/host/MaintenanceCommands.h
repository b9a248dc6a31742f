#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class FileLock;
struct DailyBackupReport;
class QCommandLineParser;
class QThread;
struct ServerConfig;

// The maintenance commands of the server's command line: backup, restore, restore-files, options
// and select-db. Messages go to standard output and standard error.
void addMaintenanceOptions(QCommandLineParser& parser);
// Runs a maintenance command and gives its exit code; nothing when `command` is none of them.
std::optional<int> RunMaintenanceCommand(const QString& command, const QCommandLineParser& parser);

// What a serving server runs beside itself: it holds the lock beside the settings file that tells
// restore a server is serving this archive, and it takes the daily backup on a thread of its own
// while clients are served. Destroying it stops an unfinished backup (which then leaves
// BackupLastDate as it was) and lets go of the lock.
class ServingMaintenance final
{
public:
    // What a window beside the server is told of the daily backup, on the backup's thread: how far
    // it has come (see DailyBackup::setProgress) and, at its end, what it did.
    struct Observer
    {
        std::function<void(int step)> progress;
        std::function<void(const DailyBackupReport&)> finished;
    };

    ServingMaintenance(const ServerConfig& config, bool deleteFutureBackups, Observer observer = {});
    ~ServingMaintenance();
    ServingMaintenance(const ServingMaintenance&) = delete;
    ServingMaintenance& operator=(const ServingMaintenance&) = delete;

    // Waits for the daily backup to end by itself (tests and one-shot runs).
    void wait();
    // Asks an unfinished daily backup to stop; it then leaves BackupLastDate as it was.
    void cancel() { m_stop = true; }
    // Whether this server holds the serving lock (and so took or takes the daily backup).
    bool holdsLock() const;

private:
    std::unique_ptr<FileLock> m_lock;
    std::atomic_bool m_stop = false;
    std::unique_ptr<QThread> m_thread;
};

// Called by `serve` once it serves the archive.
std::unique_ptr<ServingMaintenance> startDailyBackup(const ServerConfig& config,
                                                     const QCommandLineParser& parser);
