/*
 * Implements the security proxy methods with the same pattern as the admin client, but each call
 * goes to the security stub of the shared ClientConnection. A method builds the generated request
 * from its arguments, makes one call, then reads the reply's result and any out fields. Text
 * passes through toWire and fromWire; integers and booleans are copied as they are. No state is
 * kept between calls, and the client enforces no order among the permission maintenance methods.
 */
#include "TdocSecurityClient.h"

// Goes to the security stub, so it does not report a failure from a TdocAdminClient method, which
// has its own ErrorMessage.
QString TdocSecurityClient::ErrorMessage()
{
    vellumex::SecurityErrorMessageRequest request;
    vellumex::SecurityErrorMessageReply reply;
    m_connection.call(m_connection.security(), &Stub::ErrorMessage, request, reply);
    return fromWire(reply.result());
}

// Sends exactly the same two fields as Login_User; the two differ only in which remote method they
// invoke.
bool TdocSecurityClient::IsAccountValid(const QString& pUserName, const QString& pPassword)
{
    vellumex::SecurityIsAccountValidRequest request;
    request.set_pusername(toWire(pUserName));
    request.set_ppassword(toWire(pPassword));
    vellumex::SecurityIsAccountValidReply reply;
    m_connection.call(m_connection.security(), &Stub::IsAccountValid, request, reply);
    return reply.result();
}

bool TdocSecurityClient::IsUserNameValid(qint32 pUser_Id, const QString& pUserName)
{
    vellumex::SecurityIsUserNameValidRequest request;
    request.set_puser_id(pUser_Id);
    request.set_pusername(toWire(pUserName));
    vellumex::SecurityIsUserNameValidReply reply;
    m_connection.call(m_connection.security(), &Stub::IsUserNameValid, request, reply);
    return reply.result();
}

QString TdocSecurityClient::GetAccountInfo(const QString& pUserName)
{
    vellumex::SecurityGetAccountInfoRequest request;
    request.set_pusername(toWire(pUserName));
    vellumex::SecurityGetAccountInfoReply reply;
    m_connection.call(m_connection.security(), &Stub::GetAccountInfo, request, reply);
    return fromWire(reply.result());
}

QString TdocSecurityClient::GetUserInfo(qint32 pUserID)
{
    vellumex::SecurityGetUserInfoRequest request;
    request.set_puserid(pUserID);
    vellumex::SecurityGetUserInfoReply reply;
    m_connection.call(m_connection.security(), &Stub::GetUserInfo, request, reply);
    return fromWire(reply.result());
}

bool TdocSecurityClient::UpdateAccountInfo(qint32 pUser_Id, const QString& pUserPrvillage)
{
    vellumex::SecurityUpdateAccountInfoRequest request;
    request.set_puser_id(pUser_Id);
    request.set_puserprvillage(toWire(pUserPrvillage));
    vellumex::SecurityUpdateAccountInfoReply reply;
    m_connection.call(m_connection.security(), &Stub::UpdateAccountInfo, request, reply);
    return reply.result();
}

// IsRoot is sent as a plain boolean alongside the user id; the client makes no decision from it.
bool TdocSecurityClient::CanDeleteUser(qint32 User_Id, bool IsRoot)
{
    vellumex::SecurityCanDeleteUserRequest request;
    request.set_user_id(User_Id);
    request.set_isroot(IsRoot);
    vellumex::SecurityCanDeleteUserReply reply;
    m_connection.call(m_connection.security(), &Stub::CanDeleteUser, request, reply);
    return reply.result();
}

// Both dates are passed as integers with no conversion on the client side.
bool TdocSecurityClient::CLearUserLog(qint32 pUser_Id, qint32 pDateStart, qint32 pDateEnd)
{
    vellumex::SecurityCLearUserLogRequest request;
    request.set_puser_id(pUser_Id);
    request.set_pdatestart(pDateStart);
    request.set_pdateend(pDateEnd);
    vellumex::SecurityCLearUserLogReply reply;
    m_connection.call(m_connection.security(), &Stub::CLearUserLog, request, reply);
    return reply.result();
}

