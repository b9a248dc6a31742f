/*
 * Holds one client's session: its token, peer and user id, plus a database connection that is
 * created from the shared pool on first use. The two modules are each built lazily on that
 * connection.
 */
#include "Session.h"

#include "ConnectionPool.h"
#include "LoginThrottle.h"
#include "TdocSecurity.h"
#include "Tx11AdoConnection.h"

Session::Session(QString token, QString peer, std::shared_ptr<ConnectionPool> database,
                 ServerEnvironment environment, std::shared_ptr<LoginThrottle> throttle)
    : m_token(std::move(token)), m_peer(std::move(peer)), m_database(std::move(database)),
      m_environment(std::move(environment)), m_throttle(std::move(throttle))
{}

Session::~Session()
{
    // The modules go before the connection they use; their open files close with them.
    m_admin.reset();
    m_security.reset();
    m_connection.reset();
}

Tx11AdoConnection& Session::connection()
{
    if (!m_connection)
        m_connection = std::make_unique<Tx11AdoConnection>(m_database);
    // A connection released at the end of a call is reopened here on its next use. A failure to
    // open throws DbError with the connection's message.
    if (!m_connection->Connected() && !m_connection->Open())
        throw DbError(m_connection->ErrorMessage());
    return *m_connection;
}

void Session::releaseConnection()
{
    if (m_connection)
        m_connection->release();
}

TdocAdmin& Session::admin()
{
    // Building a module calls connection(), so a session's first admin() or security() call can
    // also throw DbError.
    if (!m_admin)
        m_admin = std::make_unique<TdocAdmin>(connection(), m_environment);
    return *m_admin;
}

TdocSecurity& Session::security()
{
    if (!m_security)
        m_security = std::make_unique<TdocSecurity>(connection(), m_throttle);
    return *m_security;
}
