/*
 * Builds the archive window: a folder tree fed by the Folders data set beside a document list
 * filled from DocList or DocList1, with two toolbars, two context menus and status counts. Each
 * toolbar or menu command goes through run(). run() asks CheckCommand about the snapshot from
 * commandState(), asks for confirmation where the verdict wants it, then dispatches in execute(),
 * while the drop handlers repeat those checks on their own. ScanDocs rebuilds the list model from
 * the data set that ResetDocDB opens, and keeps the selection. m_scanning keeps folderChanged from
 * starting a nested scan, and m_busy keeps window activation from rescanning while a command runs.
 * open() must succeed after construction before the window shows any folders.
 */
#include "TDocAdminForm.h"

#include "Abortable.h"
#include "BiLang.h"
#include "ClientDataSet.h"
#include "ClientSession.h"
#include "DocWindowLinks.h"
#include "FileSize.h"
#include "FileTypeIcons.h"
#include "ImageScan.h"
#include "Messages.h"
#include "Settings.h"
#include "TAddManyDocs.h"
#include "TCustomizeColumns.h"
#include "TDocAddOne.h"
#include "TDocCopy.h"
#include "TDocHistory.h"
#include "TDocPreview.h"
#include "TDocProp.h"
#include "TDocSearch.h"
#include "TDocumentCheckIn.h"
#include "TFolderEdit.h"
#include "TSelectFolderForm.h"
#include "Tx11Form.h"
#include "Tx11Label.h"
#include "Tx11dbTreeView.h"
#include "TxDataSource.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

using namespace Qt::Literals::StringLiterals;

