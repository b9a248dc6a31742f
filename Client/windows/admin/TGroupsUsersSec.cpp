/*
 * Runs the Groups & Users window: one SecUser dataset behind a data source feeds a tree in which
 * rows with Parent_id 0 are groups and the rest are users under their group, while a second tree
 * shows the selected principal's effective folder rights. The task menu is prepared before each
 * popup, and each handler checks the selection and the current user's rights again, refusing
 * through RaiseError. A dialog ending with OK, or a delete, leads to Refresh, which sends pending
 * changes, reopens the rows, rebuilds the tree and selects the same id again. Each change of
 * selection redraws the effective rights.
 */
#include "TGroupsUsersSec.h"
#include "WindowFrame.h"

#include "Abortable.h"
#include "ArchiveFolders.h"
#include "BiLang.h"
#include "ClientDataSet.h"
#include "ClientSession.h"
#include "Messages.h"
#include "OpenFailure.h"
#include "PermissionRights.h"
#include "PrincipalRules.h"
#include "TCatalogueWindow.h"
#include "TGroupDetails.h"
#include "TUserDetails.h"
#include "TUserLog.h"
#include "Tx11BitBtn.h"
#include "Tx11Form.h"
#include "Tx11Panel.h"
#include "Tx11dbTreeView.h"
#include "TxDataSource.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TGroupsUsersSec::TGroupsUsersSec(ClientSession& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_fx(new Tx11Form(this))
{
    setObjectName(u"GroupsUsersSec"_s);
    m_fx->setCaption_a(u"المجموعات والمستخدمين"_s);
    m_fx->setCaption_e(u"Groups && Users"_s);
    m_fx->setOptions(Tx11Form::FoAutoCenter | Tx11Form::FoSavePosition | Tx11Form::FoSaveSize |
                     Tx11Form::FoAutoFree);
    m_fx->BiStrings.Assign(GroupsUsersMessages());

    // m_rows gets no parent here; the destructor frees it by hand.
    m_rows = new ClientDataSet(session.connection(), u"SecUser"_s);
    m_source = new TxDataSource(this);

    m_caption = new Tx11Panel(u"المجموعات والمستخدمين"_s, u"Groups && Users"_s, this);
    m_caption->setObjectName(u"pnlCaption"_s);
    m_caption->setFrameShape(QFrame::StyledPanel);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);

    m_tree = new Tx11dbTreeView(this);
    m_tree->setObjectName(u"tvUsers"_s);
    m_tree->setNodeIdField(u"User_id"_s);
    m_tree->setParentIdField(u"Parent_id"_s);
    m_tree->setNodeTextFieldA(u"User_name"_s);
    m_tree->setNodeTextFieldE(u"User_name"_s);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);

    m_effective = new QTreeWidget(this);
    m_effective->setObjectName(u"tvEffective"_s);
    m_effective->setColumnCount(4);
    m_effective->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    m_taskMenu = new QMenu(this);
    m_taskMenu->setObjectName(u"TaskMenu"_s);
    auto item = [this](const QString& name, const QString& a, const QString& e,
                       void (TGroupsUsersSec::*slot)()) {
        QAction* action = m_taskMenu->addAction(e);
        action->setObjectName(name);
        // Both captions are registered in BiMenuItems under the action's object name; the action
        // itself starts with the English text.
        m_fx->BiMenuItems.Add(name, a, e);
        // AbortableSlot wraps each handler, so a RaiseError inside it ends that handler where it
        // was raised.
        connect(action, &QAction::triggered, this, AbortableSlot([this, slot] { (this->*slot)(); }));
    };
    item(u"mAddgroup"_s, u"اضافة مجموعة"_s, u"Add group"_s, &TGroupsUsersSec::AddGroup);
    item(u"mAdduser"_s, u"اضافة مستخدم"_s, u"Add user"_s, &TGroupsUsersSec::AddUser);
    item(u"mDelete"_s, u"حذف"_s, u"Delete"_s, &TGroupsUsersSec::Delete);
    item(u"mModify"_s, u"تعديل"_s, u"Modify"_s, &TGroupsUsersSec::Modify);
    item(u"mLog"_s, u"سجل"_s, u"Log"_s, &TGroupsUsersSec::Log);

    m_btnTask = new Tx11BitBtn(u"مهام"_s, u"Task"_s, this);
    m_btnTask->setObjectName(u"btnTask"_s);
    m_btnTask->setHotKey(QKeySequence(Qt::Key_Return));
    m_btnClose = new Tx11BitBtn(u"إغلاق"_s, u"Close"_s, this);
    m_btnClose->setObjectName(u"btnClose"_s);
    m_btnClose->setHotKey(QKeySequence(Qt::Key_Escape));

    auto popup = [this](const QPoint& at) {
        // prepareTaskMenu runs inside RunAbortable: when it refuses, the popup line is never
        // reached and no menu appears.
        RunAbortable([&] {
            prepareTaskMenu();
            m_taskMenu->popup(at);
        });
    };
    connect(m_btnTask, &QPushButton::clicked, this,
            [this, popup] { popup(m_btnTask->mapToGlobal(QPoint(0, m_btnTask->height()))); });
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& at) { popup(m_tree->viewport()->mapToGlobal(at)); });
    connect(m_btnClose, &QPushButton::clicked, this, [this] {
        // The source is closed before the window or its frame is closed.
        m_source->close();
        CloseWindowOrFrame(this);
    });
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this,
            AbortableSlot([this] { showEffectivePermissions(); }));

    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_effective);
    splitter->setStretchFactor(1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnTask);
    buttons->addWidget(m_btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_caption);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    resize(760, 460);

    m_fx->Loaded();
    // A failed open is shown by OpenOrShowFailure and construction goes on with an empty tree; the
    // filter leaves out rows whose User_ID is 0 or below.
    OpenOrShowFailure([this] {
        m_tree->setDataSource(m_source);
        m_source->setDataSet(m_rows);
        m_rows->setParams(u" Where User_ID>0"_s);
        m_source->open();
    });
    // Everything is expanded and nothing selected, so the first showEffectivePermissions finds id
    // 0 and only sets the column titles.
    m_tree->expandAll();
    m_tree->clearSelection();
    m_tree->setCurrentItem(nullptr);
    m_tree->setFocus();
    showEffectivePermissions();
}

