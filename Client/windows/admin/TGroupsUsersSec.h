#pragma once

#include <QWidget>

class ClientDataSet;
class ClientSession;
class QAction;
class QMdiArea;
class QMenu;
class QTreeWidget;
class Tx11BitBtn;
class Tx11Form;
class Tx11Panel;
class Tx11dbTreeView;
class TxDataSource;

// The Groups & Users window: the one-level tree of groups and their users and a task menu to add a
// group, add a user to a group, modify, delete, and open a user's activity log. Beside the tree, the
// effective permissions of the selected group or user: every folder with the rights that apply
// there and where they come from, as the server's permission engine resolves them.
class TGroupsUsersSec final : public QWidget
{
    Q_OBJECT

public:
    explicit TGroupsUsersSec(ClientSession& session, QWidget* parent = nullptr);
    ~TGroupsUsersSec() override;

    Tx11Form* Fx() const { return m_fx; }
    Tx11dbTreeView* tree() const { return m_tree; }
    TxDataSource* source() const { return m_source; }
    QMenu* taskMenu() const { return m_taskMenu; }
    QAction* menuItem(const QString& name) const;
    Tx11BitBtn* btnTask() const { return m_btnTask; }
    Tx11BitBtn* btnClose() const { return m_btnClose; }
    QTreeWidget* effectiveView() const { return m_effective; }

    // Shows or hides the menu's entries for the selected node; with nothing selected refuses with
    // message 5 (RaiseError), and the menu is not shown.
    void prepareTaskMenu();
    void AddGroup();
    void AddUser();
    void Modify();
    void Delete();
    void Log();
    // Sends pending changes, reads the rows again and redraws the tree.
    void Refresh();
    // Asks the server for the selected principal's effective permissions and shows them.
    void showEffectivePermissions();

private:
    bool selected() const;
    qint32 selectedId() const;
    bool selectedIsUser() const;
    void requireAddUser() const;

    ClientSession& m_session;
    Tx11Form* m_fx;
    ClientDataSet* m_rows;
    TxDataSource* m_source;
    Tx11Panel* m_caption;
    Tx11dbTreeView* m_tree;
    QTreeWidget* m_effective;
    QMenu* m_taskMenu;
    Tx11BitBtn* m_btnTask;
    Tx11BitBtn* m_btnClose;
};

// Opens the Groups & Users window inside the main window's area (or on its own without one).
TGroupsUsersSec* ShowGroupSec(ClientSession& session, QMdiArea* area);