namespace {

// Settings section and key under which the folder panel's width is kept between windows.
const QString kSection = u"DocAdminForm"_s;
const QString kPanelKey = u"Panel folders"_s;
// MIME type of a folder dragged within the tree; its data is the folder id as decimal text from
// QByteArray::number.
const QString kFolderMime = u"application/x-vellumex-folder"_s;

// A command whose dialog is not part of the client yet stays disabled, with the reason as its
// tooltip. Once the dialog's entry routine exists, its line goes and execute() calls the routine.
struct PendingCommand
{
    // The command that stays disabled.
    WsCommand command;
    // Arabic and English names of the missing window, put into the reason that pendingReason
    // builds.
    const char16_t* windowA;
    const char16_t* windowE;
};

// Empty as it stands, so pendingReason always returns an empty string and no command is disabled
// through it.
constexpr std::initializer_list<PendingCommand> kPending = {};

// The commands with their toolbar button, menu item and captions.
struct CommandInfo
{
    WsCommand command;
    WsMenuItem item;
    // Object name given to the toolbar action; menu is the object name of the menu action.
    const char16_t* button;
    const char16_t* menu;
    const char16_t* captionA;
    const char16_t* captionE;
    // Standard style icon shown on the toolbar button.
    QStyle::StandardPixmap icon;
    // True puts the button on the folder toolbar, false on the document toolbar.
    bool folderBar;
};

// One row per command; buildActions and applyLanguage walk it in this order, so it also sets the
// order of the toolbar buttons.
const CommandInfo kCommands[] = {
    {WsCommand::FolderAdd, WsMenuItem::AddFolder, u"btnFolderAdd", u"mAddFolder", u"مجلد جديد", u"Add Folder",
     QStyle::SP_FileDialogNewFolder, true},
    {WsCommand::FolderDelete, WsMenuItem::DeleteFolder, u"btnFolderDel", u"mDeleteFolder", u"حذف مجلد",
     u"Delete Folder", QStyle::SP_TrashIcon, true},
    {WsCommand::FolderEdit, WsMenuItem::EditFolder, u"btnFolderEdit", u"mEditFolder", u"تعديل مجلد",
     u"Edit Folder", QStyle::SP_FileDialogInfoView, true},
    {WsCommand::FolderMove, WsMenuItem::MoveFolder, u"btnFolderMove", u"mMoveFolder", u"تحريك مجلد",
     u"Move Folder", QStyle::SP_FileDialogToParent, true},
    {WsCommand::FolderLock, WsMenuItem::LockFolder, u"btnLockFolder", u"mLockFolder", u"قفل مجلد",
     u"Lock Folder", QStyle::SP_DialogNoButton, true},
    {WsCommand::FolderUnlock, WsMenuItem::UnlockFolder, u"btnUnlockFolder", u"mUnLockFolder", u"الغاء القفل",
     u"UnLock Folder", QStyle::SP_DialogYesButton, true},
    {WsCommand::FolderProperties, WsMenuItem::FolderProperties, u"btnFolderProperities", u"mfolderProperties",
     u"خصائص", u"Properties", QStyle::SP_FileDialogDetailedView, true},
    {WsCommand::CustomizeColumns, WsMenuItem::CustomizeColumns, u"btnCustomize", u"mCustomizeColumns",
     u"Customize Columns", u"Customize Columns", QStyle::SP_FileDialogListView, true},
    {WsCommand::DocAdd, WsMenuItem::AddDocument, u"btnDocAdd", u"mAdddoc", u"اضافة وثيقة جديدة",
     u"Add document", QStyle::SP_FileIcon, false},
    {WsCommand::DocScan, WsMenuItem::ScanDocument, u"btnScanDoc", u"mScanDoc", u"مسح ضوئى لوثيقة",
     u"Scan document", QStyle::SP_DesktopIcon, false},
    {WsCommand::DocAddMultiple, WsMenuItem::AddMultipleDocuments, u"btnAddMultipleDoc", u"mAddmultipledoc",
     u"اضافة عدة وثائق", u"Add multiple document", QStyle::SP_DirIcon, false},
    {WsCommand::DocCheckOut, WsMenuItem::CheckOut, u"btnCheckOut", u"mCheckOut", u"خروج وثيقة", u"Check Out",
     QStyle::SP_ArrowUp, false},
    {WsCommand::DocCheckIn, WsMenuItem::CheckIn, u"btnCheckIn", u"mCheckIn", u"ادخال وثيقة", u"Check In",
     QStyle::SP_ArrowDown, false},
    {WsCommand::DocUndoCheckOut, WsMenuItem::UndoCheckOut, u"btnUndoCheckOut", u"mUndoCheckOut",
     u"الغاء خروج وثيقة", u"Undo Check Out", QStyle::SP_BrowserReload, false},
    {WsCommand::DocDelete, WsMenuItem::DeleteDocument, u"btnDeleteDoc", u"mDeleteDoc", u"حذف وثيقة",
     u"Delete Document", QStyle::SP_DialogDiscardButton, false},
    {WsCommand::DocHistory, WsMenuItem::DocumentHistory, u"btnHistory", u"mDocHost", u"تاريخ وثيقة",
     u"Document history", QStyle::SP_FileDialogContentsView, false},
    {WsCommand::DocProperties, WsMenuItem::DocumentProperties, u"btndocProperity", u"mDocumentprop",
     u"خصائص وثيقة", u"Document properities", QStyle::SP_FileDialogInfoView, false},
    {WsCommand::DocMove, WsMenuItem::MoveDocument, u"btnDocMove", u"mMoveDoc", u"تغيير مكان وثيقة",
     u"Move document", QStyle::SP_ArrowForward, false},
    {WsCommand::DocSearch, WsMenuItem::SearchDocument, u"btnDocSearch", u"mSearchdoc", u"البحث عن وثيقة",
     u"Search document", QStyle::SP_FileDialogStart, false},
    {WsCommand::DocPreview, WsMenuItem::DocumentPreview, u"btnPreview", u"mDocPrev", u"معاينة وثيقة",
     u"Document Preview", QStyle::SP_DesktopIcon, false},
    {WsCommand::DocLock, WsMenuItem::LockDocument, u"btnLockDoc", u"mLockDoc", u"قفل وثيقة", u"Lock Documnet",
     QStyle::SP_DialogNoButton, false},
    {WsCommand::DocUnlock, WsMenuItem::UnlockDocument, u"btnUnlockDoc", u"mUnlockdoc", u"الغاء القفل",
     u"Unlock document", QStyle::SP_DialogYesButton, false},
};

// Linear lookup. The command must have a row in kCommands, because the result of find_if is
// dereferenced without a check.
const CommandInfo& infoOf(WsCommand command)
{
    return *std::find_if(std::begin(kCommands), std::end(kCommands),
                         [&](const CommandInfo& c) { return c.command == command; });
}

// The order of the document menu's entries, and of the folder menu's.
const WsMenuItem kDocumentMenu[] = {
    WsMenuItem::AddDocument,
    WsMenuItem::AddMultipleDocuments,
    WsMenuItem::ScanDocument,
    WsMenuItem::CheckOut,
    WsMenuItem::CheckIn,
    WsMenuItem::UndoCheckOut,
    WsMenuItem::MoveDocument,
    WsMenuItem::DeleteDocument,
    WsMenuItem::LockDocument,
    WsMenuItem::UnlockDocument,
    WsMenuItem::DocumentHistory,
    WsMenuItem::DocumentPreview,
    WsMenuItem::DocumentProperties,
    WsMenuItem::SearchDocument,
};
// Both menu lists may name only items that kCommands creates, since buildActions and the prepare
// functions fetch each one with at(), which throws std::out_of_range for a missing key.
const WsMenuItem kFolderMenu[] = {
    WsMenuItem::AddFolder,        WsMenuItem::EditFolder,       WsMenuItem::DeleteFolder,
    WsMenuItem::MoveFolder,       WsMenuItem::LockFolder,       WsMenuItem::UnlockFolder,
    WsMenuItem::CustomizeColumns, WsMenuItem::FolderProperties,
};

// Counts a command in progress for as long as it runs, however it ends.
class BusyScope final
{
public:
    // The count goes up on construction and down in the destructor, so an early return or an
    // exception still restores the m_busy value that changeEvent tests.
    explicit BusyScope(int& busy) : m_busy(busy) { ++m_busy; }
    ~BusyScope() { --m_busy; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    int& m_busy;
};

// In a right-to-left layout, wraps the text in the Unicode left-to-right isolate and
// pop-directional-isolate marks, so a size or number keeps its own order inside Arabic text.
QString isolated(const QString& text)
{
    return IsRightToLeft() ? u"\u2066"_s + text + u"\u2069"_s : text;
}

} // namespace

TDocAdminForm::TDocAdminForm(ClientSession& session, QWidget* parent)
    : QWidget(parent), m_session(session),
      m_folders(std::make_unique<ClientDataSet>(session.connection(), u"Folders"_s)),
      m_docList(std::make_unique<ClientDataSet>(session.connection(), u"DocList"_s)),
      m_docList1(std::make_unique<ClientDataSet>(session.connection(), u"DocList1"_s)),
      m_folderSource(new TxDataSource(this)), m_model(new DocListModel(this))
{
    setObjectName(u"DocAdminForm"_s);
    // Made once every member exists: in Arabic it turns the window right-to-left at once.
    m_fx = new Tx11Form(this);
    m_fx->setCaption_a(u"الأرشيف"_s);
    m_fx->setCaption_e(u"Archive"_s);
    // Messages are looked up by number through GetBiMsg; the Ws* message constants used further
    // down are read from this same table.
    TxBiStrings& msg = m_fx->BiStrings;
    msg.Add(1, u"لايمكن إلغاء هذا المجلد لإحتواءه على مستندات."_s, u"Folder not empty. Can't delete."_s);
    msg.Add(2, u"لايمكن إلغاء هذا المجلد لوجود مجلدات فرعية تابعة له."_s,
            u"Folder has childrens. Can't delete."_s);
    msg.Add(3, u"سيتم إلغاء المجلد التالي:"_s, u"Attempt to delete the following folder:"_s);
    msg.Add(4, u"في الأرشيف"_s, u"Archived"_s);
    msg.Add(5, u"خارج الأرشيف"_s, u"Checked-out"_s);
    msg.Add(6, u"من فضلك اختر الوثيقة أولا"_s, u"Please select document first"_s);
    msg.Add(7, u"سيتم حذف هذه الوثيقة"_s, u"This document will be deleted"_s);
    msg.Add(8, u"ستقوم بنقل الملف الى مجلد آخر"_s, u"You will move this document to another folder"_s);
    msg.Add(9, u"سيقوم البرنامج باعادة الملف الى حلته السابقة والغاء حالة الخروج من الأرشيف"_s,
            u"The system will undo check out for this document"_s);
    msg.Add(10, u" عفوا ليس لديك الصلاحية "_s, u"You don't have the permission to access this task"_s);
    // Numbers 11 to 15 are read as the captions of the first five list columns by
    // ChangeListColumnCaption and ScanDocs, so they must stay consecutive and in column order.
    msg.Add(11, u"اسم الملف"_s, u"File Name"_s);
    msg.Add(12, u"الحجم"_s, u"Size"_s);
    msg.Add(13, u"الاصدار"_s, u"Version"_s);
    msg.Add(14, u"الحالة"_s, u"Status"_s);
    msg.Add(15, u"المستخدم"_s, u"User"_s);
    msg.Add(16, u"ستقوم بتغيير مكان هذا المجلد الى مجلد اخر"_s,
            u"You will move this folder to another folder"_s);
    msg.Add(17, u"من فضلك اختر المجلد اولا"_s, u"Please Select folder first"_s);
    msg.Add(18, u"هذا المجلد مغلق بواسطة مستخدم آخر."_s, u"This folder is locked by another user."_s);
    msg.Add(19, u"هذا المستند مغلق بواسطة مستخدم آخر."_s, u"This Document is locked by another user."_s);
    msg.Add(20, u"عدد المستندات :"_s, u"Total documents :"_s);
    msg.Add(21, u"حجم الملفات الكلى :"_s, u"Total size :"_s);
    msg.Add(22, u"مغلق"_s, u"Locked"_s);
    msg.Add(23, u"لا يمكنك عرض محتويات هذا المجلد , هل تريد الاستمرار فى اضافة الملف ؟ "_s,
            u"You can't view this  folder content , do you want to continue adding file(s)?"_s);

    // Actions come first, because buildLayout places m_folderBar and m_docBar, which buildActions
    // creates.
    buildActions();
    buildLayout();
    setAcceptDrops(true);
    // Until m_built is set, changeEvent ignores the change events that arrive while the widgets
    // are still being made.
    m_built = true;
    m_fx->Loaded();
    // Sets every caption and tooltip for the current language and renames the list columns.
    applyLanguage();
}

// Saves the first splitter size as the folder panel width. It then detaches the tree and the data
// source from the Folders data set, because the unique_ptr data sets are destroyed before
// QWidget's destructor deletes the child widgets.
TDocAdminForm::~TDocAdminForm()
{
    if (m_splitter && !m_splitter->sizes().isEmpty())
        SaveSetting(kSection, kPanelKey, qint64(m_splitter->sizes().constFirst()));
    m_tree->setDataSource(nullptr);
    m_folderSource->setDataSet(nullptr);
    DocWindowLinks& links = docWindowLinks();
    // The link is cleared only when this window installed it, so the link of another archive
    // window opened later stays in place.
    if (links.owner == this) {
        links.goToDocument = nullptr;
        links.owner = nullptr;
    }
}

// Makes two actions per command: a toolbar button with an icon, kept in m_actions, and a plain
// menu item, kept in m_menuItems under its menu entry. Both trigger run(command), and only the
// button is returned.
QAction* TDocAdminForm::addCommand(WsCommand command, const QString& buttonName, const QString& menuName,
                                   const QString& captionA, const QString& captionE)
{
    const CommandInfo& info = infoOf(command);
    auto* button = new QAction(style()->standardIcon(info.icon), captionE, this);
    button->setObjectName(buttonName);
    auto* item = new QAction(captionE, this);
    item->setObjectName(menuName);
    // Registers the menu item's name with both captions in the form's bilingual menu list.
    m_fx->BiMenuItems.Add(menuName, captionA, captionE);
    for (QAction* a : {button, item})
        connect(a, &QAction::triggered, this, AbortableSlot([this, command] { run(command); }));
    m_actions[command] = button;
    m_menuItems[info.item] = item;
    const QString reason = pendingReason(command);
    // A pending command has both its button and its menu item disabled; applyLanguage adds the
    // reason to their tooltips.
    if (!reason.isEmpty()) {
        button->setEnabled(false);
        item->setEnabled(false);
    }
    return button;
}

void TDocAdminForm::buildActions()
{
    // Creates both toolbars and both menus. Buttons are added in kCommands order, menu items in
    // the order of kDocumentMenu and kFolderMenu.
    m_folderBar = new QToolBar(this);
    m_folderBar->setObjectName(u"FolderToolBar"_s);
    m_folderBar->setIconSize(QSize(20, 20));
    m_docBar = new QToolBar(this);
    m_docBar->setObjectName(u"DocToolBar"_s);
    m_docBar->setIconSize(QSize(20, 20));
    m_docMenu = new QMenu(this);
    m_docMenu->setObjectName(u"DocMenu"_s);
    m_docMenu->setToolTipsVisible(true);
    m_folderMenu = new QMenu(this);
    m_folderMenu->setObjectName(u"FolderMenu"_s);
    m_folderMenu->setToolTipsVisible(true);

    // Each button goes to the folder or document toolbar by its folderBar flag.
    for (const CommandInfo& c : kCommands) {
        QAction* button = addCommand(c.command, QString::fromUtf16(c.button), QString::fromUtf16(c.menu),
                                     QString::fromUtf16(c.captionA), QString::fromUtf16(c.captionE));
        (c.folderBar ? m_folderBar : m_docBar)->addAction(button);
    }
    for (WsMenuItem item : kDocumentMenu)
        m_docMenu->addAction(m_menuItems.at(item));
    for (WsMenuItem item : kFolderMenu)
        m_folderMenu->addAction(m_menuItems.at(item));

    // The view style button is not in kCommands; it sits after a separator at the end of the
    // document toolbar and only cycles the list's display.
    m_docBar->addSeparator();
    m_viewStyleAction = m_docBar->addAction(style()->standardIcon(QStyle::SP_FileDialogListView), u"View"_s);
    m_viewStyleAction->setObjectName(u"btnViewStyle"_s);
    connect(m_viewStyleAction, &QAction::triggered, this, [this] { cycleViewStyle(); });
}

void TDocAdminForm::buildLayout()
{
    // The folder side: its title, its toolbar and the tree.
    auto* folderPanel = new QWidget(this);
    auto* folderLayout = new QVBoxLayout(folderPanel);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->setSpacing(2);
    m_folderTitle = new Tx11Label(u"فهرس المجلدات"_s, u"Folders tree"_s, folderPanel);
    m_folderTitle->setObjectName(u"lblFolders"_s);
    // The tree builds its nodes from the Folders rows, linking each Folder_id to its Parent_id and
    // showing Caption in both languages.
    m_tree = new Tx11dbTreeView(folderPanel);
    m_tree->setObjectName(u"tvFolders"_s);
    m_tree->setNodeIdField(u"Folder_id"_s);
    m_tree->setParentIdField(u"Parent_id"_s);
    m_tree->setNodeTextFieldA(u"Caption"_s);
    m_tree->setNodeTextFieldE(u"Caption"_s);
    m_tree->setNodeImages(style()->standardIcon(QStyle::SP_DirClosedIcon),
                          style()->standardIcon(QStyle::SP_DirOpenIcon));
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Drops and Ctrl-drags on the tree are handled by this form's eventFilter on the viewport, not
    // by the tree's own drag handling.
    m_tree->viewport()->setAcceptDrops(true);
    m_tree->viewport()->installEventFilter(this);
    // The folder source is read-only; folder changes go through the admin calls and then
    // reloadFolders.
    m_folderSource->setReadOnly(true);
    m_folderSource->setDataSet(m_folders.get());
    folderLayout->addWidget(m_folderTitle);
    folderLayout->addWidget(m_folderBar);
    folderLayout->addWidget(m_tree, 1);

    // The document side: the folder's path, the toolbar and the list in its present style.
    auto* docPanel = new QWidget(this);
    auto* docLayout = new QVBoxLayout(docPanel);
    docLayout->setContentsMargins(0, 0, 0, 0);
    docLayout->setSpacing(2);
    m_docTitle = new Tx11Label(docPanel);
    m_docTitle->setObjectName(u"lblDocuments"_s);
    m_list = new QTreeView(docPanel);
    m_list->setObjectName(u"lvDocuments"_s);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list only starts drags; drops of documents land on the tree viewport and are handled in
    // eventFilter.
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setIconSize(QSize(24, 24));
    m_list->setModel(m_model);
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(false);
    // The icon view shares the model and m_list's selection model, so a selection made in either
    // view shows in both, and selectedRows, which reads m_list's selection, sees it.
    m_iconList = new QListView(docPanel);
    m_iconList->setObjectName(u"lvDocumentIcons"_s);
    m_iconList->setModel(m_model);
    m_iconList->setSelectionModel(m_list->selectionModel());
    m_iconList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_iconList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_iconList->setDragDropMode(QAbstractItemView::DragOnly);
    m_iconList->setResizeMode(QListView::Adjust);
    m_iconList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_iconList->setUniformItemSizes(true);
    // The stack holds the report view and the icon view; cycleViewStyle chooses which one shows.
    m_views = new QStackedWidget(docPanel);
    m_views->addWidget(m_list);
    m_views->addWidget(m_iconList);
    docLayout->addWidget(m_docTitle);
    docLayout->addWidget(m_docBar);
    docLayout->addWidget(m_views, 1);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(u"Splitter"_s);
    m_splitter->addWidget(folderPanel);
    m_splitter->addWidget(docPanel);
    m_splitter->setStretchFactor(1, 1);
    // The saved width, or 160 by default, gives sizes {160, 640}; a saved 700 gives {700, 200},
    // since the document side never starts below 200.
    const int panel = int(ReadIntSetting(kSection, kPanelKey, 160));
    m_splitter->setSizes({panel, qMax(200, 800 - panel)});

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_statusCount = new QLabel(status);
    m_statusCount->setObjectName(u"StatusCount"_s);
    m_statusSize = new QLabel(status);
    m_statusSize->setObjectName(u"StatusSize"_s);
    for (QLabel* l : {m_statusCount, m_statusSize}) {
        l->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        status->addWidget(l, 1);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_splitter, 1);
    layout->addWidget(status);

    // Changing the folder refreshes the folder buttons and rereads the list through folderChanged.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this] { RunAbortable([this] { folderChanged(); }); });
    // Both a change of the current row and a change of the selection refresh the Lock/Unlock
    // buttons, since currentDocument depends on both.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { documentChanged(); });
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { documentChanged(); });
    // Clicking a header sorts by that column; see SortByColumn for the direction.
    connect(m_list->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { SortByColumn(column); });
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(m_list), static_cast<QAbstractItemView*>(m_iconList)}) {
        connect(view, &QAbstractItemView::doubleClicked, this, AbortableSlot([this] {
                    // A double click previews without the Preview command's checks.
                    if (pendingReason(WsCommand::DocPreview).isEmpty())
                        execute(WsCommand::DocPreview);
                }));
        // The menu is prepared again on every request, so its visible items match the selection at
        // that moment.
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
            prepareDocumentMenu()->popup(view->viewport()->mapToGlobal(pos));
        });
    }
    // The folder menu is likewise prepared on each request from the current folder.
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { prepareFolderMenu()->popup(m_tree->viewport()->mapToGlobal(pos)); });
}