TGroupsUsersSec::~TGroupsUsersSec()
{
    // The tree and source let go of m_rows before it is deleted, since both still point at it.
    m_tree->setDataSource(nullptr);
    m_source->setDataSet(nullptr);
    delete m_rows;
}

QAction* TGroupsUsersSec::menuItem(const QString& name) const
{
    return m_taskMenu->findChild<QAction*>(name);
}

bool TGroupsUsersSec::selected() const
{
    // Selected means a tree item is selected and the source is open on a row; selectedIsUser and
    // the handlers then read fields from the source's current row.
    return !m_tree->selectedItems().isEmpty() && m_source->isActive() && m_source->recNo() >= 0;
}

qint32 TGroupsUsersSec::selectedId() const
{
    // 0 stands for no selection; Refresh and showEffectivePermissions test for it.
    return selected() ? Tx11dbTreeView::nodeId(m_tree->selectedItems().front()) : 0;
}

bool TGroupsUsersSec::selectedIsUser() const
{
    // A row with a nonzero Parent_id belongs to a group and is treated as a user.
    return selected() && m_source->fieldValue(u"Parent_id"_s).toInt() != 0;
}

void TGroupsUsersSec::prepareTaskMenu()
{
    if (!selected())
        RaiseError(m_fx->GetBiMsg(GroupsUsersMsg::SelectFirst));
    const bool user = selectedIsUser();
    // Adding a group or a user is offered only while a group is selected; Log needs a user and the
    // current user's CanViewUserLog.
    menuItem(u"mAddgroup"_s)->setVisible(!user);
    menuItem(u"mAdduser"_s)->setVisible(!user);
    menuItem(u"mDelete"_s)->setVisible(true);
    menuItem(u"mModify"_s)->setVisible(true);
    menuItem(u"mLog"_s)->setVisible(user && m_session.currentUser().secUser.CanViewUserLog);
}

