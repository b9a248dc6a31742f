#pragma once

#include "BackUpRestoreSQLServer.h"
#include "StorageZip.h"

#include <optional>

// What one daily backup run did.
struct DailyBackupReport
{
    enum class Outcome
    {
        NotConfigured, // no archive is configured
        Disabled,      // DoBackup is off
        AlreadyDone,   // BackupLastDate is today
        Failed,        // the database backup failed or was declined; BackupLastDate is unchanged
        Cancelled,     // the server stopped before the run was complete; BackupLastDate is unchanged
        Done,
    };

    Outcome outcome = Outcome::NotConfigured;
    QString error;          // Failed, Cancelled: why
    int lastBackupDate = 0; // BackupLastDate after the run
    QString backupFolder;
    bool setTaken = false; // a database backup set was written
    QString monthFile;     // and where
    BackupSetInfo set;
    QString dayFile;
    bool dayFileMade = false;
    bool dayFileExisted = false; // today's day file was there already, so no zip was made
    QString zipError;            // the zip failed; the run went on
    StorageZip::ZipSummary zip;
    QStringList removed;       // old backup files deleted by the clean-up
    QStringList cleanupErrors; // old backup files that could not be deleted

    // Plain sentences for the trace log and the command line.
    QStringList lines() const;
};

// The daily backup: once per calendar day, when DoBackup is on, a database backup set into the month
// file (BackUpRestoreSQLServer::BackUpSQLDataBase), a day file "yyyymmdd.Zip" of the whole storage
// folder, BackupLastDate saved, and then only the BackupCount newest month files and day files kept.
// Runs beside a serving server; two runs on one backup folder take turns.
class DailyBackup final
{
public:
    // `archive` is empty when no archive is configured. Defaults (the backup folder) are derived
    // from the program's folder.
    DailyBackup(std::optional<ConnectionParams> archive, QString programFolder);

    // The clock for both the day and the database backup's decision; by default this machine's
    // clock for the day and the database server's for the decision.
    void setClock(BackUpRestoreSQLServer::Clock clock) { m_clock = std::move(clock); }
    void setConfirm(BackUpRestoreSQLServer::Confirm confirm) { m_confirm = std::move(confirm); }
    void setCancelCheck(CancelCheck cancelled) { m_cancelled = std::move(cancelled); }
    // Told, on the run's thread, how far a run that takes a backup has come: 1 when the database
    // backup starts, 2 when it is written, 3 when the day file is made (or found made already) and
    // kProgressSteps when the clean-up is done. A run with nothing to do tells nothing.
    using Progress = std::function<void(int step)>;
    static constexpr int kProgressSteps = 4;
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    DailyBackupReport run();

    // The day file of a date: folder + yyyymmdd + ".Zip".
    static QString dayFileName(const QString& folder, const QDate& date);

private:
    // The steps of a run. Each that can end the run records why in the report and returns false.
    static DailyBackupReport& ended(DailyBackupReport& report, DailyBackupReport::Outcome outcome,
                                    const QString& why);
    // Why the backup folder cannot be used (it is made when missing), or nothing.
    static QString prepareFolder(const QString& folder);
    void tell(int step) const;
    // The database backup set; `last` becomes the backup date the set records.
    bool backUpDatabase(const QString& folder, int& last, DailyBackupReport& report) const;
    // Today's day file of the storage folder, unless it exists; a failed zip is reported and the
    // run goes on, a cancelled one ends it.
    bool zipStorage(const QString& storagePath, const QString& folder, const QDate& today,
                    DailyBackupReport& report) const;
    // Keeps the newest backupCount month files and day files.
    static void removeOldBackups(const QString& folder, int backupCount, DailyBackupReport& report);

    std::optional<ConnectionParams> m_archive;
    QString m_programFolder;
    BackUpRestoreSQLServer::Clock m_clock;
    BackUpRestoreSQLServer::Confirm m_confirm;
    CancelCheck m_cancelled;
    Progress m_progress;
};
