#include "SessionManager.h"

#include "BiLang.h"
#include "LoginThrottle.h"
#include "SecUserInfo.h"
#include "TdocSecurity.h"
#include "TextFold.h"
#include "Tx11AdoConnection.h"

#include <QRandomGenerator>

using namespace Qt::Literals::StringLiterals;

QString peerAddress(const grpc::ServerContextBase* context)
{
    QString peer = fromWire(context->peer());
    // "ipv4:1.2.3.4:port", "ipv6:[::1]:port", "unix:/path"
    const qsizetype colon = peer.indexOf(u':');
    if (colon >= 0)
        peer = peer.mid(colon + 1);
    const qsizetype portColon = peer.lastIndexOf(u':');
    if (portColon > 0 && !peer.startsWith(u'/'))
        peer = peer.left(portColon);
    if (peer.startsWith(u'[') && peer.endsWith(u']'))
        peer = peer.mid(1, peer.size() - 2);
    return peer;
}

SessionManager::SessionManager(ConnectionParams database, ServerEnvironment environment,
                               std::chrono::seconds idleLimit)
    : m_database(std::move(database)), m_environment(std::move(environment)), m_idleLimit(idleLimit),
      m_throttle(std::make_shared<LoginThrottle>())
{}

SessionManager::~SessionManager()
{
    endAll();
}

QString SessionManager::noPermissionText()
{
    return BiStr(u"ليس لديك الصلاحية لتنفيذ هذا الامر"_s, u"You have no premission to do this task"_s);
}

QString SessionManager::open(const QString& peer)
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString token;
    for (quint32 w : words)
        token += u"%1"_s.arg(w, 8, 16, QChar(u'0'));
    auto session = std::make_shared<Session>(token, peer, m_database, m_environment, m_throttle);
    std::lock_guard lock(m_mutex);
    m_sessions.insert(token, std::move(session));
    return token;
}

std::shared_ptr<Session> SessionManager::find(const QString& token)
{
    std::lock_guard lock(m_mutex);
    return m_sessions.value(token);
}

void SessionManager::end(const QString& token)
{
    std::shared_ptr<Session> ending;
    {
        std::lock_guard lock(m_mutex);
        ending = m_sessions.take(token);
    }
    // A call still running keeps its session alive until it returns; then it is destroyed.
}

void SessionManager::endAll()
{
    QHash<QString, std::shared_ptr<Session>> ending;
    {
        std::lock_guard lock(m_mutex);
        ending.swap(m_sessions);
    }
}

void SessionManager::expireIdle()
{
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::shared_ptr<Session>> ending;
    std::lock_guard lock(m_mutex);
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        Session& s = *it.value();
        std::unique_lock callLock(s.callMutex, std::try_to_lock);
        if (callLock.owns_lock() && !s.attached && now - s.lastActivity > m_idleLimit) {
            callLock.unlock();
            ending.push_back(it.value());
            it = m_sessions.erase(it);
        } else {
            ++it;
        }
    }
}

size_t SessionManager::count() const
{
    std::lock_guard lock(m_mutex);
    return size_t(m_sessions.size());
}

bool SessionManager::hasFlag(Session& session, UserFlag flag)
{
    const QVariant features = session.connection().DLookup(u"secUsers"_s, u"Features"_s,
                                                           Where(u"User_id = ?"_s, {session.userId()}));
    TzSecUserInfo info;
    GetUserPremRecValues({features.toInt(), 0, 0}, info);
    switch (flag) {
    case UserFlag::CanAddUser:
        return info.secUser.CanAddUser;
    case UserFlag::CanEditPerm:
        return info.secUser.CanEditPerm;
    case UserFlag::CanViewUserLog:
        return info.secUser.CanViewUserLog;
    }
    return false;
}

bool SessionManager::hasAnyFlag(Session& session)
{
    return hasFlag(session, UserFlag::CanAddUser) || hasFlag(session, UserFlag::CanEditPerm) ||
           hasFlag(session, UserFlag::CanViewUserLog);
}

bool SessionManager::allowed(Session& session, const CallPolicy& policy)
{
    using Kind = CallPolicy::Kind;
    if (policy.kind == Kind::Open)
        return true;
    if (policy.kind == Kind::Refused || session.userId() == 0)
        return false;
    switch (policy.kind) {
    case Kind::LoggedIn:
        return canView(session, policy);
    case Kind::Acting:
        return policy.user == session.userId() && canView(session, policy);
    case Kind::Self:
        return policy.user == session.userId() || hasAnyFlag(session);
    case Kind::SelfName: {
        const QString own =
            session.connection()
                .DLookup(u"secUsers"_s, u"User_name"_s, Where(u"User_id = ?"_s, {session.userId()}))
                .toString();
        return FoldText(own) == FoldText(policy.name) || hasAnyFlag(session);
    }
    case Kind::Flag:
        return hasFlag(session, policy.requiredFlag);
    case Kind::Open:
    case Kind::Refused:
        break;
    }
    return false;
}

bool SessionManager::canView(Session& session, const CallPolicy& policy)
{
    if (!policy.checksView)
        return true;
    qint32 folder = policy.viewFolder;
    if (policy.viewDoc > 0) {
        const QVariant own = session.connection().DLookup(u"Doc_Store"_s, u"Folder_id"_s,
                                                          Where(u"Doc_id = ?"_s, {policy.viewDoc}));
        if (own.toInt() <= 0)
            return true;
        folder = own.toInt();
    }
    if (folder <= 0)
        return true;
    return session.security().FoldDocSec().UserCanViewFolder(session.userId(), folder, policy.viewDoc);
}

grpc::Status SessionManager::run(grpc::ServerContext* context, Module module, const CallPolicy& policy,
                                 const std::function<void(Session&)>& body)
{
    const auto& metadata = context->client_metadata();
    const auto it = metadata.find(kSessionMetadataKey);
    const QString token = it == metadata.end()
                              ? QString()
                              : QString::fromLatin1(it->second.data(), qsizetype(it->second.size()));
    const std::shared_ptr<Session> session = token.isEmpty() ? nullptr : find(token);
    if (!session)
        return {grpc::StatusCode::UNAUTHENTICATED, "No open session: call Session.Open first."};

    std::lock_guard callLock(session->callMutex);
    session->lastActivity = std::chrono::steady_clock::now();
    try {
        if (!allowed(*session, policy)) {
            if (module == Module::Admin)
                session->admin().setErrorMessage(noPermissionText());
            else
                session->security().setErrorMessage(noPermissionText());
            return grpc::Status::OK;
        }
        body(*session);
        if (module == Module::Security)
            session->setUserId(session->security().loggedInUserId());
    } catch (const DbError& e) {
        return {grpc::StatusCode::UNAVAILABLE,
                toWire(u"The archive database cannot be reached: "_s + e.message())};
    }
    return grpc::Status::OK;
}