void TGroupsUsersSec::requireAddUser() const
{
    // CheckAddOrDeleteRight returns 0 when allowed, otherwise a message number for the form's
    // BiStrings.
    if (const qint32 refusal = CheckAddOrDeleteRight(m_session.currentUser()))
        RaiseError(m_fx->GetBiMsg(refusal));
}

void TGroupsUsersSec::AddGroup()
{
    requireAddUser();
    // Id 0 makes the dialog create a new group.
    if (ShowGroupDetails(m_session, 0, this))
        Refresh();
}

void TGroupsUsersSec::AddUser()
{
    requireAddUser();
    // A user can only be added under a group, so no selection or a selected user is refused.
    if (!selected() || selectedIsUser())
        RaiseError(m_fx->GetBiMsg(GroupsUsersMsg::SelectFirst));
    // The new user's parent is the selected group and it starts from that group's Features,
    // Doc_perm and Folder_perm values.
    if (ShowUserDetails(m_session, 0, selectedId(), m_source->fieldValue(u"Features"_s).toInt(),
                        m_source->fieldValue(u"Doc_perm"_s).toInt(),
                        m_source->fieldValue(u"Folder_perm"_s).toInt(), this))
        Refresh();
}

void TGroupsUsersSec::Modify()
{
    // Unlike the add and delete handlers, modifying needs the CanEditPerm flag of the current
    // user.
    if (!m_session.currentUser().secUser.CanEditPerm)
        RaiseError(NoPermissionText());
    if (!selected())
        RaiseError(m_fx->GetBiMsg(GroupsUsersMsg::SelectFirst));
    const qint32 id = selectedId();
    // A user opens with its own id and its group from Parent_id; a group opens with its id alone.
    const bool done =
        selectedIsUser()
            ? ShowUserDetails(m_session, id, m_source->fieldValue(u"Parent_id"_s).toInt(), 0, 0, 0, this)
            : ShowGroupDetails(m_session, id, this);
    if (done)
        Refresh();
}

void TGroupsUsersSec::Delete()
{
    requireAddUser();
    if (!selected())
        RaiseError(m_fx->GetBiMsg(GroupsUsersMsg::SelectFirst));
    const qint32 id = selectedId();
    // The last argument is true when the selected node has children, that is a group that still
    // holds users.
    const qint32 refusal =
        CheckDeletePrincipal(m_session.security(), m_session.currentUser(), id, !selectedIsUser(),
                             m_tree->selectedItems().front()->childCount() > 0);
    // RelatedData is only shown as an error and the handler returns; any other nonzero refusal
    // goes through RaiseError.
    if (refusal == GroupsUsersMsg::RelatedData) {
        ShowError(m_fx->GetBiMsg(refusal));
        return;
    }
    if (refusal != 0)
        RaiseError(m_fx->GetBiMsg(refusal));
    if (!Sure(m_fx->GetBiMsg(GroupsUsersMsg::WillDelete) + u"\r\n"_s +
              m_source->fieldValue(u"User_name"_s).toString() + u"\r\n"_s))
        return;
    // The permission rows go first; when they cannot, the principal stays as it is.
    QString reason;
    if (!RemovePrincipalPermissionRows(m_session.security(), id, &reason)) {
        ShowError(reason);
        return;
    }
    // deleteRecord removes the principal from the dataset; Refresh then sends the deletion with
    // applyUpdates.
    m_source->deleteRecord();
    Refresh();
}

void TGroupsUsersSec::Log()
{
    if (!selectedIsUser())
        RaiseError(m_fx->GetBiMsg(GroupsUsersMsg::SelectFirst));
    ShowUserLog(m_session, selectedId(), this);
}

