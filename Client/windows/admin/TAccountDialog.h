#pragma once

#include <QDialog>

class ClientDataSet;
class ClientSession;
class TPermissionPanels;
class Tx11BitBtn;
class Tx11Form;
class Tx11Panel;
class TxDataSource;

// What the user and group dialogs share: one "SecUser" row read by its id, the permission panels,
// and OK / Cancel bound either to the account data or, while the focus is in a permission panel,
// to the permission row. Changes reach the server when OK stores the row; the dialog then ends.
class TAccountDialog : public QDialog
{
    Q_OBJECT

public:
    ~TAccountDialog() override;

    Tx11Form* Fx() const { return m_fx; }
    TxDataSource* source() const { return m_source; }
    TPermissionPanels* permissions() const { return m_permissions; }
    Tx11BitBtn* btnOk() const { return m_btnOk; }
    Tx11BitBtn* btnCancel() const { return m_btnCancel; }
    QWidget* accountPanel() const { return m_accountPanel; }
    // True while OK and Cancel act on the permission row.
    bool boundToPermissions() const { return m_boundToPermissions; }
    void bindToPermissions(bool permissions);
    // The id of the row the dialog edits (a new row's once it is appended).
    qint32 userId() const;

protected:
    TAccountDialog(ClientSession& session, bool group, QWidget* parent);
    // Reads the row of that id ("Where User_ID=").
    bool openRow(qint32 userId);
    // Appends a new row with the next id, the parent and the masks.
    void appendRow(qint32 parentId, qint32 features, qint32 folderPerm, qint32 docPerm);
    // Refuses through RaiseError when the session's user may not change rights.
    void requireEditPerm() const;
    // UpdateMasterDbPermissions: the boxes into the account row's three masks.
    void UpdateMasterDbPermissions();
    // Posts the row (running the store check), sends it and reads it again. False, after showing
    // the server's reason, when the server refused it.
    bool storeRow();
    virtual void rowLoaded();
    // After the row is posted and before it is sent: values that have no field of their own.
    virtual void afterPost() {}
    virtual void okClicked() = 0;
    void cancelClicked();

    ClientSession& m_session;
    Tx11Form* m_fx;
    ClientDataSet* m_rows;
    TxDataSource* m_source;
    Tx11Panel* m_caption;
    QWidget* m_accountPanel;
    TPermissionPanels* m_permissions;
    Tx11BitBtn* m_btnOk;
    Tx11BitBtn* m_btnCancel;
    bool m_boundToPermissions = false;
    bool m_newRow = false;

private:
    void updateButtons();
    void focusMoved(QWidget* now);
};
