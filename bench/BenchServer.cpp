/*
 * Runs a VellumexServer process for benchmarks: the constructor makes an archive once with `init`,
 * start() launches `serve`, and login() connects over loopback as the administrator. The
 * constructor records in m_made whether `init` succeeded, and start() refuses to run without it.
 * The port the server prints on standard output becomes m_port, which login() uses, so calls must
 * go constructor, start, then login. The destructor stops the process, drops the PostgreSQL
 * database if there is one, and deletes the folder.
 */
#include "BenchServer.h"

#include "ClientSession.h"
#include "Tx11AdoConnection.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

qint64 procStatus(qint64 pid, const char* field)
{
    // The first line that starts with `field` is used, and the first word after the field is
    // parsed: "VmRSS:   12345 kB" gives 12345. An unreadable file or a missing field gives -1.
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

BenchServer::BenchServer(const QString& folder, const ConnectionParams& database)
    : m_folder(folder), m_database(database), m_config(folder + u"/server.ini"_s)
{
    QDir().mkpath(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password reaches `init` through the environment variable named by --password-env, not
    // through the argument list.
    env.insert(u"VX_BENCH_PW"_s, u"bench-pw"_s);
    QStringList init{u"init"_s,      u"--config"_s,       m_config,        u"--name"_s, u"Bench"_s,
                     u"--storage"_s, storage(),           u"--group"_s,    u"Admins"_s, u"--user"_s,
                     u"admin"_s,     u"--password-env"_s, u"VX_BENCH_PW"_s};
    if (database.backend == DbBackendKind::PostgreSQL)
        init += {u"--backend"_s, u"postgresql"_s, u"--database"_s, database.database,
                 u"--db-host"_s, database.host,   u"--db-port"_s,  QString::number(database.port),
                 u"--db-user"_s, database.user};
    else
        init += {u"--database"_s, database.database};
    QProcess made;
    made.setProcessEnvironment(env);
    made.start(QStringLiteral(VELLUMEX_SERVER_BIN), init);
    // init has 120 s to finish. A timeout or a nonzero exit leaves m_made false.
    m_made = made.waitForFinished(120'000) && made.exitCode() == 0;
    if (!m_made)
        std::fprintf(stderr, "init failed: %s\n", made.readAllStandardError().constData());
}

BenchServer::~BenchServer()
{
    stop();
    if (m_database.backend == DbBackendKind::PostgreSQL) {
        // PostgreSQL cannot drop the database a session is connected to, so the drop is issued
        // from the "postgres" maintenance database.
        ConnectionParams maintenance = m_database;
        maintenance.database = u"postgres"_s;
        Tx11AdoConnection c(maintenance);
        if (c.Open())
            c.Exec(u"DROP DATABASE IF EXISTS "_s + m_database.database);
    }
    QDir(m_folder).removeRecursively();
}

bool BenchServer::start()
{
    if (!m_made)
        return false;
    m_port = 0;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(VELLUMEX_SERVER_BIN),
                    {u"serve"_s, u"--port"_s, u"0"_s, u"--config"_s, m_config});
    QString output;
    while (m_port == 0 && m_process.waitForReadyRead(30'000)) {
        output += QString::fromUtf8(m_process.readAllStandardOutput());
        const qsizetype at = output.indexOf(u"serving on "_s);
        const qsizetype end = output.indexOf(u'\n', at);
        if (at >= 0 && end > 0)
            m_port = output.mid(at, end - at).section(u':', -1).toInt();
    }
    return m_port > 0;
}

void BenchServer::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        // On Unix terminate() sends SIGTERM; the process then has up to 30 s to exit.
        m_process.terminate();
        m_process.waitForFinished(30'000);
    }
}

std::unique_ptr<ClientSession> BenchServer::login(QString* error) const
{
    auto session = std::make_unique<ClientSession>();
    session->setConnectTimeout(std::chrono::seconds(60));
    ClientConnectionSettings settings;
    settings.type = TConnectionType::coNetwork;
    settings.host = u"127.0.0.1"_s;
    settings.tcpPort = m_port;
    QString why;
    // If connectTo fails, `why` keeps its reason; if login fails, it takes the security error; an
    // exception supplies its own text. On any failure the session is destroyed and null is
    // returned.
    try {
        if (session->connectTo(settings, &why)) {
            if (session->login(u"admin"_s, u"bench-pw"_s))
                return session;
            why = session->security().ErrorMessage();
        }
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
    }
    if (error)
        *error = why;
    return nullptr;
}
