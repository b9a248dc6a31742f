#pragma once

#include "CallPolicy.h"
#include "ConnectionPool.h"
#include "LoginThrottle.h"
#include "Session.h"
#include "WireText.h"

#include <grpcpp/server_context.h>
#include <grpcpp/support/status.h>

#include <atomic>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

// The metadata key under which every call names its session.
inline constexpr char kSessionMetadataKey[] = "vellumex-session";

// The server's open sessions, by token. It creates a session for every client that opens one,
// serves each call under the session's lock and the call's policy, and destroys a session when its
// client goes (its attach stream ends) or when it was never attached and stays idle too long.
class SessionManager final
{
public:
    SessionManager(ConnectionParams database, ServerEnvironment environment,
                   std::chrono::seconds idleLimit = std::chrono::minutes(10), ConnectionPoolLimits pool = {});
    ~SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    QString open(const QString& peer);
    std::shared_ptr<Session> find(const QString& token);
    std::shared_ptr<Session> find(std::string_view token);
    void end(const QString& token);
    void endAll();
    // Ends sessions that were never attached and have been idle past the limit.
    void expireIdle();
    size_t count() const;
    // How many sessions have ended since the server started; the host gives memory back to the
    // system when this moves.
    quint64 ended() const { return m_ended.load(std::memory_order_relaxed); }
    std::chrono::seconds idleLimit() const { return m_idleLimit; }
    // The database connections the sessions share.
    const ConnectionPool& pool() const { return *m_pool; }
    // The password checks' queue and the failure counts every session shares.
    LoginThrottle& throttle() { return *m_throttle; }

    // Runs one call: finds the session named in the call's metadata, takes its lock, applies the
    // policy and runs body. A refused call leaves the no-permission text in the module's error
    // text and answers the reply as it is (the method's failure value). A call without a valid
    // session answers UNAUTHENTICATED; an archive that cannot be reached, UNAVAILABLE; a call that
    // found every database connection busy for the pool's wait, RESOURCE_EXHAUSTED. The session's
    // database connection goes back to the pool when the call ends. A login the server was too
    // busy to check in time answers RESOURCE_EXHAUSTED, so that the client may try again.
    grpc::Status run(grpc::ServerContext* context, Module module, const CallPolicy& policy,
                     const std::function<void(Session&)>& body);

    // The text every refusal carries.
    static QString noPermissionText();
    // The texts of refusals because another user holds a lock or a check-out.
    static QString documentLockedText();
    static QString folderLockedText();

    // Empty when the policy lets the call through, else the text it is refused with. Inside a
    // call's body (the session's lock held), for a call whose items each follow their own rule.
    QString refusal(Session& session, const CallPolicy& policy);

private:
    bool allowed(Session& session, const CallPolicy& policy);
    static bool tableAllowed(const CallPolicy& policy);
    // Whether the session's user sees the folder or document and, for a change, whether another
    // user holds a lock or a check-out on it.
    QString subjectRefusal(Session& session, const CallPolicy::Subject& subject);
    bool hasFlag(Session& session, UserFlag flag);
    bool hasAnyFlag(Session& session);

    std::shared_ptr<ConnectionPool> m_pool;
    ServerEnvironment m_environment;
    std::chrono::seconds m_idleLimit;
    std::shared_ptr<LoginThrottle> m_throttle;
    // Looked up on every call from the token's bytes in the call's metadata, without a copy.
    struct TokenHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view token) const { return std::hash<std::string_view>{}(token); }
    };
    using SessionMap = std::unordered_map<std::string, std::shared_ptr<Session>, TokenHash, std::equal_to<>>;

    // Calls only look sessions up, so they share the lock; opening and ending take it alone.
    mutable std::shared_mutex m_mutex;
    SessionMap m_sessions;
    std::atomic<quint64> m_ended{0};
};

// The client's address as the transport gives it ("ipv4:127.0.0.1:50432" -> "127.0.0.1").
QString peerAddress(const grpc::ServerContextBase* context);
// The caller of a login as the password checks' queue sees it: gone once the call is cancelled,
// and its deadline, if it set one.
LoginCaller loginCaller(grpc::ServerContext* context);
