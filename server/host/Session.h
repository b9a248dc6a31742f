#pragma once

#include "TdocAdmin.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

class ConnectionPool;
class TdocSecurity;
class Tx11AdoConnection;
class LoginThrottle;

enum class Module
{
    Admin,
    Security,
};

// One client connection's state on the server: its gateway to the archive database (borrowing a
// connection from the server's pool while a call works) and its instances of the two modules,
// created on first use and destroyed with the session. Calls of one session run one at a time
// (callMutex); different sessions run at the same time.
class Session final
{
public:
    Session(QString token, QString peer, std::shared_ptr<ConnectionPool> database,
            ServerEnvironment environment, std::shared_ptr<LoginThrottle> throttle);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const QString& token() const { return m_token; }
    const QString& peer() const { return m_peer; }

    // The modules and the gateway under them; opening the gateway may throw DbError.
    TdocAdmin& admin();
    TdocSecurity& security();
    Tx11AdoConnection& connection();
    // Gives the borrowed database connection back to the pool, at the end of a call.
    void releaseConnection();

    qint32 userId() const { return m_userId; }
    void setUserId(qint32 userId) { m_userId = userId; }

    std::mutex callMutex;
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
    std::atomic<bool> attached{false};

private:
    QString m_token;
    QString m_peer;
    std::shared_ptr<ConnectionPool> m_database;
    ServerEnvironment m_environment;
    std::shared_ptr<LoginThrottle> m_throttle;
    std::unique_ptr<Tx11AdoConnection> m_connection;
    std::unique_ptr<TdocAdmin> m_admin;
    std::unique_ptr<TdocSecurity> m_security;
    qint32 m_userId = 0;
};