// Returns the bilingual reason a command is disabled, or an empty string when the command is not
// in kPending.
QString TDocAdminForm::pendingReason(WsCommand command)
{
    for (const PendingCommand& p : kPending) {
        if (p.command == command)
            return BiStr(u"هذا الأمر غير متاح بعد: نافذة \"%1\" ليست جزءا من البرنامج بعد."_s,
                         u"Not available yet: the \"%1\" window is not part of this client yet."_s)
                .arg(BiStr(QString::fromUtf16(p.windowA), QString::fromUtf16(p.windowE)));
    }
    return {};
}

// Returns the command's toolbar action, or nullptr when the command has none.
QAction* TDocAdminForm::commandAction(WsCommand command) const
{
    const auto it = m_actions.find(command);
    return it == m_actions.end() ? nullptr : it->second;
}

// Linear search of the menu items by object name, e.g. "mAdddoc"; nullptr when no item has that
// name.
QAction* TDocAdminForm::menuItem(const QString& name) const
{
    for (const auto& [item, action] : m_menuItems) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

// Sets every command's text for the current language. A button's tooltip is its caption, followed
// by a newline and the reason when the command is pending; a menu item's tooltip is the reason
// alone.
void TDocAdminForm::applyLanguage()
{
    for (const CommandInfo& c : kCommands) {
        const QString caption = BiStr(QString::fromUtf16(c.captionA), QString::fromUtf16(c.captionE));
        const QString reason = pendingReason(c.command);
        QAction* button = m_actions.at(c.command);
        button->setText(caption);
        button->setToolTip(reason.isEmpty() ? caption : caption + u"\n"_s + reason);
        QAction* item = m_menuItems.at(c.item);
        item->setText(caption);
        item->setToolTip(reason);
    }
    m_viewStyleAction->setText(BiStr(u"طريقة العرض"_s, u"View style"_s));
    m_viewStyleAction->setToolTip(m_viewStyleAction->text());
    // The list's column captions follow the language too.
    ChangeListColumnCaption();
}

void TDocAdminForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (!m_built)
        return;
    // A layout direction change is taken as the language switch. Texts are set again and, once the
    // window is open, the list is rebuilt so the status texts and column captions follow.
    if (event->type() == QEvent::LayoutDirectionChange) {
        applyLanguage();
        if (m_opened)
            RunAbortable([this] { ScanDocs(); });
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_opened && !m_scanning &&
               m_busy == 0) {
        // Coming back to the window shows what others changed meanwhile; not while a command's
        // question or dialog hands the activation back and forth.
        RunAbortable([this] { ScanDocs(); });
    }
}

