/*
 * Implements one session's security module. A login passes through the shared throttle's wait,
 * then a read of the user's row, then a password check inside a bounded check turn, and finally at
 * most one transaction that holds a rehash and the log row. The other methods report failure
 * through one of three helpers: guardedRead for reads, write for single-transaction writes, and
 * engineResult for the permission engine's boolean operations. Each helper turns a failure into
 * the method's failure value and leaves its text in m_errorMsg. Permission queries are forwarded
 * to m_engine, which is built on the same connection as the module's own queries.
 */
#include "TdocSecurity.h"

#include "BiLang.h"
#include "LogCodes.h"
#include "LoginThrottle.h"
#include "PasswordHash.h"
#include "Tx11AdoConnection.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// An invalid variant reads as 0; anything else goes through toInt. QList::value returns an invalid
// variant for an index past the end.
qint32 intOf(const QVariant& v)
{
    return v.isValid() ? v.toInt() : 0;
}

// An unknown name and a wrong password both reach this text, so a failed attempt does not say
// which of the two it was.
QString failedLoginMessage()
{
    return BiStr(u"اسم المستخدم أو كلمة المرور غير صحيحة."_s, u"Wrong user name or password."_s);
}

// The exception's what() text, decoded with the local 8-bit encoding.
QString exceptionText(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// A null throttle is replaced by a private one, so m_throttle is never null and checkPassword
// calls it without a test.
TdocSecurity::TdocSecurity(Tx11AdoConnection& connection, std::shared_ptr<LoginThrottle> throttle)
    : m_connection(connection),
      m_throttle(throttle ? std::move(throttle) : std::make_shared<LoginThrottle>()), m_engine(connection)
{}

TdocSecurity::~TdocSecurity() = default;

// Runs the read and returns its value. On a DbError or any std::exception, the text goes into
// m_errorMsg and `failure` is returned, so each caller picks its own failure value, such as false
// or an empty string.
template <typename Result, typename Read> Result TdocSecurity::guardedRead(Result failure, Read read)
{
    try {
        return read();
    } catch (const DbError& e) {
        m_errorMsg = e.message();
    } catch (const std::exception& e) {
        m_errorMsg = exceptionText(e);
    }
    return failure;
}

// True only when Transaction reports success. A false return takes the connection's error text. An
// exception from the work or from Transaction stores its own text instead. Every failing path
// returns false.
bool TdocSecurity::write(const std::function<void()>& work)
{
    try {
        if (m_connection.Transaction(work))
            return true;
        m_errorMsg = m_connection.ErrorMessage();
    } catch (const DbError& e) {
        m_errorMsg = e.message(); // joined a caller's transaction
    } catch (const std::exception& e) {
        m_errorMsg = exceptionText(e);
    }
    return false;
}

// Passes the engine's result through. Only a failure replaces m_errorMsg, so a success leaves the
// previous text in place.
bool TdocSecurity::engineResult(bool ok)
{
    if (!ok)
        m_errorMsg = m_engine.ErrorMsg();
    return ok;
}

// --- accounts and login -------------------------------------------------------------------------

bool TdocSecurity::checkPassword(const QString& userName, const QString& password,
                                 const QString& clientAddress, const LoginCaller& caller, bool logIt)
{
    // Cleared first so that takeServerBusy speaks of this attempt only; it is set again only when
    // no check turn is granted.
    m_serverBusy = false;
    try {
        // The wait comes before anything is read, and no transaction is open while it lasts; nor
        // is a database connection held while this attempt waits, here or for its check's turn.
        m_connection.release();
        m_throttle->waitBeforeAttempt(userName, clientAddress);

        // Only users log in; the unique folded index allows one row at most.
        const DbResult r = m_connection.query(u"SELECT User_id, User_pass FROM secUsers "
                                              u"WHERE vx_fold(User_name) = vx_fold(?) AND Parent_id > 0"_s,
                                              {userName});
        // These keep their defaults when no row matches: userId 0, stored empty and check
        // default-constructed.
        qint32 userId = 0;
        QString stored;
        PasswordCheck check;
        QString rehashed;
        m_connection.release();
        {
            // Each check takes 64 MiB: only a bounded number run at once, the others wait their turn.
            const LoginThrottle::CheckTurn turn = m_throttle->awaitCheckTurn(caller);
            // A refused turn returns before any password is checked, before the throttle counts
            // anything and before any log row is written.
            if (!turn) {
                m_serverBusy = true;
                m_errorMsg = BiStr(u"الخادم مشغول، حاول الدخول مرة أخرى بعد قليل."_s,
                                   u"The server is busy; try to log in again in a moment."_s);
                return false;
            }
            // An unknown name still goes through a verification call while the turn is held;
            // userId stays 0.
            if (r.rows.empty()) {
                VerifyAgainstNoAccount(password);
            } else {
                userId = intOf(r.rows.front().value(0));
                stored = r.rows.front().value(1).toString(); // a null password is the empty one
                check = CheckStoredPassword(stored, password);
            }
            // The hash is computed outside the transaction too, so a login never holds the archive's
            // write lock for the length of an Argon2 computation.
            if (check.matches && check.needsRehash)
                rehashed = HashPassword(password);
        }

        // A transaction is opened only when there is something to write. For IsAccountValid with
        // no rehash needed, written is true and the database is not touched again.
        const bool writes = !rehashed.isEmpty() || logIt;
        // The rehash and the log row commit together. If the transaction fails, the attempt
        // returns the connection's error before the throttle records anything.
        const bool written = !writes || m_connection.Transaction([&] {
            if (!rehashed.isEmpty()) {
                // Only the value just checked is replaced; a password changed meanwhile stays.
                m_connection.query(u"UPDATE secUsers SET User_pass = ? WHERE User_id = ? "
                                   u"AND COALESCE(User_pass, '') = ?"_s,
                                   {rehashed, userId, stored});
            }
            // Even when the name matched a user, a failed attempt is logged under id 0.
            if (logIt) {
                if (check.matches)
                    WriteLogRow(m_connection, userId, LogOp::Login_UserSuccess, userName);
                else
                    WriteLogRow(m_connection, 0, LogOp::Login_UserFailure, userName);
            }
        });
        if (!written) {
            m_errorMsg = m_connection.ErrorMessage();
            return false;
        }
        // The throttle is told only after the write succeeded. Failures add to the slowdown; a
        // success is reported through recordSuccess.
        if (!check.matches) {
            m_throttle->recordFailure(userName, clientAddress);
            m_errorMsg = failedLoginMessage();
            return false;
        }
        m_throttle->recordSuccess(userName, clientAddress);
        // Only Login_User records the user; IsAccountValid leaves m_loggedInUserId as it was.
        if (logIt)
            m_loggedInUserId = userId;
        return true;
    } catch (const DbError& e) {
        m_errorMsg = e.message();
    } catch (const std::exception& e) {
        m_errorMsg = exceptionText(e);
    }
    return false;
}

bool TdocSecurity::IsAccountValid(const QString& pUserName, const QString& pPassword,
                                  const QString& pClientAddress, const LoginCaller& caller)
{
    return checkPassword(pUserName, pPassword, pClientAddress, caller, false);
}

bool TdocSecurity::Login_User(const QString& pUserName, const QString& pPassword,
                              const QString& pClientAddress, const LoginCaller& caller)
{
    return checkPassword(pUserName, pPassword, pClientAddress, caller, true);
}

bool TdocSecurity::IsUserNameValid(qint32 pUser_Id, const QString& pUserName)
{
    if (pUserName.contains(u'|')) {
        m_errorMsg = BiStr(u"لا يجوز أن يحتوى الاسم على الحرف \"|\"."_s, u"A name may not hold \"|\"."_s);
        return false;
    }
    // The principal's own row is excluded by User_id, so keeping one's current name passes. Any
    // other user or group holding the name under the folded comparison makes the count 1 or more,
    // and the name is refused.
    return guardedRead(false, [&] {
        const DbResult r = m_connection.query(
            u"SELECT COUNT(*) FROM secUsers WHERE User_id <> ? AND vx_fold(User_name) = vx_fold(?)"_s,
            {pUser_Id, pUserName});
        // front() always exists: COUNT(*) without GROUP BY yields exactly one row.
        return r.rows.front().value(0).toLongLong() < 1;
    });
}

QString TdocSecurity::GetAccountInfo(const QString& pUserName)
{
    return guardedRead(QString(), [&] {
        const DbResult r =
            m_connection.query(u"SELECT User_id, User_name, Parent_id, Features, Folder_perm, Doc_perm "
                               u"FROM secUsers WHERE vx_fold(User_name) = vx_fold(?)"_s,
                               {pUserName});
        // No matching row gives the same empty text as a failed read.
        if (r.rows.empty())
            return QString();
        const QVariantList& row = r.rows.front();
        TzSecUserInfo info;
        info.User_id = intOf(row.value(0));
        info.User_name = row.value(1).toString();
        // Parent_ID is copied as stored: 0 for a group, the group's id for a user.
        info.Parent_ID = intOf(row.value(2));
        // The three stored masks are unpacked into the record's permission fields.
        GetUserPremRecValues({intOf(row.value(3)), intOf(row.value(4)), intOf(row.value(5))}, info);
        return RecToString(info);
    });
}

QString TdocSecurity::GetUserInfo(qint32 pUserID)
{
    return guardedRead(QString(), [&] {
        const std::optional<TzSecUserInfo> info = m_engine.GetUserInfo(pUserID);
        return info ? RecToString(*info) : QString();
    });
}

bool TdocSecurity::UpdateAccountInfo(qint32 pUser_Id, const QString& pUserPrvillage)
{
    const TzSecUserInfo info = StringToRec(pUserPrvillage);
    if (info.User_id != pUser_Id) {
        // The row is found by pUser_Id; a record of another principal would move this row onto
        // that one's id.
        m_errorMsg =
            BiStr(u"بيانات الحساب لا تخص المستخدم %1."_s, u"The account record is not the one of user %1."_s)
                .arg(pUser_Id);
        return false;
    }
    // The record's permission fields are packed into the three masks written below.
    const TzSecMasks masks = GetUserPremMainValues(info);
    return write([&] {
        // Taken inside the transaction, before the update, so the lock covers both the update and
        // the insert that may follow it.
        m_connection.lockForKeys(u"secUsers"_s);
        const DbResult updated = m_connection.query(
            u"UPDATE secUsers SET User_name = ?, Features = ?, Folder_perm = ?, Doc_perm = ? WHERE User_id = ?"_s,
            {info.User_name, masks.Features, masks.Folder_perm, masks.Doc_perm, pUser_Id});
        // No row updated means no principal with this id; the inserted row has Parent_id 0, the
        // value that marks a group.
        if (updated.rowsAffected == 0)
            m_connection.query(u"INSERT INTO secUsers (User_id, Parent_id, User_name, Features, Folder_perm, "
                               u"Doc_perm) VALUES (?, 0, ?, ?, ?, ?)"_s,
                               {pUser_Id, info.User_name, masks.Features, masks.Folder_perm, masks.Doc_perm});
    });
}

bool TdocSecurity::CanDeleteUser(qint32 User_Id, bool IsRoot)
{
    return guardedRead(false, [&] {
        const DbResult kind =
            m_connection.query(u"SELECT Parent_id FROM secUsers WHERE User_id = ?"_s, {User_Id});
        // The client says which kind it means, but a wrong flag would let a group with members
        // or the last user go; the stored row knows better.
        const bool isGroup = kind.rows.empty() ? IsRoot : intOf(kind.rows.front().value(0)) == 0;
        const auto count = [&](const QString& sql, const QVariantList& params) {
            return m_connection.query(sql, params).rows.front().value(0).toLongLong();
        };
        if (isGroup)
            return count(u"SELECT COUNT(*) FROM secUsers WHERE Parent_id = ?"_s, {User_Id}) <= 0;
        // With exactly one row having Parent_id > 0 in the table, no user may be deleted, so at
        // least one account that can log in remains.
        if (count(u"SELECT COUNT(*) FROM secUsers WHERE Parent_id > 0"_s, {}) == 1)
            return false;
        // Otherwise a user may go only when Doc_Store has no row with its id.
        return count(u"SELECT COUNT(*) FROM Doc_Store WHERE User_id = ?"_s, {User_Id}) <= 0;
    });
}

bool TdocSecurity::CLearUserLog(qint32 pUser_Id, qint32 pDateStart, qint32 pDateEnd)
{
    // BETWEEN includes both ends. With pDateStart after pDateEnd, no row matches and nothing is
    // deleted, yet the call succeeds.
    return write([&] {
        m_connection.query(u"DELETE FROM secLog WHERE User_id = ? AND Log_date BETWEEN ? AND ?"_s,
                           {pUser_Id, pDateStart, pDateEnd});
    });
}

// --- permissions --------------------------------------------------------------------------------

bool TdocSecurity::UserCanViewFolder(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id)
{
    // Any exception from the engine reads as no right to view.
    return guardedRead(false, [&] { return m_engine.UserCanViewFolder(pUser_Id, pFolder_Id, PDoc_Id); });
}

QString TdocSecurity::GetFolderDOCPermisions(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id)
{
    return guardedRead(QString(),
                       [&] { return m_engine.GetFolderDOCPermisionsStr(pUser_Id, pFolder_Id, PDoc_Id); });
}

QString TdocSecurity::GetEffectivePermissions(qint32 pUser_Id, qint32 pFolder_Id)
{
    return guardedRead(QString(), [&] {
        // An unknown id becomes a DbError, which guardedRead keeps as the error text, rather than
        // an ordinary result.
        if (!m_engine.GetUserInfo(pUser_Id))
            throw DbError(u"There is no user or group "_s + QString::number(pUser_Id) + u'.');
        QStringList entries;
        for (const TFolderDocSecurity::EffectiveFolderPerm& e :
             m_engine.EffectiveFolderPermissions(pUser_Id, pFolder_Id)) {
            // Example: folder 12, taken from a group row, visible, with folder mask 5 and document
            // mask 3, gives "12;2;1;5;3".
            entries.append(QString::number(e.folder) + u';' + QString::number(int(e.source)) + u';' +
                           (e.visible ? u'1' : u'0') + u';' + QString::number(e.folderPerm) + u';' +
                           QString::number(e.docPerm));
        }
        return entries.join(u'|');
    });
}

void TdocSecurity::GetUserMainPerm(qint32 pUser_Id, qint32& pFeatures, qint32& pFolder_Perm,
                                   qint32& pDoc_Perm)
{
    // Zeroed first, so a failed read leaves all three at 0 rather than at the caller's values;
    // guardedRead's return is discarded.
    pFeatures = pFolder_Perm = pDoc_Perm = 0;
    guardedRead(false, [&] {
        m_engine.GetUserMainPerm(pUser_Id, pFeatures, pFolder_Perm, pDoc_Perm);
        return true;
    });
}

// This and the methods that follow forward to the engine. engineResult only adds the engine's
// error text when the engine returns false.
bool TdocSecurity::UpadateNewUserFolderDocPerm(qint32 pUser_Id)
{
    return engineResult(m_engine.UpadateNewUserFolderDocPerm(pUser_Id));
}

bool TdocSecurity::IntilizeUserFolderPerm(qint32 pUser_Id, qint32 pFolder_Id)
{
    return engineResult(m_engine.IntilizeUserFolderPerm(pUser_Id, pFolder_Id));
}

bool TdocSecurity::InitializeUserDocPerm(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id)
{
    return engineResult(m_engine.InitializeUserDocPerm(pUser_Id, pFolder_Id, PDoc_Id));
}

bool TdocSecurity::EmptyDeletedUserFolderDocPerm(qint32 pUser_Id)
{
    return engineResult(m_engine.EmptyDeletedUserFolderDocPerm(pUser_Id));
}

bool TdocSecurity::DelUserFolderPermAfetrDeleteFolder(qint32 pUser_Id, qint32 pFolder_Id)
{
    return engineResult(m_engine.DelUserFolderPermAfetrDeleteFolder(pUser_Id, pFolder_Id));
}

bool TdocSecurity::DelUserDocPermAfetrDeleteDoc(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id)
{
    return engineResult(m_engine.DelUserDocPermAfetrDeleteDoc(pUser_Id, pFolder_Id, PDoc_Id));
}

bool TdocSecurity::UpdateUserFolderDocPerm(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id)
{
    return engineResult(m_engine.UpdateUserFolderDocPerm(pUser_Id, pFolder_Id, PDoc_Id));
}

bool TdocSecurity::CopyUserPermitions(qint32 pSourceUser_ID, qint32 pDestUser_ID)
{
    return engineResult(m_engine.CopyUserPermitions(pSourceUser_ID, pDestUser_ID));
}

bool TdocSecurity::OverrideChildrenPremissions(qint32 pParent_Id, qint32 pFeatures, qint32 pFolder_Perm,
                                               qint32 pDoc_Perm)
{
    return engineResult(m_engine.OverrideChildrenPremissions(pParent_Id, pFeatures, pFolder_Perm, pDoc_Perm));
}
