/*
 * Keeps the server's sessions in a token-keyed map behind a shared mutex and runs every call
 * through run. The token in the call's metadata finds the session, the session's call mutex lets
 * only one call at a time run on it, and refusal checks the policy: first allowed, then each
 * subject's folder, document and lock rules. The body then runs, and the session's database
 * connection goes back to the pool however the call ends. Ending a session only removes it from
 * the map; a call already holding its shared_ptr keeps it alive until it returns. Failures become
 * either a gRPC status or the module's error text, depending on their kind.
 */
#include "SessionManager.h"

#include "BiLang.h"
#include "LoginThrottle.h"
#include "SecUserInfo.h"
#include "TdocSecurity.h"
#include "TextFold.h"
#include "Tx11AdoConnection.h"

#include <QRandomGenerator>

using namespace Qt::Literals::StringLiterals;

// Strips the scheme, the port and IPv6 brackets. For example, "ipv6:[::1]:50432" becomes
// "[::1]:50432", then "[::1]", then "::1". For "unix:/path" the result is "/path", and the port
// step is skipped because the text starts with '/'.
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

// The gone check holds the raw context pointer, so the returned caller must not outlive the call.
LoginCaller loginCaller(grpc::ServerContext* context)
{
    LoginCaller caller;
    caller.gone = [context] {
        return context->IsCancelled();
    };
    // A call without a deadline carries one far in the future.
    const auto left = context->deadline() - std::chrono::system_clock::now();
    // A wall-clock time left of 24 hours or more counts as no deadline, and deadline stays unset.
    // A shorter time is moved onto the steady clock, so that changing the system time does not
    // shift it.
    if (left < std::chrono::hours(24))
        caller.deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(left);
    return caller;
}

// The pool and the throttle are shared_ptrs because every session gets its own reference to them.
SessionManager::SessionManager(ConnectionParams database, ServerEnvironment environment,
                               std::chrono::seconds idleLimit, ConnectionPoolLimits pool)
    : m_pool(std::make_shared<ConnectionPool>(std::move(database), pool)),
      m_environment(std::move(environment)), m_idleLimit(idleLimit),
      m_throttle(std::make_shared<LoginThrottle>())
{}

SessionManager::~SessionManager()
{
    // Only drops the map's references; a session still held by a running call is destroyed when
    // that call returns.
    endAll();
}

QString SessionManager::noPermissionText()
{
    return BiStr(u"ليس لديك الصلاحية لتنفيذ هذا الامر"_s, u"You have no premission to do this task"_s);
}

// Four 32-bit words from the system generator, each written as 8 zero-padded hex digits, make a
// 32-character token; a word 0x1a gives "0000001a". The session is built before the lock is taken,
// so building it does not hold up lookups.
QString SessionManager::open(const QString& peer)
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString token;
    for (quint32 w : words)
        token += u"%1"_s.arg(w, 8, 16, QChar(u'0'));
    auto session = std::make_shared<Session>(token, peer, m_pool, m_environment, m_throttle);
    std::unique_lock lock(m_mutex);
    m_sessions.emplace(token.toStdString(), std::move(session));
    return token;
}

// Converts to UTF-8 bytes and uses the string_view overload.
std::shared_ptr<Session> SessionManager::find(const QString& token)
{
    const std::string bytes = token.toStdString();
    return find(std::string_view(bytes));
}

// The transparent TokenHash and std::equal_to<> let a string_view search the map without building
// a std::string. The lock is shared, so concurrent calls do not block one another.
std::shared_ptr<Session> SessionManager::find(std::string_view token)
{
    std::shared_lock lock(m_mutex);
    const auto it = m_sessions.find(token);
    return it == m_sessions.end() ? nullptr : it->second;
}

// The session is moved out under the lock and only released when ending leaves scope, so its
// destruction never happens while the map lock is held. An unknown token returns without counting.
void SessionManager::end(const QString& token)
{
    std::shared_ptr<Session> ending;
    {
        std::unique_lock lock(m_mutex);
        const auto it = m_sessions.find(token.toStdString());
        if (it == m_sessions.end())
            return;
        ending = std::move(it->second);
        m_sessions.erase(it);
    }
    m_ended.fetch_add(1, std::memory_order_relaxed);
    // A call still running keeps its session alive until it returns; then it is destroyed.
}

// The swap empties the map under the lock; the taken sessions are released after the lock is gone.
void SessionManager::endAll()
{
    SessionMap ending;
    {
        std::unique_lock lock(m_mutex);
        ending.swap(m_sessions);
    }
    m_ended.fetch_add(ending.size(), std::memory_order_relaxed);
}