bool TDocAdminForm::open()
{
    // m_opened is set before the first folder is chosen, because folderChanged rescans only once
    // it is true.
    const bool opened = RunAbortable([this] {
        // Class fields from a previous folder are dropped before the tree is bound again.
        m_classFields.clear();
        m_folderSource->open();
        m_tree->setDataSource(m_folderSource);
        m_opened = true;
        QTreeWidgetItem* first = m_tree->topLevelItem(0);
        if (!first)
            return;
        if (m_tree->currentItem() != first)
            m_tree->setCurrentItem(first); // the list follows through folderChanged
        else
            folderChanged();
    });
    // The link is installed only after a successful open, so a window that failed to open never
    // receives "Go To".
    if (opened) {
        // The properties window's "Go To" lands here.
        DocWindowLinks& links = docWindowLinks();
        links.owner = this;
        // The callback holds a QPointer, so once this window is destroyed the call does nothing
        // instead of reaching a deleted object.
        links.goToDocument = [self = QPointer<TDocAdminForm>(this)](qint32 folderId, qint32 docId) {
            if (self)
                self->goToDocument(folderId, docId);
        };
    }
    return opened;
}

qint32 TDocAdminForm::userId() const
{
    return m_session.currentUser().User_id;
}

// The current folder's id as the tree reports it for its current item.
qint32 TDocAdminForm::currentFolderId() const
{
    return Tx11dbTreeView::nodeId(m_tree->currentItem());
}

bool TDocAdminForm::selectFolder(qint32 folderId)
{
    if (!m_tree->SelectItem(folderId))
        return false;
    m_tree->scrollToItem(m_tree->currentItem());
    return true;
}

std::optional<TDocAdminForm::FolderRow> TDocAdminForm::currentFolder() const
{
    const qint32 id = currentFolderId();
    // A current id of 0, or a closed Folders data set, gives no row.
    if (id == 0 || !m_folders->isOpen())
        return std::nullopt;
    const int idColumn = m_folders->columnIndex(u"Folder_id"_s);
    // Linear scan of the Folders rows for the current id; nullopt when the id is not among them.
    for (int r = 0; r < m_folders->recordCount(); ++r) {
        if (m_folders->value(r, idColumn).toInt() != id)
            continue;
        FolderRow row;
        row.id = id;
        row.parentId = m_folders->value(r, u"Parent_id"_s).toInt();
        row.caption = m_folders->value(r, u"Caption"_s).toString();
        row.docCount = m_folders->value(r, u"Doc_count"_s).toInt();
        row.locked = m_folders->value(r, u"Locked"_s).toInt();
        return row;
    }
    return std::nullopt;
}

// True as soon as any Folders row has folderId as its Parent_id.
bool TDocAdminForm::folderHasChildren(qint32 folderId) const
{
    const int parentColumn = m_folders->columnIndex(u"Parent_id"_s);
    for (int r = 0; r < m_folders->recordCount(); ++r) {
        if (m_folders->value(r, parentColumn).toInt() == folderId)
            return true;
    }
    return false;
}

// Model row numbers of the selected rows, sorted ascending whatever order they were selected in.
QList<int> TDocAdminForm::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : m_list->selectionModel()->selectedRows())
        rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Ids in row order, with the current document moved to the end. For example, rows 2, 5 and 7
// selected with row 5 current give the ids of rows 2, 7 and 5. selectDocuments makes the last
// found id current, so the same document stays current after a rescan.
QList<qint32> TDocAdminForm::selectedDocIds() const
{
    QList<qint32> ids;
    for (int r : selectedRows())
        ids.append(m_model->item(r)->docId);
    if (const DocListItem* doc = currentDocument(); doc && !ids.isEmpty()) {
        ids.removeAll(doc->docId);
        ids.append(doc->docId);
    }
    return ids;
}

int TDocAdminForm::selectedCount() const
{
    return int(m_list->selectionModel()->selectedRows().size());
}

// The current index counts only while its row is selected. Otherwise the selected row with the
// highest number stands in, and the result is null when nothing is selected.
const DocListItem* TDocAdminForm::currentDocument() const
{
    const QModelIndex current = m_list->selectionModel()->currentIndex();
    if (current.isValid() && m_list->selectionModel()->isRowSelected(current.row()))
        return m_model->item(current.row());
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? nullptr : m_model->item(rows.constLast());
}

// Ids not found in the model are skipped. The selection is replaced with whole rows across all
// columns, and the last found id becomes current without changing the selection. An empty or
// wholly unknown list therefore clears the selection.
void TDocAdminForm::selectDocuments(const QList<qint32>& docIds)
{
    QItemSelection selection;
    int last = -1;
    for (qint32 id : docIds) {
        const int row = m_model->rowOf(id);
        if (row < 0)
            continue;
        selection.select(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
        last = row;
    }
    QItemSelectionModel* model = m_list->selectionModel();
    model->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (last >= 0)
        model->setCurrentIndex(m_model->index(last, 0), QItemSelectionModel::NoUpdate);
}

// Shows the folder and selects the document in it. It returns false with a message when the folder
// is not in the tree, or when the reread list lacks the document. In the second case the previous
// folder and selection are put back first.
bool TDocAdminForm::goToDocument(qint32 folderId, qint32 docId)
{
    const BusyScope busy(m_busy);
    if (!m_tree->nodeOf(folderId)) {
        ShowError(BiStr(u"مجلد هذه الوثيقة لم يعد موجودا في فهرس المجلدات."_s,
                        u"The folder of this document is no longer in the folders tree."_s));
        return false;
    }
    const qint32 fromFolder = currentFolderId();
    const QList<qint32> fromDocs = selectedDocIds();
    // The list is read afresh either way: the document may have come or gone since it was read.
    if (folderId == fromFolder || !selectFolder(folderId))
        ScanDocs();
    else
        m_tree->scrollToItem(m_tree->currentItem());
    // By this point the list has been reread for the target folder, either by ScanDocs or by the
    // folder change.
    const int row = m_model->rowOf(docId);
    if (row < 0) {
        if (currentFolderId() != fromFolder)
            selectFolder(fromFolder);
        selectDocuments(fromDocs);
        ShowError(BiStr(u"هذه الوثيقة لم تعد فى هذا المجلد أو لم يعد لك حق رؤيتها."_s,
                        u"This document is no longer in its folder, or you may no longer see it."_s));
        return false;
    }
    selectDocuments({docId});
    const QModelIndex index = m_model->index(row, 0);
    m_list->scrollTo(index);
    m_iconList->scrollTo(index);
    // Lists and selection are settled before the window is brought forward and the visible view
    // gets focus.
    bringForward();
    m_views->currentWidget()->setFocus();
    return true;
}

// Activates the nearest enclosing MDI subwindow, if there is one. It then restores a minimized top
// window, or shows it, and raises and activates it.
void TDocAdminForm::bringForward()
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            if (QMdiArea* area = sub->mdiArea())
                area->setActiveSubWindow(sub);
            break;
        }
    }
    QWidget* top = window();
    if (top->isMinimized())
        top->showNormal();
    else
        top->show();
    top->raise();
    top->activateWindow();
}

// Snapshot handed to CheckCommand: the user's rights, the folder facts and the selection. The
// folder fields keep their defaults when there is no current folder, and the document fields keep
// theirs when there is no current document.
WsState TDocAdminForm::commandState() const
{
    WsState s;
    s.folderPerm = m_session.currentUser().secFolder;
    s.docPerm = m_session.currentUser().secDoc;
    s.folderCount = m_folders->recordCount();
    const auto folder = currentFolder();
    s.hasFolder = folder.has_value();
    if (folder) {
        s.parentId = folder->parentId;
        s.folderLocked = folder->locked;
        s.folderDocCount = folder->docCount;
        s.folderHasChildren = folderHasChildren(folder->id);
    }
    s.documentRows = m_model->rowCount();
    s.selected = selectedCount();
    if (const DocListItem* doc = currentDocument()) {
        s.statusId = doc->statusId;
        s.docLocked = doc->locked;
    }
    return s;
}

