#pragma once

#include "DocListModel.h"
#include "DocWorkspaceRules.h"

#include <QWidget>

#include <map>
#include <memory>
#include <optional>

class ClientDataSet;
class ClientSession;
class QAction;
class QLabel;
class QListView;
class QMenu;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QTreeView;
class Tx11Form;
class Tx11Label;
class Tx11dbTreeView;
class TxDataSource;

// The document workspace: the tree of every folder on one side, the documents of the selected folder
// on the other, the two toolbars and context menus of the commands, dragging documents and folders
// onto folders, and files dropped from the desktop. Every command checks the user's rights and the
// state of the folder and the selected document (CheckCommand) before it opens a dialog or calls the
// server, and re-reads what changed afterwards; a refusal of the server shows its text and leaves
// the lists as they were.
class TDocAdminForm final : public QWidget
{
    Q_OBJECT

public:
    // How the document list is shown; the view-style button cycles through them in this order.
    enum class ViewStyle
    {
        Report,
        SmallIcons,
        List,
        LargeIcons,
    };

    explicit TDocAdminForm(ClientSession& session, QWidget* parent = nullptr);
    ~TDocAdminForm() override;

    // Opens the folder rows and selects the first folder. False when the folders cannot be read
    // (the reason has been shown); the window is then not to be shown.
    bool open();

    // Re-reads the document rows of the current folder.
    void ResetDocDB();
    // Rebuilds the list, its columns and the status bar from freshly read document rows.
    void ScanDocs();
    // Sets the captions of the fixed columns in the language in force.
    void ChangeListColumnCaption();
    // The texts of the selected documents; raises message 6 when none is selected.
    SelectedDocs GetSelectedDocs() const;
    // Sorts the list by a column: a second click on the same column flips the direction.
    void SortByColumn(int column);
    void cycleViewStyle();

    // Runs a command of the toolbars or menus, with its checks.
    void run(WsCommand command);
    // The action of a command (the toolbar button's and the menu item's share the state).
    QAction* commandAction(WsCommand command) const;
    // Why a command is not available yet; empty when it is.
    static QString pendingReason(WsCommand command);

    // The context menus with the visibility of their entries computed for the present state.
    QMenu* prepareDocumentMenu();
    QMenu* prepareFolderMenu();
    // The menu entry of an item, by its object name ("mAdddoc", "mDeleteFolder" …).
    QAction* menuItem(const QString& name) const;

    // Drops: documents of the list onto a folder, a folder onto another, files from the desktop.
    void dropDocumentsOn(qint32 targetFolder);
    void dropFolderOn(qint32 draggedFolder, qint32 targetFolder);
    void dropFiles(const QStringList& paths);

    // Selects a folder of the tree by id; false when it has none.
    bool selectFolder(qint32 folderId);
    qint32 currentFolderId() const;
    // Selects the list items of these documents (the last one becomes the current one).
    void selectDocuments(const QList<qint32>& docIds);
    // Makes a folder current (expanded to and kept visible), selects one of its documents, scrolls
    // to it and brings the window to the front. When the tree no longer holds the folder, or the
    // folder's list (read afresh) no longer holds the document, says so and leaves the folder and
    // selection as they were; false then.
    bool goToDocument(qint32 folderId, qint32 docId);

    Tx11Form* Fx() const { return m_fx; }
    Tx11dbTreeView* tree() const { return m_tree; }
    QTreeView* list() const { return m_list; }
    QListView* iconList() const { return m_iconList; }
    DocListModel* listModel() const { return m_model; }
    Tx11Label* documentTitle() const { return m_docTitle; }
    QLabel* statusCount() const { return m_statusCount; }
    QLabel* statusSize() const { return m_statusSize; }
    QSplitter* splitter() const { return m_splitter; }
    ViewStyle viewStyle() const { return m_viewStyle; }
    int sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_sortAscending; }
    // The class-field columns of the list, as the server named them.
    const QStringList& classFieldColumns() const { return m_classFields; }

    // The state CheckCommand looks at.
    WsState commandState() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct FolderRow
    {
        qint32 id = 0;
        qint32 parentId = 0;
        QString caption;
        int docCount = 0;
        int locked = 0;
    };

    void buildActions();
    void buildLayout();
    QAction* addCommand(WsCommand command, const QString& buttonName, const QString& menuName,
                        const QString& captionA, const QString& captionE);
    void applyLanguage();
    void folderChanged();
    void documentChanged();
    void updateFolderButtons();
    std::optional<FolderRow> currentFolder() const;
    const DocListItem* currentDocument() const;
    int selectedCount() const;
    QList<int> selectedRows() const;
    // The ids of the selected documents, the current one last.
    QList<qint32> selectedDocIds() const;
    // Raises the window (and its sub-window in a work area) above the others and activates it.
    void bringForward();
    bool folderHasChildren(qint32 folderId) const;
    // Reads the folders again and selects the folder given (the first one when it is gone).
    void reloadFolders(qint32 select);
    // Shows the server's error text: with ShowMsg or, when asError, with ShowError.
    void showServerError(bool asError);
    qint32 userId() const;

    void execute(WsCommand command);
    void addFolder();
    void deleteFolder();
    void editFolder();
    void moveFolder();
    void lockFolder(bool lock);
    void customizeColumns();
    void scanDocuments();
    void checkOut();
    void undoCheckOut();
    void deleteDocuments();
    void moveDocuments();
    void lockDocument(bool lock);
    void startFolderDrag(qint32 folderId);

    ClientSession& m_session;
    Tx11Form* m_fx = nullptr;
    std::unique_ptr<ClientDataSet> m_folders;
    std::unique_ptr<ClientDataSet> m_docList;
    std::unique_ptr<ClientDataSet> m_docList1;
    ClientDataSet* m_docs = nullptr; // the one of the two read last
    TxDataSource* m_folderSource;
    Tx11dbTreeView* m_tree = nullptr;
    DocListModel* m_model;
    QTreeView* m_list = nullptr;
    QListView* m_iconList = nullptr;
    QStackedWidget* m_views = nullptr;
    QSplitter* m_splitter = nullptr;
    Tx11Label* m_folderTitle = nullptr;
    Tx11Label* m_docTitle = nullptr;
    QToolBar* m_folderBar = nullptr;
    QToolBar* m_docBar = nullptr;
    QLabel* m_statusCount = nullptr;
    QLabel* m_statusSize = nullptr;
    QMenu* m_docMenu = nullptr;
    QMenu* m_folderMenu = nullptr;
    QAction* m_viewStyleAction = nullptr;
    std::map<WsCommand, QAction*> m_actions;
    std::map<WsMenuItem, QAction*> m_menuItems;
    QStringList m_classFields;
    ViewStyle m_viewStyle = ViewStyle::Report;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
    bool m_built = false; // the constructor has made every control
    bool m_opened = false;
    bool m_scanning = false;
    int m_busy = 0; // a command, a drop or a dialog of one is running
    QPoint m_treePress;
    qint32 m_treePressFolder = 0;
};

// Opens the workspace; nullptr when its folders could not be read (the reason has been shown).
TDocAdminForm* OpenDocAdminForm(ClientSession& session, QWidget* parent = nullptr);