void SessionManager::expireIdle()
{
    const auto now = std::chrono::steady_clock::now();
    // Declared before the lock, so it is destroyed after the lock is released, and the expired
    // sessions are torn down outside it.
    std::vector<std::shared_ptr<Session>> ending;
    std::unique_lock lock(m_mutex);
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        Session& s = *it->second;
        // try_to_lock skips a session with a call in progress; the next sweep looks at it again.
        // Holding the call mutex also guards the reads of attached and lastActivity. Example: with
        // the default limit of 10 minutes, an unattached session last used 11 minutes ago is
        // ended.
        std::unique_lock callLock(s.callMutex, std::try_to_lock);
        if (callLock.owns_lock() && !s.attached && now - s.lastActivity > m_idleLimit) {
            callLock.unlock();
            ending.push_back(it->second);
            it = m_sessions.erase(it);
        } else {
            ++it;
        }
    }
    m_ended.fetch_add(ending.size(), std::memory_order_relaxed);
}

size_t SessionManager::count() const
{
    std::shared_lock lock(m_mutex);
    return m_sessions.size();
}

// Reads the user's Features value from the database on every check, with nothing cached. A missing
// row gives an invalid QVariant, and toInt turns that into 0.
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
    // Reached only for a flag value outside the three cases above.
    return false;
}

bool SessionManager::hasAnyFlag(Session& session)
{
    // Short-circuits, so this costs one to three lookups.
    return hasFlag(session, UserFlag::CanAddUser) || hasFlag(session, UserFlag::CanEditPerm) ||
           hasFlag(session, UserFlag::CanViewUserLog);
}

// The order matters: Open passes even before login, while Refused or no logged-in user (userId 0)
// fails. The flag and table gates then apply to every remaining kind before that kind's own rule.
// Example: for Self with policy.user 7, session user 7 passes, and user 9 passes only with some
// admin flag.
bool SessionManager::allowed(Session& session, const CallPolicy& policy)
{
    using Kind = CallPolicy::Kind;
    if (policy.kind == Kind::Open)
        return true;
    if (policy.kind == Kind::Refused || session.userId() == 0)
        return false;
    if (policy.needsFlag && !hasFlag(session, policy.requiredFlag))
        return false;
    if (policy.limitsTable && !tableAllowed(policy))
        return false;
    switch (policy.kind) {
    case Kind::LoggedIn:
        return true;
    case Kind::Acting:
        return policy.user == session.userId();
    case Kind::Self:
        return policy.user == session.userId() || hasAnyFlag(session);
    case Kind::SelfName: {
        const QString own =
            session.connection()
                .DLookup(u"secUsers"_s, u"User_name"_s, Where(u"User_id = ?"_s, {session.userId()}))
                .toString();
        // Both names go through FoldText, so names that differ only in ways FoldText folds away
        // still match.
        return FoldText(own) == FoldText(policy.name) || hasAnyFlag(session);
    }
    case Kind::Flag:
        return hasFlag(session, policy.requiredFlag);
    case Kind::SelfOr:
        return policy.user == session.userId() || hasFlag(session, policy.requiredFlag);
    case Kind::Open:
    case Kind::Refused:
        break;
    }
    // Open and Refused were settled above; they and any unlisted kind end here as false.
    return false;
}

// Example: " [Doc_Store] " is trimmed and unbracketed to "Doc_Store", then compared
// case-insensitively. Only one pair of brackets is stripped.
bool SessionManager::tableAllowed(const CallPolicy& policy)
{
    QString table = policy.table.trimmed();
    if (table.startsWith(u'[') && table.endsWith(u']'))
        table = table.mid(1, table.size() - 2);
    return policy.allowedTables.contains(table, Qt::CaseInsensitive);
}

QString SessionManager::documentLockedText()
{
    return BiStr(u"هذا المستند مغلق بواسطة مستخدم آخر."_s, u"This Document is locked by another user."_s);
}

QString SessionManager::folderLockedText()
{
    return TFolderDocSecurity::FolderLockedMessage();
}

