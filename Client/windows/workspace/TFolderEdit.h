#pragma once

#include <QDialog>

#include <memory>

class ClientDataSet;
class ClientSession;
class QListWidget;
class Tx11BitBtn;
class Tx11Edit;
class Tx11Form;

// The folder dialog: the name of a new folder or of the folder being renamed and, for a user who may
// assign folders (folder CanAssign), the groups and users who may see it. The root keeps its name.
class TFolderEdit final : public QDialog
{
    Q_OBJECT

public:
    // folderId 0 for a new folder; parentId the folder's parent (0: the root). Reads the users and
    // the folder's assignments when the list is shown; throws RemoteError when the connection fails.
    TFolderEdit(ClientSession& session, qint32 folderId, qint32 parentId, const QString& name,
                const QString& caption, QWidget* parent = nullptr);
    ~TFolderEdit() override;

    QString name() const;
    // The User_id of every checked entry, joined by "|"; empty when the list is not shown.
    QString userList() const;
    bool usersShown() const { return m_showUsers; }

    Tx11Edit* edName() const { return m_edName; }
    QListWidget* users() const { return m_users; }
    Tx11BitBtn* btnOk() const { return m_btnOk; }
    Tx11BitBtn* btnAdd() const { return m_btnAdd; }
    Tx11BitBtn* btnAddAll() const { return m_btnAddAll; }
    Tx11BitBtn* btnDelete() const { return m_btnDelete; }
    Tx11BitBtn* btnDeleteAll() const { return m_btnDeleteAll; }

    // Appends a name (once) and checks every entry.
    void addUser(const QString& name);

private:
    void addAll();
    void deleteUnchecked();
    void checkAll();
    void btnOkClick();

    ClientSession& m_session;
    Tx11Form* m_fx;
    std::unique_ptr<ClientDataSet> m_userRows;
    bool m_showUsers;
    Tx11Edit* m_edName;
    QListWidget* m_users = nullptr;
    Tx11BitBtn* m_btnOk = nullptr;
    Tx11BitBtn* m_btnAdd = nullptr;
    Tx11BitBtn* m_btnAddAll = nullptr;
    Tx11BitBtn* m_btnDelete = nullptr;
    Tx11BitBtn* m_btnDeleteAll = nullptr;
};

// Asks for a folder's name and, for a user who may assign folders, who may see it. True on OK with
// `name` set and `userList` the "|"-joined ids of the checked groups and users (empty without the
// list: the server's default).
bool FolderEdit(ClientSession& session, QWidget* parent, qint32 folderId, QString& name, QString& userList,
                qint32 parentId, const QString& caption);
