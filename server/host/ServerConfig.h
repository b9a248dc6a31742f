#pragma once

#include "ConnectionPool.h"
#include "DbTypes.h"

#include <QString>

// The server's settings file: its ports, the address it listens on, the archive's database and,
// when set, the TLS certificate and key. Passwords of the database login are kept in the
// letter-pair form, as the file has always held them.
struct ServerConfig
{
    int tcpPort = 0;
    int httpPort = 0;
    QString listenAddress = QStringLiteral("127.0.0.1");
    bool archiveConfigured = false;
    ConnectionParams database;
    QString tlsCertificate;
    QString tlsKey;
    // The database connections the sessions share ([Connection] Pool size=, 0 for two per core
    // and four more) and how long a call waits for one ([Connection] Pool wait=, in seconds).
    ConnectionPoolLimits pool;
    // Threads that read the text of stored documents in the background ([Text] Workers=).
    int textWorkers = 1;

    static ServerConfig read();
    static bool writePorts(int tcpPort, int httpPort);
    // Points the settings file at an archive's database.
    static bool writeConnection(const ConnectionParams& database);
};
