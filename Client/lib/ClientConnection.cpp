/*
 * Manages one connection to the archive server. open builds a channel (TLS when a CA file is
 * given), opens a session, stores the stubs and token, and starts an attach stream that a
 * background thread drains. close undoes all of this, and context stamps each later call with the
 * token and a deadline. Because open calls close first, calling it again reconnects.
 */
#include "ClientConnection.h"

#include "ArchiveVersion.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

// Metadata key under which context() sends the session token with every call.
constexpr char kSessionMetadataKey[] = "vellumex-session";

} // namespace

QString ClientConnection::describe(const grpc::Status& status)
{
    QString text = fromWire(status.error_message());
    // An UNAVAILABLE status without a message gets a fixed text; any other empty message falls
    // back to the numeric code, e.g. "Remote call failed (code 4).".
    if (status.error_code() == grpc::StatusCode::UNAVAILABLE && text.isEmpty())
        text = u"The server cannot be reached."_s;
    return text.isEmpty() ? u"Remote call failed (code %1)."_s.arg(int(status.error_code())) : text;
}

ClientConnection::ClientConnection() = default;

ClientConnection::~ClientConnection()
{
    close();
}

void ClientConnection::open(const ServerAddress& address, std::chrono::milliseconds timeout)
{
    // Any earlier session ends first.
    close();
    std::shared_ptr<grpc::ChannelCredentials> credentials = grpc::InsecureChannelCredentials();
    if (!address.caFile.isEmpty()) {
        QFile ca(address.caFile);
        if (!ca.open(QIODevice::ReadOnly))
            throw RemoteError(u"Cannot read the CA file "_s + address.caFile + u": "_s + ca.errorString());
        grpc::SslCredentialsOptions options;
        options.pem_root_certs = ca.readAll().toStdString();
        credentials = grpc::SslCredentials(options);
    }
    grpc::ChannelArguments args;
    args.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, 20'000);
    args.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 10'000);
    args.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
    args.SetInt(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
    args.SetMaxReceiveMessageSize(16 * 1024 * 1024);
    // An IPv6 literal needs brackets before the port: host ::1 on port 2010 becomes "[::1]:2010".
    const QString host = address.host.contains(u':') ? u'[' + address.host + u']' : address.host;
    auto channel =
        grpc::CreateCustomChannel(toWire(host + u':' + QString::number(address.port)), credentials, args);
    // The same timeout bounds both reaching the server and the Open call.
    if (!channel->WaitForConnected(std::chrono::system_clock::now() + timeout))
        throw RemoteError(u"The server at %1:%2 cannot be reached."_s.arg(address.host).arg(address.port));

    auto sessionStub = vellumex::Session::NewStub(channel);
    grpc::ClientContext openContext;
    openContext.set_deadline(std::chrono::system_clock::now() + timeout);
    vellumex::SessionOpenRequest request;
    request.set_client_name(toWire(u"Vellumex client "_s + QString::fromUtf16(kArchiveVersion)));
    vellumex::SessionOpenReply reply;
    const grpc::Status status = sessionStub->Open(&openContext, request, &reply);
    if (!status.ok())
        throw RemoteError(describe(status));

    // Members are set only after Open succeeded, so after any throw above the object stays closed
    // and isOpen is false.
    m_channel = channel;
    m_sessionStub = std::move(sessionStub);
    m_admin = vellumex::TdocAdmin::NewStub(channel);
    m_security = vellumex::TdocSecurity::NewStub(channel);
    m_token = fromWire(reply.token());
    // The reply's raw bytes are kept for the metadata, so the token goes back exactly as received
    // rather than through a QString round trip.
    m_tokenBytes = reply.token();

    // The session lives as long as this stream: the server ends it when the stream goes.
    m_attachContext = std::make_unique<grpc::ClientContext>();
    m_attach = m_sessionStub->Attach(m_attachContext.get());
    vellumex::SessionPing ping;
    ping.set_token(reply.token());
    // The first ping carries the token, which ties the stream to this session.
    m_attach->Write(ping);
    // The thread only drains incoming pings; Read returns false once the stream ends or is
    // cancelled, which ends the thread.
    m_attachReader = std::thread([stream = m_attach.get()] {
        vellumex::SessionPing incoming;
        while (stream->Read(&incoming)) {
        }
    });
}

void ClientConnection::close()
{
    if (m_attach) {
        // Cancelling makes the reader thread's Read return false, so the join cannot hang, and no
        // Read is still running on the stream when Finish is called.
        m_attachContext->TryCancel();
        if (m_attachReader.joinable())
            m_attachReader.join();
        m_attach->Finish();
        m_attach.reset();
        m_attachContext.reset();
    }
    m_admin.reset();
    m_security.reset();
    m_sessionStub.reset();
    m_channel.reset();
    m_token.clear();
    m_tokenBytes.clear();
}

std::unique_ptr<grpc::ClientContext> ClientConnection::context(std::chrono::milliseconds deadline) const
{
    auto ctx = std::make_unique<grpc::ClientContext>();
    // Every call made through this context carries the token; on a closed connection the token
    // bytes are empty.
    ctx->AddMetadata(kSessionMetadataKey, m_tokenBytes);
    ctx->set_deadline(std::chrono::system_clock::now() + deadline);
    return ctx;
}