bool TdocSecurityClient::Login_User(const QString& pUserName, const QString& pPassword)
{
    vellumex::SecurityLogin_UserRequest request;
    request.set_pusername(toWire(pUserName));
    request.set_ppassword(toWire(pPassword));
    vellumex::SecurityLogin_UserReply reply;
    m_connection.call(m_connection.security(), &Stub::Login_User, request, reply);
    return reply.result();
}

// Sends the same three ids as GetFolderDOCPermisions; this one returns a boolean, while that one
// returns text.
bool TdocSecurityClient::UserCanViewFolder(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id)
{
    vellumex::SecurityUserCanViewFolderRequest request;
    request.set_puser_id(pUser_Id);
    request.set_pfolder_id(pFolder_Id);
    request.set_pdoc_id(PDoc_Id);
    vellumex::SecurityUserCanViewFolderReply reply;
    m_connection.call(m_connection.security(), &Stub::UserCanViewFolder, request, reply);
    return reply.result();
}

QString TdocSecurityClient::GetFolderDOCPermisions(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id)
{
    vellumex::SecurityGetFolderDOCPermisionsRequest request;
    request.set_puser_id(pUser_Id);
    request.set_pfolder_id(pFolder_Id);
    request.set_pdoc_id(PDoc_Id);
    vellumex::SecurityGetFolderDOCPermisionsReply reply;
    m_connection.call(m_connection.security(), &Stub::GetFolderDOCPermisions, request, reply);
    return fromWire(reply.result());
}

// All three references are in/out: their current values are sent, then overwritten from the reply,
// so the caller should set them before calling. There is no result, so a failure shows only as an
// exception from call.
void TdocSecurityClient::GetUserMainPerm(qint32 pUser_Id, qint32& pFeatures, qint32& pFolder_Perm,
                                         qint32& pDoc_Perm)
{
    vellumex::SecurityGetUserMainPermRequest request;
    request.set_puser_id(pUser_Id);
    request.set_pfeatures(pFeatures);
    request.set_pfolder_perm(pFolder_Perm);
    request.set_pdoc_perm(pDoc_Perm);
    vellumex::SecurityGetUserMainPermReply reply;
    m_connection.call(m_connection.security(), &Stub::GetUserMainPerm, request, reply);
    // The assignments come after call returns, so a thrown connection failure leaves the caller's
    // values unchanged.
    pFeatures = reply.pfeatures();
    pFolder_Perm = reply.pfolder_perm();
    pDoc_Perm = reply.pdoc_perm();
}

// This and the permission methods after it are single independent calls; any sequence, such as
// initialising after creating a user or deleting after removing a folder, is up to the caller.
bool TdocSecurityClient::UpadateNewUserFolderDocPerm(qint32 pUser_Id)
{
    vellumex::SecurityUpadateNewUserFolderDocPermRequest request;
    request.set_puser_id(pUser_Id);
    vellumex::SecurityUpadateNewUserFolderDocPermReply reply;
    m_connection.call(m_connection.security(), &Stub::UpadateNewUserFolderDocPerm, request, reply);
    return reply.result();
}

bool TdocSecurityClient::IntilizeUserFolderPerm(qint32 pUser_Id, qint32 pFolder_Id)
{
    vellumex::SecurityIntilizeUserFolderPermRequest request;
    request.set_puser_id(pUser_Id);
    request.set_pfolder_id(pFolder_Id);
    vellumex::SecurityIntilizeUserFolderPermReply reply;
    m_connection.call(m_connection.security(), &Stub::IntilizeUserFolderPerm, request, reply);
    return reply.result();
}

bool TdocSecurityClient::InitializeUserDocPerm(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id)
{
    vellumex::SecurityInitializeUserDocPermRequest request;
    request.set_puser_id(pUser_Id);
    request.set_pfolder_id(pFolder_Id);
    request.set_pdoc_id(PDoc_Id);
    vellumex::SecurityInitializeUserDocPermReply reply;
    m_connection.call(m_connection.security(), &Stub::InitializeUserDocPerm, request, reply);
    return reply.result();
}

