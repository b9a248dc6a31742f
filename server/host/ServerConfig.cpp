/*
 * Maps the settings file's [Port], [Connection], [TLS] and [Text] keys to and from a ServerConfig.
 * read fills every field, using a default for any missing key, while the two write functions save
 * only the keys that serve and init change.
 */
#include "ServerConfig.h"

#include "PasswordForm.h"
#include "Settings.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kPort = u"Port"_s;
const QString kConnection = u"Connection"_s;
const QString kNotConfigured = u"***"_s;

} // namespace

ServerConfig ServerConfig::read()
{
    ServerConfig c;
    c.tcpPort = int(ReadIntSetting(kPort, u"TCP"_s, 0));
    c.httpPort = int(ReadIntSetting(kPort, u"HTTP"_s, 0));
    c.listenAddress = ReadSetting(kPort, u"Listen"_s, u"127.0.0.1"_s);
    const QString host = ReadSetting(kConnection, u"Host"_s, kNotConfigured);
    // An archive counts as configured once [Connection] Host= holds anything other than the ***
    // default.
    c.archiveConfigured = host != kNotConfigured;
    const QString backend = ReadSetting(kConnection, u"Backend"_s, u"SQLite"_s);
    c.database.backend = backend.compare(u"PostgreSQL"_s, Qt::CaseInsensitive) == 0
                             ? DbBackendKind::PostgreSQL
                             : DbBackendKind::SQLite;
    c.database.database = ReadSetting(kConnection, u"Data source"_s, QString());
    // Host, port and login are read only for PostgreSQL. For SQLite they keep their defaults, and
    // only Data source names the file.
    if (c.database.backend == DbBackendKind::PostgreSQL) {
        c.database.host = host;
        c.database.port = int(ReadIntSetting(kConnection, u"DB port"_s, 0));
        c.database.user = DecryptStr(ReadSetting(kConnection, u"User name"_s, QString()));
        c.database.password = DecryptStr(ReadSetting(kConnection, u"Password"_s, QString()));
    }
    // Values out of range are clamped rather than rejected: Pool size=5000 becomes 1000, Pool
    // wait=0 becomes 1 second, and Workers=-3 becomes 0.
    c.pool.size = int(qBound(qint64(0), ReadIntSetting(kConnection, u"Pool size"_s, 0), qint64(1000)));
    c.pool.wait = std::chrono::seconds(
        qBound(qint64(1), ReadIntSetting(kConnection, u"Pool wait"_s, 30), qint64(3600)));
    c.tlsCertificate = ReadSetting(u"TLS"_s, u"Certificate"_s, QString());
    c.tlsKey = ReadSetting(u"TLS"_s, u"Key"_s, QString());
    c.textWorkers = int(qBound(qint64(0), ReadIntSetting(u"Text"_s, u"Workers"_s, 1), qint64(16)));
    return c;
}

bool ServerConfig::writePorts(int tcpPort, int httpPort)
{
    // && stops at the first failed save, so a false result can leave TCP written without HTTP.
    return SaveSetting(kPort, u"TCP"_s, qint64(tcpPort)) && SaveSetting(kPort, u"HTTP"_s, qint64(httpPort));
}

bool ServerConfig::writeConnection(const ConnectionParams& database)
{
    const bool postgres = database.backend == DbBackendKind::PostgreSQL;
    // SQLite has no host, yet (local) is stored so that read finds Host= different from *** and
    // treats the archive as configured. The chain stops at the first failed save, which can leave
    // earlier keys already written.
    return SaveSetting(kConnection, u"Backend"_s, postgres ? u"PostgreSQL"_s : u"SQLite"_s) &&
           SaveSetting(kConnection, u"Host"_s, postgres ? database.host : u"(local)"_s) &&
           SaveSetting(kConnection, u"Data source"_s, database.database) &&
           SaveSetting(kConnection, u"DB port"_s, qint64(database.port)) &&
           SaveSetting(kConnection, u"User name"_s, EncryptStr(database.user)) &&
           SaveSetting(kConnection, u"Password"_s, EncryptStr(database.password));
}