// Exactly one of Lock and Unlock is visible, and no current folder counts as unlocked.
void TDocAdminForm::updateFolderButtons()
{
    const auto folder = currentFolder();
    const bool locked = folder && folder->locked != 0;
    m_actions.at(WsCommand::FolderLock)->setVisible(!locked);
    m_actions.at(WsCommand::FolderUnlock)->setVisible(locked);
    // The root can be neither deleted nor moved.
    const bool below = folder && folder->parentId != 0;
    for (WsCommand c : {WsCommand::FolderDelete, WsCommand::FolderMove}) {
        m_actions.at(c)->setEnabled(below);
        m_menuItems.at(infoOf(c).item)->setEnabled(below);
    }
}

// Rescans only after open() and only while m_scanning is false; ScanDocs and reloadFolders set
// m_scanning so that their own tree changes do not start a nested scan.
void TDocAdminForm::folderChanged()
{
    updateFolderButtons();
    if (m_opened && !m_scanning)
        ScanDocs();
}

// Shows Lock or Unlock for the current document; no current document counts as unlocked.
void TDocAdminForm::documentChanged()
{
    const DocListItem* doc = currentDocument();
    const bool locked = doc && doc->locked != 0;
    m_actions.at(WsCommand::DocLock)->setVisible(!locked);
    m_actions.at(WsCommand::DocUnlock)->setVisible(locked);
}

// Points m_docs at a data set for the current folder and opens it. DocList1 is used when the
// folder has chosen custom columns and the server could add them to the view; otherwise DocList is
// used, with the folder filter as its provider parameter. The caption shows the folder's full path
// joined by " :: ".
void TDocAdminForm::ResetDocDB()
{
    const auto folder = currentFolder();
    if (!folder)
        return;
    updateFolderButtons();
    TdocAdminClient& admin = m_session.admin();
    const QString path = admin.FolderFullPath(folder->id, u" :: "_s);
    m_docTitle->setCaptionA(path);
    m_docTitle->setCaptionE(path);

    // A folder the user may not view shows no documents.
    const QString filter = m_session.security().UserCanViewFolder(userId(), folder->id, 0)
                               ? QString::number(folder->id)
                               : u"-1"_s;
    // For folder 12 the filter gives "(Doc_Store.Folder_id =12)"; for a folder the user may not
    // view, it gives "(Doc_Store.Folder_id =-1)".
    const QString where = u"(Doc_Store.Folder_id ="_s + filter + u')';
    const QString custom = CustomColumnsOf(folder->id, folder->parentId);
    m_classFields.clear();
    m_docs = m_docList.get();
    if (!custom.isEmpty()) {
        QString names;
        if (admin.AddCalssFieldsToDocListView(custom, where, names)) {
            // The class-field column names from the server become the extra columns that ScanDocs
            // adds.
            m_classFields = ClassFieldColumnNames(names);
            m_docs = m_docList1.get();
        } else {
            // A chosen field that no longer exists: say so and show the list without extra columns.
            showServerError(true);
        }
    }
    // On the DocList1 path the where clause already went to AddCalssFieldsToDocListView, so only
    // DocList needs SetProviderParams.
    if (m_docs == m_docList.get() && !admin.SetProviderParams(u"DocList"_s, where)) {
        showServerError(true);
        m_docs->close();
        return;
    }
    // When opening fails, m_docs still points at the closed data set; ScanDocs checks isOpen and
    // then shows an empty list.
    if (!m_docs->open())
        ShowError(m_docs->errorText());
}

// Renames columns 0 to 4 to messages 11 to 15 in the current language and keeps every caption
// after them. A model with fewer than FixedColumns captions gets a fresh list in which only the
// Doc_Id caption is set.
void TDocAdminForm::ChangeListColumnCaption()
{
    QStringList captions = m_model->captions();
    if (captions.size() < DocListModel::FixedColumns) {
        captions = QStringList(DocListModel::FixedColumns);
        captions[DocListModel::ColDocId] = u"Doc_Id"_s;
    }
    for (int c = 0; c < 5; ++c)
        captions[c] = m_fx->GetBiMsg(11 + c);
    m_model->setCaptions(captions);
}

// Rebuilds the whole model from m_docs. The captions are the five system ones, then the hidden
// Doc_Id, then one per class field that is not already among them. The selection is restored
// afterwards.
void TDocAdminForm::ScanDocs()
{
    m_scanning = true;
    // The guard resets m_scanning on every way out, including an exception thrown from a server
    // call.
    struct Done
    {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_scanning};

    const auto folder = currentFolder();
    const QList<qint32> keep = selectedDocIds(); // the current one last, so it stays current
    std::vector<DocListItem> items;
    QStringList captions{m_fx->GetBiMsg(11), m_fx->GetBiMsg(12), m_fx->GetBiMsg(13),
                         m_fx->GetBiMsg(14), m_fx->GetBiMsg(15), u"Doc_Id"_s};
    QStringList shownFields; // the class-field columns that got a column
    // Without a current folder the list ends up empty with only the six fixed captions.
    if (folder) {
        ResetDocDB();
        for (const QString& name : m_classFields) {
            // A class field named like a caption already present gets no column; in English, for
            // example, a field called "Size" would be dropped.
            if (!captions.contains(name)) {
                captions.append(name);
                shownFields.append(name);
            }
        }
    }
    // No folder, or a data set that did not open, leaves items empty.
    const ClientDataSet* rows = folder && m_docs && m_docs->isOpen() ? m_docs : nullptr;
    if (rows) {
        const int cId = rows->columnIndex(u"Doc_id"_s);
        const int cName = rows->columnIndex(u"Doc_name"_s);
        const int cType = rows->columnIndex(u"Doc_type"_s);
        const int cSize = rows->columnIndex(u"Doc_size"_s);
        const int cVer = rows->columnIndex(u"Doc_ver"_s);
        const int cStatus = rows->columnIndex(u"Status_id"_s);
        const int cLocked = rows->columnIndex(u"Locked"_s);
        const int cUser = rows->columnIndex(u"User_name"_s);
        const int cLockUser = rows->columnIndex(u"lockUserName"_s);
        const int cFolder = rows->columnIndex(u"Folder_id"_s);
        const int cPath = rows->columnIndex(u"Doc_path"_s);
        std::vector<int> cFields;
        for (const QString& name : shownFields)
            cFields.push_back(rows->columnIndex(name));
        const QString archived = m_fx->GetBiMsg(WsMsgArchived);
        const QString checkedOut = m_fx->GetBiMsg(WsMsgCheckedOut);
        const QString lockedText = m_fx->GetBiMsg(WsMsgLocked);
        items.reserve(size_t(rows->recordCount()));
        for (int r = 0; r < rows->recordCount(); ++r) {
            DocListItem it;
            it.docId = rows->value(r, cId).toInt();
            it.name = rows->value(r, cName).toString();
            it.docType = rows->value(r, cType).toInt();
            it.statusId = rows->value(r, cStatus).toInt();
            it.locked = rows->value(r, cLocked).toInt();
            it.folderId = rows->value(r, cFolder).toInt();
            it.path = rows->value(r, cPath).toString();
            it.texts.reserve(captions.size());
            // Texts follow the column order: name, size, version, status, user, Doc_Id, then the
            // class fields.
            it.texts << it.name << isolated(FileSizeToString(rows->value(r, cSize).toDouble()))
                     << rows->value(r, cVer).toString();
            // A locked document shows the locked word and the lock holder in the status and user
            // columns. Otherwise status 0 shows archived and status 1 checked-out, any other
            // status an empty text, followed by the document's user.
            if (it.locked != 0)
                it.texts << lockedText << rows->value(r, cLockUser).toString();
            else
                it.texts << (it.statusId == 0 ? archived : (it.statusId == 1 ? checkedOut : QString()))
                         << rows->value(r, cUser).toString();
            it.texts << QString::number(it.docId);
            for (int c : cFields)
                it.texts << rows->value(r, c).toString();
            items.push_back(std::move(it));
        }
    }
    // Captions are set before the items, so the column count is known when the rows arrive.
    m_model->setCaptions(captions);
    m_model->setItems(std::move(items));

    // The system columns of the folder: the name always, the others as chosen.
    QHeaderView* header = m_list->header();
    header->setStretchLastSection(false);
    const QStringList system = folder ? SystemColumnsOf(folder->id, folder->parentId) : QStringList();
    const struct
    {
        int column;
        const char16_t* key;
        int width;
    } optional[] = {{DocListModel::ColSize, u"Doc_size", 100},
                    {DocListModel::ColVersion, u"Doc_ver", 60},
                    {DocListModel::ColStatus, u"Status_id", 100},
                    {DocListModel::ColUser, u"User_id", 200}};
    // The name column is always shown with a width of 200.
    m_list->setColumnWidth(DocListModel::ColName, 200);
    for (const auto& o : optional) {
        // Keys are matched against the folder's chosen system columns; for example, a choice of
        // only "Doc_ver" shows the name and the version, at width 60, and hides size, status and
        // user.
        const bool shown = system.contains(QString::fromUtf16(o.key));
        m_list->setColumnHidden(o.column, !shown);
        if (shown)
            m_list->setColumnWidth(o.column, o.width);
    }
    // Doc_Id is always hidden; it only carries the id as text.
    m_list->setColumnHidden(DocListModel::ColDocId, true);
    for (int c = DocListModel::FixedColumns; c < int(captions.size()); ++c) {
        m_list->setColumnHidden(c, false);
        // Class-field columns get 10 pixels per caption character, with a minimum of 50: "Amount"
        // (6 characters) gives 60, "No" gives 50.
        m_list->setColumnWidth(c, qMax(50, int(captions[c].size()) * 10));
    }

    m_statusCount->setText(m_fx->GetBiMsg(WsMsgTotalDocuments) + u' ' + QString::number(m_model->rowCount()));
    // The total size comes from the server for this folder and user, not from the listed rows.
    const QString total = folder ? m_session.admin().FolderTotalDocSize(folder->id, userId()) : QString();
    m_statusSize->setText(m_fx->GetBiMsg(WsMsgTotalSize) + u' ' + isolated(total));
    // Selection is restored by id, so rows that moved or vanished in the new list are handled;
    // documentChanged then sets Lock/Unlock for the new current row.
    if (!keep.isEmpty())
        selectDocuments(keep);
    documentChanged();
}

