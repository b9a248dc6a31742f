#pragma once

#include "DbTypes.h"

#include <QProcess>
#include <QString>

#include <memory>

class ClientSession;

// A field of /proc/PID/status (for example "VmRSS:", in kB), or -1.
qint64 procStatus(qint64 pid, const char* field);

// A VellumexServer process serving an archive made for a benchmark in `folder` on `database`,
// with the administrator "admin" / "bench-pw". The archive, its folder and (on PostgreSQL) its
// database are removed when the object goes.
class BenchServer
{
public:
    BenchServer(const QString& folder, const ConnectionParams& database);
    ~BenchServer();
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    // Serves on a free port; false when the archive was not made or the server did not come up.
    bool start();
    void stop();

    int port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }
    QString storage() const { return m_folder + QStringLiteral("/storage"); }

    // A session logged in as the administrator, or null with the reason in `error`.
    std::unique_ptr<ClientSession> login(QString* error = nullptr) const;

private:
    QString m_folder;
    ConnectionParams m_database;
    QString m_config;
    bool m_made = false;
    QProcess m_process;
    int m_port = 0;
};
