#include "ServerHost.h"

#include "StorageJournal.h"
#include "TextIndexStore.h"
#include "Tx11AdoConnection.h"

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>

#include <QDebug>

#include <QFile>
#include <malloc.h>

using namespace Qt::Literals::StringLiterals;

namespace {

bool readFile(const QString& path, std::string& out, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = u"Cannot read "_s + path + u": "_s + f.errorString();
        return false;
    }
    out = f.readAll().toStdString();
    return true;
}

} // namespace

ServerHost::ServerHost(ConnectionParams database, ServerEnvironment environment, ConnectionPoolLimits pool)
    : m_database(database),
      m_sessions(std::move(database), std::move(environment), std::chrono::minutes(10), pool),
      m_admin(m_sessions), m_security(m_sessions), m_session(m_sessions)
{}

ServerHost::~ServerHost()
{
    shutdown();
}

void ServerHost::recoverUnfinishedWork()
{
    // Before the first call is served, so no change of this server can be in flight (another
    // server sharing the storage folder holds the entries of its own). An archive
    // that cannot be reached now is reported to the sessions later; its journal waits for the next
    // start.
    Tx11AdoConnection connection(m_database);
    if (!connection.Open())
        return;
    try {
        const DocumentStorage::Settlement found = SettleStorageJournal(connection);
        if (found.entries > 0)
            qInfo("Settled %d change(s) that did not finish: %d file(s) removed, %d moved.", found.entries,
                  found.filesRemoved, found.filesMoved);
        for (const QString& e : found.errors)
            qWarning("%s", qUtf8Printable(e));
    } catch (const std::exception& e) {
        qWarning("Unfinished changes to the storage folder were not settled: %s", e.what());
    }
    try {
        if (!TextSearchNeedsSetup(connection))
            ResumeTextWork(connection);
    } catch (const std::exception& e) {
        qWarning("Unfinished text reading was not resumed: %s", e.what());
    }
}

bool ServerHost::start(const QString& address, int port, const QString& certificateFile,
                       const QString& keyFile, QString* error)
{
    recoverUnfinishedWork();
    std::shared_ptr<grpc::ServerCredentials> credentials = grpc::InsecureServerCredentials();
    if (!certificateFile.isEmpty() || !keyFile.isEmpty()) {
        grpc::SslServerCredentialsOptions::PemKeyCertPair pair;
        if (!readFile(keyFile, pair.private_key, error) || !readFile(certificateFile, pair.cert_chain, error))
            return false;
        grpc::SslServerCredentialsOptions options;
        options.pem_key_cert_pairs.push_back(pair);
        credentials = grpc::SslServerCredentials(options);
    }
    grpc::ServerBuilder builder;
    const QString endpoint =
        (address.contains(u':') ? u'[' + address + u']' : address) + u':' + QString::number(port);
    builder.AddListeningPort(endpoint.toStdString(), credentials, &m_port);
    builder.RegisterService(&m_admin);
    builder.RegisterService(&m_security);
    builder.RegisterService(&m_session);
    // A client that vanished without closing is noticed by keepalive within half a minute.
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIME_MS, 20'000);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 10'000);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS, 10'000);
    builder.SetMaxReceiveMessageSize(16 * 1024 * 1024);
    // Without this a second server could bind the same port and share its clients.
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    m_server = builder.BuildAndStart();
    if (!m_server || m_port == 0) {
        m_server.reset();
        if (error && error->isEmpty())
            *error = u"Could not bind socket. Address and port are already in use"_s;
        return false;
    }
    m_sweeper = std::thread([this] {
        std::unique_lock lock(m_sweepMutex);
        quint64 endedBefore = m_sessions.ended();
        int ticks = 0;
        while (!m_sweepWake.wait_for(lock, std::chrono::seconds(5), [this] { return m_stopping; })) {
            if (++ticks % 6 == 0)
                m_sessions.expireIdle();
            // Sessions that ended freed their connections, modules and buffers, but the allocator
            // keeps freed memory in its per-thread arenas for reuse. Hand it back to the system
            // once they are gone, so the server's size follows the sessions it serves.
            if (const quint64 ended = m_sessions.ended(); ended != endedBefore) {
                endedBefore = ended;
                malloc_trim(0);
            }
        }
    });
    m_textWorkers = std::make_unique<ContentWorkers>(m_database, m_textWorkerCount);
    m_textWorkers->start();
    return true;
}

void ServerHost::shutdown(std::chrono::milliseconds grace)
{
    {
        std::lock_guard lock(m_sweepMutex);
        m_stopping = true;
    }
    m_sweepWake.notify_all();
    if (m_sweeper.joinable())
        m_sweeper.join();
    if (m_textWorkers)
        m_textWorkers->stop();
    if (m_server) {
        m_server->Shutdown(std::chrono::system_clock::now() + grace);
        m_server->Wait();
        m_server.reset();
    }
    m_sessions.endAll();
}