bool TdocSecurityClient::EmptyDeletedUserFolderDocPerm(qint32 pUser_Id)
{
    vellumex::SecurityEmptyDeletedUserFolderDocPermRequest request;
    request.set_puser_id(pUser_Id);
    vellumex::SecurityEmptyDeletedUserFolderDocPermReply reply;
    m_connection.call(m_connection.security(), &Stub::EmptyDeletedUserFolderDocPerm, request, reply);
    return reply.result();
}

bool TdocSecurityClient::DelUserFolderPermAfetrDeleteFolder(qint32 pUser_Id, qint32 pFolder_Id)
{
    vellumex::SecurityDelUserFolderPermAfetrDeleteFolderRequest request;
    request.set_puser_id(pUser_Id);
    request.set_pfolder_id(pFolder_Id);
    vellumex::SecurityDelUserFolderPermAfetrDeleteFolderReply reply;
    m_connection.call(m_connection.security(), &Stub::DelUserFolderPermAfetrDeleteFolder, request, reply);
    return reply.result();
}

bool TdocSecurityClient::DelUserDocPermAfetrDeleteDoc(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id)
{
    vellumex::SecurityDelUserDocPermAfetrDeleteDocRequest request;
    request.set_puser_id(pUser_Id);
    request.set_pfolder_id(pFolder_Id);
    request.set_pdoc_id(PDoc_Id);
    vellumex::SecurityDelUserDocPermAfetrDeleteDocReply reply;
    m_connection.call(m_connection.security(), &Stub::DelUserDocPermAfetrDeleteDoc, request, reply);
    return reply.result();
}

bool TdocSecurityClient::UpdateUserFolderDocPerm(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id)
{
    vellumex::SecurityUpdateUserFolderDocPermRequest request;
    request.set_puser_id(pUser_Id);
    request.set_pfolder_id(pFolder_Id);
    request.set_pdoc_id(PDoc_Id);
    vellumex::SecurityUpdateUserFolderDocPermReply reply;
    m_connection.call(m_connection.security(), &Stub::UpdateUserFolderDocPerm, request, reply);
    return reply.result();
}

// Source comes before destination, and both are qint32, so a swap compiles and copies the
// permissions the wrong way.
bool TdocSecurityClient::CopyUserPermitions(qint32 pSourceUser_ID, qint32 pDestUser_ID)
{
    vellumex::SecurityCopyUserPermitionsRequest request;
    request.set_psourceuser_id(pSourceUser_ID);
    request.set_pdestuser_id(pDestUser_ID);
    vellumex::SecurityCopyUserPermitionsReply reply;
    m_connection.call(m_connection.security(), &Stub::CopyUserPermitions, request, reply);
    return reply.result();
}

// Takes the three permission values in the same order as GetUserMainPerm returns them, so values
// read by that call can be passed straight in.
bool TdocSecurityClient::OverrideChildrenPremissions(qint32 pParent_Id, qint32 pFeatures, qint32 pFolder_Perm,
                                                     qint32 pDoc_Perm)
{
    vellumex::SecurityOverrideChildrenPremissionsRequest request;
    request.set_pparent_id(pParent_Id);
    request.set_pfeatures(pFeatures);
    request.set_pfolder_perm(pFolder_Perm);
    request.set_pdoc_perm(pDoc_Perm);
    vellumex::SecurityOverrideChildrenPremissionsReply reply;
    m_connection.call(m_connection.security(), &Stub::OverrideChildrenPremissions, request, reply);
    return reply.result();
}

// The permissions come back as text, as in GetFolderDOCPermisions, not as the integers that
// GetUserMainPerm returns.
QString TdocSecurityClient::GetEffectivePermissions(qint32 pUser_Id, qint32 pFolder_Id)
{
    vellumex::SecurityGetEffectivePermissionsRequest request;
    request.set_puser_id(pUser_Id);
    request.set_pfolder_id(pFolder_Id);
    vellumex::SecurityGetEffectivePermissionsReply reply;
    m_connection.call(m_connection.security(), &Stub::GetEffectivePermissions, request, reply);
    return fromWire(reply.result());
}
