#pragma once

#include "ClientConnection.h"

// The client's proxy of the security module: accounts, login and the permission rows. Each method has the
// name, argument order and result of the remote method it calls; out and in/out arguments come back through
// references. A method's own failure comes back as its failure value (read the reason with ErrorMessage); a
// failure of the connection throws RemoteError.
class TdocSecurityClient final
{
public:
    explicit TdocSecurityClient(ClientConnection& connection) : m_connection(connection) {}

    QString ErrorMessage();
    bool IsAccountValid(const QString& pUserName, const QString& pPassword);
    bool IsUserNameValid(qint32 pUser_Id, const QString& pUserName);
    QString GetAccountInfo(const QString& pUserName);
    QString GetUserInfo(qint32 pUserID);
    bool UpdateAccountInfo(qint32 pUser_Id, const QString& pUserPrvillage);
    bool CanDeleteUser(qint32 User_Id, bool IsRoot);
    bool CLearUserLog(qint32 pUser_Id, qint32 pDateStart, qint32 pDateEnd);
    bool Login_User(const QString& pUserName, const QString& pPassword);
    bool UserCanViewFolder(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id);
    QString GetFolderDOCPermisions(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id);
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
    QString GetEffectivePermissions(qint32 pUser_Id, qint32 pFolder_Id);

private:
    using Stub = vellumex::TdocSecurity::Stub;
    ClientConnection& m_connection;
};