void TGroupsUsersSec::Refresh()
{
    // The id is taken before the source closes, because closing and rebuilding drop the selection;
    // with group 7 selected, SelectItem(7) selects it again if it still exists.
    const qint32 keep = selectedId();
    // The server's reason is read before cancelUpdates drops the refused changes, so the reopen
    // below reads the server's rows.
    if (m_source->isActive() && !m_source->applyUpdates()) {
        const QString reason = m_rows->errorText();
        m_rows->cancelUpdates();
        ShowError(reason);
    }
    m_source->close();
    OpenOrShowFailure([this] {
        m_rows->setParams(u" Where User_ID>0"_s);
        m_source->open();
    });
    m_tree->rebuild();
    m_tree->expandAll();
    // No earlier selection, or an id no longer in the tree, leaves nothing selected.
    if (keep == 0 || !m_tree->SelectItem(keep))
        m_tree->clearSelection();
    showEffectivePermissions();
}

void TGroupsUsersSec::showEffectivePermissions()
{
    // The view is cleared and its titles set on every call, so even an empty result shows the four
    // columns.
    m_effective->clear();
    m_effective->setHeaderLabels({BiStr(u"المجلد"_s, u"Folder"_s), BiStr(u"المصدر"_s, u"Source"_s),
                                  BiStr(u"صلاحيات مجلد"_s, u"Folder permissions"_s),
                                  BiStr(u"صلاحيات مستند"_s, u"Document permissions"_s)});
    const qint32 id = selectedId();
    if (id == 0)
        return;
    // Only holders of CanEditPerm see other principals' rights; the server refuses the rest.
    if (!MaySeeEffectivePermissions(m_session.currentUser(), id)) {
        // A refused principal gets a single row with the no-permission text instead of folders.
        m_effective->addTopLevelItem(new QTreeWidgetItem(QStringList{NoPermissionText()}));
        return;
    }
    const QString answer = m_session.security().GetEffectivePermissions(id, 0);
    // An empty answer shows a row only when the security service has an error message; otherwise
    // the view stays empty.
    if (answer.isEmpty()) {
        const QString reason = m_session.security().ErrorMessage();
        if (!reason.isEmpty())
            m_effective->addTopLevelItem(new QTreeWidgetItem(QStringList{reason}));
        return;
    }
    const std::map<qint32, FolderInfo> folders = allFolders(m_session);
    std::map<qint32, QTreeWidgetItem*> items;
    const std::vector<EffectiveFolderRights> rights = ParseEffectivePermissions(answer);
    for (const EffectiveFolderRights& r : rights) {
        const auto f = folders.find(r.folder);
        // A folder missing from allFolders is shown by its number, e.g. #42.
        const QString caption = f != folders.end() ? f->second.caption : u'#' + QString::number(r.folder);
        auto* node = new QTreeWidgetItem(QStringList{caption, EffectiveSourceName(r.source),
                                                     RightNames(RightArea::Folder, r.folderPerm),
                                                     RightNames(RightArea::Document, r.docPerm)});
        node->setData(0, Qt::UserRole, r.folder);
        if (!r.visible)
            node->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
        items.emplace(r.folder, node);
    }
    // Folders under their parents as the archive's tree has them.
    for (auto& [id, node] : items) {
        const auto f = folders.find(id);
        // A node goes under its parent only when the parent folder also has a row in the answer,
        // otherwise it is top-level; the self test keeps a folder listed as its own parent from
        // being added under itself.
        const auto parent = f != folders.end() ? items.find(f->second.parent) : items.end();
        if (parent != items.end() && parent->second != node)
            parent->second->addChild(node);
        else
            m_effective->addTopLevelItem(node);
    }
    m_effective->expandAll();
}

TGroupsUsersSec* ShowGroupSec(ClientSession& session, QMdiArea* area)
{
    // The window is created without a parent; ShowCatalogueWindow places it, and the pointer is
    // returned to the caller.
    auto* window = new TGroupsUsersSec(session);
    ShowCatalogueWindow(window, area);
    return window;
}
