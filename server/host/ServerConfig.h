#pragma once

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
    // Threads that read the text of stored documents in the background ([Text] Workers=).
    int textWorkers = 1;

    static ServerConfig read();
    static bool writePorts(int tcpPort, int httpPort);
    // Points the settings file at an archive's database.
    static bool writeConnection(const ConnectionParams& database);
};
