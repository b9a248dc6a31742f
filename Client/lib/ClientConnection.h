#pragma once

#include "vellumex.grpc.pb.h"

#include "WireText.h"

#include <QString>

#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

// A failure of the connection itself (server gone, refused, timed out, no session). A method's own
// failure is never one of these: it comes back as the method's failure value and ErrorMessage.
class RemoteError : public std::runtime_error
{
public:
    explicit RemoteError(const QString& message, grpc::StatusCode code = grpc::StatusCode::UNKNOWN)
        : std::runtime_error(message.toStdString()), m_code(code)
    {}
    QString message() const { return QString::fromUtf8(what()); }
    // The server had no room for the call now (every database connection or password check
    // taken for longer than it could wait); the same call may succeed a moment later.
    bool serverBusy() const { return m_code == grpc::StatusCode::RESOURCE_EXHAUSTED; }

private:
    grpc::StatusCode m_code;
};

// Where and how to reach the server.
struct ServerAddress
{
    QString host = QStringLiteral("127.0.0.1");
    int port = 2010;
    QString caFile; // TLS with this CA when set
};

// One connection to the archive server: a channel, a session opened on it and kept alive by the
// attach stream, and the stubs of the two module services. Calls carry the session's token.
class ClientConnection final
{
public:
    ClientConnection();
    ~ClientConnection();
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    // Connects and opens a session; throws RemoteError when the server cannot be reached.
    void open(const ServerAddress& address, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void close();
    bool isOpen() const { return m_channel != nullptr; }
    const QString& token() const { return m_token; }

    vellumex::TdocAdmin::Stub& admin() { return *m_admin; }
    vellumex::TdocSecurity::Stub& security() { return *m_security; }

    // A context for one call: the session token, and a deadline.
    std::unique_ptr<grpc::ClientContext>
    context(std::chrono::milliseconds deadline = std::chrono::minutes(5)) const;

    // Runs one unary call; throws RemoteError when the transport fails.
    template <typename Stub, typename Request, typename Reply>
    void call(Stub& stub, grpc::Status (Stub::*method)(grpc::ClientContext*, const Request&, Reply*),
              const Request& request, Reply& reply) const
    {
        const auto ctx = context();
        const grpc::Status status = (stub.*method)(ctx.get(), request, &reply);
        if (!status.ok())
            throw RemoteError(describe(status), status.error_code());
    }

    static QString describe(const grpc::Status& status);

private:
    std::shared_ptr<grpc::Channel> m_channel;
    std::unique_ptr<vellumex::Session::Stub> m_sessionStub;
    std::unique_ptr<vellumex::TdocAdmin::Stub> m_admin;
    std::unique_ptr<vellumex::TdocSecurity::Stub> m_security;
    QString m_token;
    std::string m_tokenBytes; // as every call carries it
    std::unique_ptr<grpc::ClientContext> m_attachContext;
    std::unique_ptr<grpc::ClientReaderWriter<vellumex::SessionPing, vellumex::SessionPing>> m_attach;
    std::thread m_attachReader;
};