// An empty result means the subject passes. For a document, the folder comes from its row and
// overrides subject.folder. A missing document is left to the method, and a missing folder is not
// refused here.
QString SessionManager::subjectRefusal(Session& session, const CallPolicy::Subject& subject)
{
    using Access = CallPolicy::Access;
    Tx11AdoConnection& c = session.connection();
    const qint32 me = session.userId();
    qint32 folder = subject.folder;
    if (subject.doc > 0) {
        const DbResult doc = c.query(
            u"SELECT Folder_id, Locked, Status_id, User_id FROM Doc_Store WHERE Doc_id = ?"_s, {subject.doc});
        if (doc.rows.empty())
            return {}; // left to the method, which says the document is not there
        const QVariantList& row = doc.rows.front();
        folder = row.value(0).toInt();
        if (!session.security().FoldDocSec().UserCanViewFolder(me, folder, subject.doc))
            return noPermissionText();
        // User_id names the lock's holder while Locked is set, the check-out's while Status_id is 1.
        const bool otherHolds = row.value(3).toInt() != me;
        if (subject.access != Access::Read) {
            if (row.value(1).toInt() != 0 && otherHolds)
                return documentLockedText();
            if (subject.access == Access::Change && row.value(2).toInt() == 1 && otherHolds)
                return documentLockedText();
        }
    } else if (folder > 0 && subject.access != Access::AddInto &&
               !session.security().FoldDocSec().UserCanViewFolder(me, folder, 0)) {
        // A folder that does not exist has no rows: the method says so.
        if (c.DCount(u"Folders"_s, Where(u"Folder_id = ?"_s, {folder})) > 0)
            return noPermissionText();
    }
    // The folder lock applies both to a document's own folder and to a folder named directly. A
    // folder without a row is not refused here.
    if (subject.access != Access::Read && folder > 0) {
        const DbResult f = c.query(u"SELECT Locked, User_id FROM Folders WHERE Folder_id = ?"_s, {folder});
        if (!f.rows.empty() && f.rows.front().value(0).toInt() != 0 && f.rows.front().value(1).toInt() != me)
            return folderLockedText();
    }
    return {};
}

// Policy first, then subjects in order; the first subject's refusal is returned and the rest are
// not checked.
QString SessionManager::refusal(Session& session, const CallPolicy& policy)
{
    if (!allowed(session, policy))
        return noPermissionText();
    for (const CallPolicy::Subject& subject : policy.subjects) {
        const QString why = subjectRefusal(session, subject);
        if (!why.isEmpty())
            return why;
    }
    return {};
}

grpc::Status SessionManager::run(grpc::ServerContext* context, Module module, const CallPolicy& policy,
                                 const std::function<void(Session&)>& body)
{
    const auto& metadata = context->client_metadata();
    const auto it = metadata.find(kSessionMetadataKey);
    // A missing or empty metadata value is treated like an unknown token.
    const std::shared_ptr<Session> session =
        it == metadata.end() || it->second.empty()
            ? nullptr
            : find(std::string_view(it->second.data(), it->second.size()));
    if (!session)
        return {grpc::StatusCode::UNAUTHENTICATED, "No open session: call Session.Open first."};

    // Runs calls on one session one at a time and makes expireIdle skip the session while the call
    // runs.
    std::lock_guard callLock(session->callMutex);
    session->lastActivity = std::chrono::steady_clock::now();
    // However the call ends, its database connection serves other sessions afterwards.
    struct Release
    {
        Session& session;
        ~Release() { session.releaseConnection(); }
    } release{*session};
    try {
        // A call that reads the archive borrows its connection first, so that a busy pool is
        // reported as such and not as a refusal by a lookup that could not run.
        if (policy.kind != CallPolicy::Kind::Open && session->userId() != 0)
            session->connection().hold();
        const QString refused = refusal(*session, policy);
        if (!refused.isEmpty()) {
            if (module == Module::Admin)
                session->admin().setErrorMessage(refused);
            else
                session->security().setErrorMessage(refused);
            // A refusal is not a transport error: the client reads the text from the module's
            // error message.
            return grpc::Status::OK;
        }
        body(*session);
        // After a Security call such as a login, the session takes the user id the module now
        // reports; this runs only when the body returned normally.
        if (module == Module::Security) {
            session->setUserId(session->security().loggedInUserId());
            if (session->security().takeServerBusy())
                return {grpc::StatusCode::RESOURCE_EXHAUSTED, toWire(session->security().ErrorMessage())};
        }
    } catch (const CallFailure& e) {
        // A refusal or a missing row is the method's own failure: the reply keeps its failure
        // value and the text is kept for ErrorMessage. Only a database that cannot answer is a
        // transport error.
        if (module == Module::Admin)
            session->admin().setErrorMessage(e.message());
        else
            session->security().setErrorMessage(e.message());
    } catch (const DbBusyError& e) {
        // A busy pool answers RESOURCE_EXHAUSTED, so that the client may retry.
        return {grpc::StatusCode::RESOURCE_EXHAUSTED, toWire(e.message())};
    } catch (const DbError& e) {
        return {grpc::StatusCode::UNAVAILABLE,
                toWire(u"The archive database cannot be reached: "_s + e.message())};
    }
    return grpc::Status::OK;
}
