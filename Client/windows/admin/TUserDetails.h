#pragma once

#include "TAccountDialog.h"

class Tx11CheckBox;
class Tx11dbEdit;
class Tx11Edit;
class Tx11EditButton;
class QLabel;

// The user dialog: account data of one user (name, password, group, phone, email, expiry) and its
// folder and document rights. The stored password is never shown: both password boxes start empty,
// and left empty they keep it; typed (with the same confirmation) they replace it.
class TUserDetails final : public TAccountDialog
{
    Q_OBJECT

public:
    // userId 0: a new user of group parentId starting with the three masks.
    TUserDetails(ClientSession& session, qint32 userId, qint32 parentId, qint32 features, qint32 docPerm,
                 qint32 folderPerm, QWidget* parent = nullptr);

    Tx11dbEdit* edUserName() const { return m_edUserName; }
    Tx11Edit* edPassword() const { return m_edPassword; }
    Tx11Edit* edConfirm() const { return m_edConfirm; }
    QLabel* lblGroup() const { return m_lblGroup; }
    Tx11dbEdit* edPhone() const { return m_edPhone; }
    Tx11dbEdit* edEmail() const { return m_edEmail; }
    Tx11CheckBox* cbExpires() const { return m_cbExpires; }
    Tx11EditButton* edExpireDate() const { return m_edExpireDate; }

private:
    void rowLoaded() override;
    void okClicked() override;
    void afterPost() override;
    void checkBeforeStore();
    void expiresPressed();
    void pickExpireDate();
    void showExpiry();

    Tx11dbEdit* m_edUserName;
    Tx11Edit* m_edPassword;
    Tx11Edit* m_edConfirm;
    QLabel* m_lblGroup;
    Tx11dbEdit* m_edPhone;
    Tx11dbEdit* m_edEmail;
    Tx11CheckBox* m_cbExpires;
    Tx11EditButton* m_edExpireDate;
    QString m_newPassword; // checked and waiting to go with the row
};

// The modal user dialog; true when it ended with OK (its changes are then on the server).
bool ShowUserDetails(ClientSession& session, qint32 User_id, qint32 Parent_id, qint32 Features,
                     qint32 Doc_perm, qint32 Folder_perm, QWidget* parent = nullptr);