// Calls RaiseError with the select-document message when no row is selected. Otherwise it pairs id
// and name in row order for JoinSelectedDocs; the callers below split its ids field on '|'.
SelectedDocs TDocAdminForm::GetSelectedDocs() const
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        RaiseError(m_fx->GetBiMsg(WsMsgSelectDocument));
    std::vector<std::pair<qint32, QString>> docs;
    for (int r : rows)
        docs.emplace_back(m_model->item(r)->docId, m_model->item(r)->name);
    return JoinSelectedDocs(docs);
}

// Clicking the column already sorted flips the direction, while a new column keeps the direction
// last used. For example, after two clicks on Name (descending), a click on Size sorts by size
// descending.
void TDocAdminForm::SortByColumn(int column)
{
    if (column == m_sortColumn)
        m_sortAscending = !m_sortAscending;
    else
        m_sortColumn = column;
    m_model->sortByColumn(column, m_sortAscending);
    m_list->header()->setSortIndicatorShown(true);
    m_list->header()->setSortIndicator(column, m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Cycles Report, then SmallIcons, then List, then LargeIcons, then back to Report. Only LargeIcons
// uses 48-pixel icons; every other style uses 24.
void TDocAdminForm::cycleViewStyle()
{
    switch (m_viewStyle) {
    case ViewStyle::Report:
        m_viewStyle = ViewStyle::SmallIcons;
        break;
    case ViewStyle::SmallIcons:
        m_viewStyle = ViewStyle::List;
        break;
    case ViewStyle::List:
        m_viewStyle = ViewStyle::LargeIcons;
        break;
    case ViewStyle::LargeIcons:
        m_viewStyle = ViewStyle::Report;
        break;
    }
    const int iconSize = m_viewStyle == ViewStyle::LargeIcons ? 48 : 24;
    m_model->setIconSize(iconSize);
    m_iconList->setIconSize(QSize(iconSize, iconSize));
    switch (m_viewStyle) {
    case ViewStyle::Report:
        // Report shows the tree view and leaves the icon view's settings as they were.
        m_views->setCurrentWidget(m_list);
        return;
    case ViewStyle::SmallIcons:
        m_iconList->setViewMode(QListView::ListMode);
        m_iconList->setFlow(QListView::LeftToRight);
        m_iconList->setWrapping(true);
        m_iconList->setWordWrap(false);
        // A fixed 180 by 30 grid lines up the small icons in rows that wrap.
        m_iconList->setGridSize(QSize(180, 30));
        break;
    case ViewStyle::List:
        m_iconList->setViewMode(QListView::ListMode);
        m_iconList->setFlow(QListView::TopToBottom);
        m_iconList->setWrapping(true);
        m_iconList->setWordWrap(false);
        m_iconList->setGridSize(QSize());
        break;
    case ViewStyle::LargeIcons:
        // Rows across the window, as the icon mode's own layout: the list style before it left the
        // flow top to bottom, which the icon mode keeps once it was set. Long names wrap.
        m_iconList->setViewMode(QListView::IconMode);
        m_iconList->setFlow(QListView::LeftToRight);
        m_iconList->setWrapping(true);
        m_iconList->setWordWrap(true);
        m_iconList->setGridSize(QSize(110, 90));
        break;
    }
    // Every icon style shows only the name column, with items that cannot be moved.
    m_iconList->setMovement(QListView::Static);
    m_iconList->setModelColumn(DocListModel::ColName);
    m_views->setCurrentWidget(m_iconList);
}

// Shows the document menu items that DocumentMenuItems chooses for the selection count and the
// current document's status and lock; with no current document both count as 0.
QMenu* TDocAdminForm::prepareDocumentMenu()
{
    const DocListItem* doc = currentDocument();
    const std::vector<WsMenuItem> shown =
        DocumentMenuItems(selectedCount(), doc ? doc->statusId : 0, doc ? doc->locked : 0);
    for (WsMenuItem item : kDocumentMenu)
        m_menuItems.at(item)->setVisible(std::find(shown.begin(), shown.end(), item) != shown.end());
    return m_docMenu;
}

// The folder menu's items depend on whether there is a folder, whether it is the root (parentId
// 0), and its lock.
QMenu* TDocAdminForm::prepareFolderMenu()
{
    const auto folder = currentFolder();
    const std::vector<WsMenuItem> shown =
        FolderMenuItems(folder.has_value(), folder && folder->parentId == 0, folder ? folder->locked : 0);
    for (WsMenuItem item : kFolderMenu)
        m_menuItems.at(item)->setVisible(std::find(shown.begin(), shown.end(), item) != shown.end());
    return m_folderMenu;
}

// Checks that the command is not pending and counts it busy for its whole run. It then applies
// CheckCommand's verdict: Ignore stops silently, Refused shows the message, Go continues to the
// add check and the confirmation before execute.
void TDocAdminForm::run(WsCommand command)
{
    if (!pendingReason(command).isEmpty())
        return;
    const BusyScope busy(m_busy);
    const WsVerdict verdict = CheckCommand(command, commandState());
    switch (verdict.kind) {
    case WsVerdict::Kind::Ignore:
        return;
    case WsVerdict::Kind::Refused:
        // After a folder-not-empty refusal, focus goes back to the tree.
        if (verdict.message == WsMsgFolderNotEmpty)
            m_tree->setFocus();
        if (verdict.show == WsShow::Raise)
            RaiseError(m_fx->GetBiMsg(verdict.message));
        ShowError(m_fx->GetBiMsg(verdict.message));
        return;
    case WsVerdict::Kind::Go:
        break;
    }
    // Adding to a folder the user may not view asks first, because ResetDocDB then filters on -1
    // and the new document will not show in the list.
    if (command == WsCommand::DocAdd || command == WsCommand::DocScan ||
        command == WsCommand::DocAddMultiple) {
        if (!m_session.security().UserCanViewFolder(userId(), currentFolderId(), 0) &&
            !Sure(m_fx->GetBiMsg(WsMsgAddToHiddenFolder)))
            return;
    }
    if (verdict.confirm != 0) {
        QString question = m_fx->GetBiMsg(verdict.confirm);
        // The delete question names the folder on its own line; the verdict allowed the command,
        // so a current folder exists here.
        if (command == WsCommand::FolderDelete)
            question += u"\r\n"_s + currentFolder()->caption + u"\r\n"_s;
        if (!Sure(question))
            return;
    }
    execute(command);
}

// Dispatches without any checks of its own; run() and the double-click preview call it. Most cases
// use the current folder or current document as they stand, so the caller must have checked that
// they exist.
void TDocAdminForm::execute(WsCommand command)
{
    switch (command) {
    case WsCommand::FolderAdd:
        addFolder();
        break;
    case WsCommand::FolderDelete:
        deleteFolder();
        break;
    case WsCommand::FolderEdit:
        editFolder();
        break;
    case WsCommand::FolderMove:
        moveFolder();
        break;
    case WsCommand::FolderLock:
        lockFolder(true);
        break;
    case WsCommand::FolderUnlock:
        lockFolder(false);
        break;
    case WsCommand::CustomizeColumns:
        customizeColumns();
        break;
    case WsCommand::DocUndoCheckOut:
        undoCheckOut();
        break;
    case WsCommand::DocDelete:
        deleteDocuments();
        break;
    case WsCommand::DocMove:
        moveDocuments();
        break;
    case WsCommand::DocLock:
        lockDocument(true);
        break;
    case WsCommand::DocUnlock:
        lockDocument(false);
        break;
    case WsCommand::DocAdd:
        // The list is reread only when a document was added.
        if (DocAddOne(m_session, this, currentFolderId()))
            ScanDocs();
        break;
    case WsCommand::DocScan:
        scanDocuments();
        break;
    case WsCommand::DocAddMultiple:
        if (DocAddMultiple(m_session, this, currentFolderId()))
            ScanDocs();
        break;
    case WsCommand::DocCheckOut:
        checkOut();
        break;
    case WsCommand::DocCheckIn: {
        // This case dereferences the current document without a check; path plus name gives the
        // file's full path.
        const DocListItem* doc = currentDocument();
        if (DocumentCheckIn(m_session, this, doc->docId, currentFolderId(), doc->path + doc->name))
            ScanDocs();
        break;
    }
    case WsCommand::DocHistory:
        ShowDocHistory(m_session, this, currentDocument()->docId);
        break;
    case WsCommand::DocPreview:
        // Preview checks for a current document, because the double click reaches here without
        // run()'s checks.
        if (const DocListItem* doc = currentDocument())
            PreviewDoc(m_session, this, doc->folderId, doc->docId, doc->name);
        break;
    case WsCommand::DocProperties: {
        const DocListItem* doc = currentDocument();
        ShowDocProperities(m_session, doc->docId, currentFolderId(), doc->path, doc->name, this);
        break;
    }
    case WsCommand::FolderProperties:
        ShowFolderProperities(m_session, currentFolderId(), currentFolder()->caption, this);
        break;
    case WsCommand::DocSearch:
        SearchDoc(m_session, this);
        break;
    default:
        // The commands of kPending: their dialogs come with later parts of the client.
        break;
    }
}

// Each scanned file goes through its own DocAddOne dialog, and the list is reread after every file
// that was added.
void TDocAdminForm::scanDocuments()
{
    QStringList files;
    if (!ImageScan(files, this))
        return;
    for (const QString& file : files) {
        if (DocAddOne(m_session, this, currentFolderId(), file))
            ScanDocs();
    }
}

void TDocAdminForm::checkOut()
{
    // GetSelectedDocs comes first, so an empty selection stops before any dialog. One document is
    // copied out from its own folder; several go through the multi-document copy with the current
    // folder.
    const SelectedDocs selected = GetSelectedDocs();
    bool done = false;
    if (selectedCount() == 1) {
        const DocListItem* doc = currentDocument();
        done = DocCopyOut(m_session, this, doc->folderId, doc->docId, doc->name, doc->path);
    } else {
        done = DocCopyOutForMultiDocs(m_session, this, currentFolderId(), selected.ids, selected.idNames,
                                      QString(), selected.names);
    }
    if (done)
        ScanDocs();
}

// Shows the admin's last error text, either as an error or as a plain message.
void TDocAdminForm::showServerError(bool asError)
{
    const QString text = m_session.admin().ErrorMessage();
    if (asError)
        ShowError(text);
    else
        ShowMsg(text);
}

// Reopens the Folders data set and tries to make select current, falling back to the first
// top-level folder. The inner block lets the guard reset m_scanning before folderChanged runs, so
// the list is reread exactly once, by folderChanged.
void TDocAdminForm::reloadFolders(qint32 select)
{
    {
        m_scanning = true;
        struct Done
        {
            bool& flag;
            ~Done() { flag = false; }
        } done{m_scanning};
        m_folderSource->close();
        m_folderSource->open();
        if (!selectFolder(select) && m_tree->topLevelItemCount() > 0)
            m_tree->setCurrentItem(m_tree->topLevelItem(0));
    }
    m_tree->setFocus();
    folderChanged();
}

// A new folder goes under the current one, which must exist. FolderAdd returns the new id, and a
// value below 1 means failure; on success the tree is reloaded with the new folder selected.
void TDocAdminForm::addFolder()
{
    const auto folder = currentFolder();
    QString name;
    QString users;
    if (!FolderEdit(m_session, this, 0, name, users, folder->id, QString()))
        return;
    const qint32 id = m_session.admin().FolderAdd(folder->id, name, users, userId());
    if (id < 1) {
        showServerError(false);
        return;
    }
    reloadFolders(id);
}

void TDocAdminForm::deleteFolder()
{
    const auto folder = currentFolder();
    if (!m_session.admin().FolderDelete(folder->id, userId())) {
        showServerError(false);
        return;
    }
    // After a deletion the parent of the deleted folder becomes current.
    reloadFolders(folder->parentId);
}

void TDocAdminForm::editFolder()
{
    const auto folder = currentFolder();
    QString name = folder->caption;
    QString users;
    if (!FolderEdit(m_session, this, folder->id, name, users, folder->parentId, folder->caption))
        return;
    if (!m_session.admin().FolderEdit(folder->id, name, users, userId())) {
        showServerError(false);
        return;
    }
    reloadFolders(folder->id);
}

void TDocAdminForm::moveFolder()
{
    const auto folder = currentFolder();
    const qint32 target = SelectFolder(m_session, this);
    // A target of 0 or less means no folder was chosen, and a folder moved onto itself is left
    // alone.
    if (target <= 0 || target == folder->id)
        return;
    if (!m_session.admin().FolderMove(folder->id, target, folder->parentId, userId())) {
        showServerError(false);
        return;
    }
    reloadFolders(folder->id);
}

void TDocAdminForm::lockFolder(bool lock)
{
    const auto folder = currentFolder();
    const bool done = lock ? m_session.admin().FolderLock(folder->id, userId())
                           : m_session.admin().FolderUnlock(folder->id, userId());
    if (!done) {
        showServerError(false);
        return;
    }
    // Reloading refreshes the folder's Locked value, which updateFolderButtons reads for
    // Lock/Unlock.
    reloadFolders(folder->id);
}

void TDocAdminForm::customizeColumns()
{
    const auto folder = currentFolder();
    // Without a current folder the dialog gets ids of 0; the list is reread only when a choice was
    // saved.
    if (EditCustomizeColumns(m_session, this, folder ? folder->id : 0, folder ? folder->parentId : 0))
        ScanDocs();
}

void TDocAdminForm::undoCheckOut()
{
    const qint32 folder = currentFolderId();
    // Each id is handled in turn and the list reread after each one. The first failure stops the
    // loop with the server's message, and the ids already handled stay handled.
    const QStringList ids = GetSelectedDocs().ids.split(u'|');
    for (const QString& id : ids) {
        if (!m_session.admin().DocUndoCheckout(folder, id.toInt(), userId())) {
            showServerError(false);
            return;
        }
        ScanDocs();
    }
}

void TDocAdminForm::deleteDocuments()
{
    const qint32 folder = currentFolderId();
    const QStringList ids = GetSelectedDocs().ids.split(u'|');
    for (const QString& id : ids) {
        if (!m_session.admin().DocDelete(id.toInt(), folder, userId())) {
            showServerError(false);
            return;
        }
        ScanDocs();
    }
}

void TDocAdminForm::moveDocuments()
{
    const qint32 target = SelectFolder(m_session, this);
    const DocListItem* doc = currentDocument();
    if (target <= 0 || !doc)
        return;
    // Every selected id is moved from the current document's folder, and nothing happens when the
    // target is that same folder.
    const qint32 from = doc->folderId;
    if (target == from)
        return;
    const QStringList ids = GetSelectedDocs().ids.split(u'|');
    for (const QString& id : ids) {
        if (!m_session.admin().DocMove(id.toInt(), from, target, userId())) {
            showServerError(true);
            return;
        }
        ScanDocs();
    }
}

void TDocAdminForm::lockDocument(bool lock)
{
    const DocListItem* doc = currentDocument();
    // docId is copied first because ScanDocs rebuilds the model's items, after which doc must not
    // be used.
    const qint32 docId = doc->docId;
    const bool done = lock ? m_session.admin().DocLock(currentFolderId(), docId, userId())
                           : m_session.admin().DocUnLock(currentFolderId(), docId, userId());
    if (!done) {
        showServerError(true);
        return;
    }
    ScanDocs();
    // Reselecting keeps the document current, so documentChanged shows the opposite lock button.
    selectDocuments({docId});
}

void TDocAdminForm::dropDocumentsOn(qint32 targetFolder)
{
    const BusyScope busy(m_busy);
    // The right to move documents is tested before the verdict, and the verdict is taken while the
    // source folder is still current.
    if (!m_session.currentUser().secDoc.CanMove)
        RaiseError(m_fx->GetBiMsg(WsMsgNoPermission));
    const WsVerdict verdict = CheckCommand(WsCommand::DocMove, commandState());
    if (verdict.kind == WsVerdict::Kind::Ignore)
        return;
    if (verdict.kind == WsVerdict::Kind::Refused) {
        if (verdict.show == WsShow::Raise)
            RaiseError(m_fx->GetBiMsg(verdict.message));
        ShowError(m_fx->GetBiMsg(verdict.message));
        return;
    }
    if (!Sure(m_fx->GetBiMsg(WsMsgMoveDocument)))
        return;
    // Every dragged document moves, each from the folder its row names.
    std::vector<std::pair<qint32, qint32>> moving;
    // The dragged rows are read before selectFolder, because once the target is the current folder
    // the list shows its documents instead.
    for (int r : selectedRows())
        moving.emplace_back(m_model->item(r)->docId, m_model->item(r)->folderId);
    if (!selectFolder(targetFolder))
        return;
    // A target folder whose Locked value is 1 takes no documents.
    if (currentFolder()->locked == 1) {
        ShowError(m_fx->GetBiMsg(WsMsgFolderLocked));
        return;
    }
    for (const auto& [docId, from] : moving) {
        // Documents already in the target are skipped; each move rereads the list, and the first
        // failure stops the rest.
        if (from == targetFolder)
            continue;
        if (!m_session.admin().DocMove(docId, from, targetFolder, userId())) {
            showServerError(false);
            return;
        }
        ScanDocs();
    }
}

void TDocAdminForm::dropFolderOn(qint32 draggedFolder, qint32 targetFolder)
{
    const BusyScope busy(m_busy);
    // A tree with one folder has nothing to move onto. The dragged folder is selected first so its
    // row can be read through currentFolder.
    if (m_folders->recordCount() <= 1 || !selectFolder(draggedFolder))
        return;
    const auto dragged = currentFolder();
    // The root (parentId 0) cannot be dragged, and a locked folder on either end is refused.
    if (dragged->parentId == 0)
        return;
    if (dragged->locked == 1) {
        ShowError(m_fx->GetBiMsg(WsMsgFolderLocked));
        return;
    }
    if (!selectFolder(targetFolder))
        return;
    if (currentFolder()->locked == 1) {
        ShowError(m_fx->GetBiMsg(WsMsgFolderLocked));
        return;
    }
    // The target was selected above; dropping a folder on itself does nothing after that.
    if (targetFolder == dragged->id)
        return;
    if (!m_session.currentUser().secFolder.CanMove)
        RaiseError(m_fx->GetBiMsg(WsMsgNoPermission));
    if (!m_tree->currentItem())
        RaiseError(m_fx->GetBiMsg(WsMsgSelectFolder));
    if (!Sure(m_fx->GetBiMsg(WsMsgMoveFolder)))
        return;
    if (!m_session.admin().FolderMove(dragged->id, targetFolder, dragged->parentId, userId())) {
        showServerError(false);
        return;
    }
    // The moved folder is made current again once the tree has been reloaded.
    reloadFolders(dragged->id);
}

void TDocAdminForm::dropFiles(const QStringList& paths)
{
    const BusyScope busy(m_busy);
    const auto folder = currentFolder();
    if (!folder)
        return;
    if (folder->locked == 1) {
        ShowError(m_fx->GetBiMsg(WsMsgFolderLocked));
        return;
    }
    // CollectDroppedFiles turns the dropped paths into files; they are passed to the add-several
    // dialog joined by '|' together with their count.
    const QStringList files = CollectDroppedFiles(paths);
    if (files.isEmpty())
        return;
    // Dropped files are added through the add-several dialog.
    if (DocAddMultiple(m_session, this, folder->id, files.join(u'|'), int(files.size())))
        ScanDocs();
}

// The data carries only the folder id. QDrag::exec blocks until the drop ends, and a drop on the
// tree arrives in eventFilter's Drop case.
void TDocAdminForm::startFolderDrag(qint32 folderId)
{
    auto* mime = new QMimeData;
    mime->setData(kFolderMime, QByteArray::number(folderId));
    auto* drag = new QDrag(m_tree);
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

bool TDocAdminForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only the tree viewport's events are handled here; everything else goes to the base class.
    if (watched != m_tree->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // A folder is dragged only while Ctrl is held.
        auto* press = static_cast<QMouseEvent*>(event);
        // Every press clears the pending drag, so a press without Ctrl, or with another button,
        // cannot start one.
        m_treePressFolder = 0;
        if (press->button() == Qt::LeftButton && (press->modifiers() & Qt::ControlModifier)) {
            m_treePress = press->position().toPoint();
            m_treePressFolder = Tx11dbTreeView::nodeId(m_tree->itemAt(m_treePress));
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        // The drag starts once Ctrl and the left button are still held and the mouse has moved at
        // least the start distance in Manhattan length; with a distance of 10, 6 across and 5 down
        // (11) starts it.
        if (m_treePressFolder > 0 && (move->buttons() & Qt::LeftButton) &&
            (move->modifiers() & Qt::ControlModifier) &&
            (move->position().toPoint() - m_treePress).manhattanLength() >=
                QApplication::startDragDistance()) {
            const qint32 folder = m_treePressFolder;
            // Clearing first means one press starts at most one drag; returning true keeps the
            // tree from treating the move as its own.
            m_treePressFolder = 0;
            startFolderDrag(folder);
            return true;
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const QMimeData* mime = drag->mimeData();
        // Accepted only over a tree item, and only for dragged documents or a folder. The event is
        // always consumed, so the tree's own drag handling never sees it.
        if ((mime->hasFormat(DocListModel::documentsMimeType()) || mime->hasFormat(kFolderMime)) &&
            m_tree->itemAt(drag->position().toPoint())) {
            drag->acceptProposedAction();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const qint32 target = Tx11dbTreeView::nodeId(m_tree->itemAt(drop->position().toPoint()));
        const QMimeData* mime = drop->mimeData();
        // A drop is acted on only over a folder with id above 0; the move itself runs after the
        // drop has been accepted.
        if (target > 0 && mime->hasFormat(DocListModel::documentsMimeType())) {
            drop->acceptProposedAction();
            RunAbortable([this, target] { dropDocumentsOn(target); });
        } else if (target > 0 && mime->hasFormat(kFolderMime)) {
            drop->acceptProposedAction();
            const qint32 dragged = mime->data(kFolderMime).toInt();
            RunAbortable([this, dragged, target] { dropFolderOn(dragged, target); });
        }
        // A drop that is neither documents nor a folder is still consumed and does nothing.
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Drags over the rest of the window are accepted only when they carry URLs, i.e. files from
// outside; the tree viewport's drags were already handled in eventFilter.
void TDocAdminForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TDocAdminForm::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TDocAdminForm::dropEvent(QDropEvent* event)
{
    QStringList paths;
    // Only local files count; a drop with none is left unaccepted.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    RunAbortable([this, paths] { dropFiles(paths); });
}

// Returns a window that has been opened, or deletes it and returns nullptr when open() fails.
TDocAdminForm* OpenDocAdminForm(ClientSession& session, QWidget* parent)
{
    auto* form = new TDocAdminForm(session, parent);
    if (!form->open()) {
        delete form;
        return nullptr;
    }
    return form;
}
