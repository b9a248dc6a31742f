#pragma once

#include "LoginThrottle.h"
#include "TFolderDocSecurity.h"

#include <QString>

#include <functional>
#include <memory>
#include <utility>

class Tx11AdoConnection;

// The security module of one client session: login, accounts, the activity log's clearing, and
// the permission engine's operations as the client reaches them. Every method returns its failure
// value (false, 0 or empty text) when it cannot do its work and keeps the reason for
// ErrorMessage(); no exception leaves it. Each method's writes are one transaction.
//
// The module does not decide who may call what: the remote layer checks the session's user
// against the acting-user arguments and the administration flags before it calls.
class TdocSecurity final
{
public:
    // The throttle is shared by every session of the server; without one the module keeps its own,
    // which slows guessing within this session only.
    explicit TdocSecurity(Tx11AdoConnection& connection, std::shared_ptr<LoginThrottle> throttle = {});
    ~TdocSecurity();
    TdocSecurity(const TdocSecurity&) = delete;
    TdocSecurity& operator=(const TdocSecurity&) = delete;

    QString ErrorMessage() const { return m_errorMsg; }
    // The remote layer refuses calls before they reach a method; the reason is kept here too.
    void setErrorMessage(const QString& text) { m_errorMsg = text; }
    TFolderDocSecurity& FoldDocSec() { return m_engine; }

    // --- accounts and login --------------------------------------------------------------------

    // Whether the name (compared as the archive compares names) belongs to a user, not a group,
    // whose password is exactly this one. A letter-pair password that matches is replaced by its
    // hash. Repeated failures are slowed down per name and per client address (empty: unknown).
    // No password is checked for a caller that has gone or could not wait for the check.
    bool IsAccountValid(const QString& pUserName, const QString& pPassword,
                        const QString& pClientAddress = {}, const LoginCaller& caller = {});
    // IsAccountValid, and one log row for the attempt: success under the user's id, failure
    // under id 0, each with the name as given.
    bool Login_User(const QString& pUserName, const QString& pPassword, const QString& pClientAddress = {},
                    const LoginCaller& caller = {});
    // Whether the last attempt was not checked because the server was too busy to check it in
    // time (or its caller left): nothing was counted or logged, and it may be tried again. Asking
    // clears it, so that it speaks of one attempt only.
    bool takeServerBusy() { return std::exchange(m_serverBusy, false); }
    // The user the most recent successful Login_User of this module matched; 0 before any.
    qint32 loggedInUserId() const { return m_loggedInUserId; }

    // Whether no other principal than pUser_Id holds the name. A name holding "|" is refused: the
    // text form of an account could not carry it.
    bool IsUserNameValid(qint32 pUser_Id, const QString& pUserName);
    // The text form of the user's or group's record (Parent_ID as stored); empty when none.
    QString GetAccountInfo(const QString& pUserName);
    // The text form of the record with Parent_ID 0; empty when none.
    QString GetUserInfo(qint32 pUserID);
    // Writes the name and the three masks of the text form into the principal's row, or appends a
    // group row when there is none. The record must be the principal's own (its id pUser_Id).
    bool UpdateAccountInfo(qint32 pUser_Id, const QString& pUserPrvillage);
    // A group may go when it has no members; a user when it is not the archive's last user and no
    // document names it. The row's own kind decides; IsRoot only when the row is missing.
    bool CanDeleteUser(qint32 User_Id, bool IsRoot);
    // Deletes the user's log rows dated pDateStart to pDateEnd, both included.
    bool CLearUserLog(qint32 pUser_Id, qint32 pDateStart, qint32 pDateEnd);

    // --- permissions ---------------------------------------------------------------------------

    bool UserCanViewFolder(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id);
    QString GetFolderDOCPermisions(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id);
    // All three 0 when the principal is missing or the read fails.
    void GetUserMainPerm(qint32 pUser_Id, qint32& pFeatures, qint32& pFolder_Perm, qint32& pDoc_Perm);
    bool UpadateNewUserFolderDocPerm(qint32 pUser_Id);
    bool IntilizeUserFolderPerm(qint32 pUser_Id, qint32 pFolder_Id);
    bool InitializeUserDocPerm(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id);
    bool EmptyDeletedUserFolderDocPerm(qint32 pUser_Id);
    bool DelUserFolderPermAfetrDeleteFolder(qint32 pUser_Id, qint32 pFolder_Id);
    bool DelUserDocPermAfetrDeleteDoc(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id);
    bool UpdateUserFolderDocPerm(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id);
    bool CopyUserPermitions(qint32 pSourceUser_ID, qint32 pDestUser_ID);
    bool OverrideChildrenPremissions(qint32 pParent_Id, qint32 pFeatures, qint32 pFolder_Perm,
                                     qint32 pDoc_Perm);

    // The rights that apply to the principal in every folder (or only in pFolder_Id), one entry per
    // folder joined by "|": folder id, source (0 main masks, 1 own row, 2 group row), visible (0 or
    // 1), folder mask and document mask, separated by ";". Empty on failure.
    QString GetEffectivePermissions(qint32 pUser_Id, qint32 pFolder_Id);

private:
    bool checkPassword(const QString& userName, const QString& password, const QString& clientAddress,
                       const LoginCaller& caller, bool logIt);
    bool write(const std::function<void()>& work);
    bool engineResult(bool ok);
    template <typename Result, typename Read> Result guardedRead(Result failure, Read read);

    Tx11AdoConnection& m_connection;
    std::shared_ptr<LoginThrottle> m_throttle;
    TFolderDocSecurity m_engine;
    QString m_errorMsg;
    qint32 m_loggedInUserId = 0;
    bool m_serverBusy = false;
};
