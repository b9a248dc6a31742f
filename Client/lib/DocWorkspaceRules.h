#pragma once

#include "SecUserInfo.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The rules of the document workspace that need no window: which command may run in which state,
// which context-menu entries show, how list texts compare when a column is sorted, where a folder's
// column settings are found, and what a drop from the desktop adds. The window asks these and acts.

// The workspace's numbered messages that the rules give back.
enum WorkspaceMsg
{
    WsMsgFolderNotEmpty = 1,
    WsMsgFolderHasChildren = 2,
    WsMsgDeleteFolder = 3,
    WsMsgArchived = 4,
    WsMsgCheckedOut = 5,
    WsMsgSelectDocument = 6,
    WsMsgDeleteDocument = 7,
    WsMsgMoveDocument = 8,
    WsMsgUndoCheckOut = 9,
    WsMsgNoPermission = 10,
    WsMsgMoveFolder = 16,
    WsMsgSelectFolder = 17,
    WsMsgFolderLocked = 18,
    WsMsgDocumentLocked = 19,
    WsMsgTotalDocuments = 20,
    WsMsgTotalSize = 21,
    WsMsgLocked = 22,
    WsMsgAddToHiddenFolder = 23,
};

// Every command of the workspace's toolbars and menus.
enum class WsCommand
{
    FolderAdd,
    FolderDelete,
    FolderEdit,
    FolderMove,
    FolderLock,
    FolderUnlock,
    FolderProperties,
    CustomizeColumns,
    DocAdd,
    DocScan,
    DocAddMultiple,
    DocCheckOut,
    DocCheckIn,
    DocUndoCheckOut,
    DocDelete,
    DocHistory,
    DocProperties,
    DocMove,
    DocSearch,
    DocPreview,
    DocLock,
    DocUnlock,
};

// What the workspace looks at before a command: the user's flags, the current folder row, the
// selection and the current document row.
struct WsState
{
    TzSecFolderPreviliges folderPerm;
    TzSecDocPreviliges docPerm;
    int folderCount = 0;    // folder rows of the archive
    bool hasFolder = false; // a tree node is selected
    qint32 parentId = 0;    // of the current folder; 0 for the root
    int folderLocked = 0;   // the current folder's Locked
    int folderDocCount = 0; // the current folder's Doc_count
    int documentRows = 0;   // document rows shown for it
    bool folderHasChildren = false;
    int selected = 0;  // selected list items
    int statusId = 0;  // the current document row's Status_id
    int docLocked = 0; // the current document row's Locked
};

// How a refusal is shown: RaiseError (abandons the action) or ShowError.
enum class WsShow
{
    Raise,
    Error,
};

struct WsVerdict
{
    enum class Kind
    {
        Go,      // run the command (after asking `confirm`, when not 0)
        Ignore,  // the state does not fit the command: nothing happens, nothing is shown
        Refused, // `message` is shown as `show` says
    };
    Kind kind = Kind::Go;
    int message = 0;
    WsShow show = WsShow::Raise;
    int confirm = 0; // the question asked with Sure before acting, 0 for none
};

// The checks of a command, in their order, for the state given.
WsVerdict CheckCommand(WsCommand command, const WsState& state);

// Entries of the two context menus.
enum class WsMenuItem
{
    AddDocument,
    AddMultipleDocuments,
    ScanDocument,
    SearchDocument,
    DocumentProperties,
    DocumentHistory,
    DocumentPreview,
    DeleteDocument,
    MoveDocument,
    CheckOut,
    CheckIn,
    UndoCheckOut,
    LockDocument,
    UnlockDocument,
    AddFolder,
    DeleteFolder,
    MoveFolder,
    EditFolder,
    LockFolder,
    UnlockFolder,
    CustomizeColumns,
    FolderProperties,
};

// The document menu's visible entries for the number of selected items and the current row.
std::vector<WsMenuItem> DocumentMenuItems(int selected, int statusId, int locked);
// The folder menu's visible entries: hasFolder when a node is selected, root when it is the root.
std::vector<WsMenuItem> FolderMenuItems(bool hasFolder, bool root, int locked);

// How two texts of a list column compare when it is sorted: dates in the short date format given
// (a QDate format), then sizes ending in "KB", "MB" or "GB", then integers, then text without
// regard to case. Negative, zero or positive.
int CompareListTexts(const QString& a, const QString& b, const QString& shortDateFormat);
// The short date format in force, as a QDate format.
QString ShortDateFormat();

// The settings of the shown columns, section "Shown Columns": the list of key "SystemColumns" or
// "CustomColumns" for a folder, looked up under the folder's id, then its parent's, then the
// general key. A value found empty moves on; `fallback` is the general key's default.
QString LookUpShownColumns(const QString& key, qint32 folderId, qint32 parentId, const QString& fallback);
// The system column keys shown for a folder ("Doc_name" at least).
QStringList SystemColumnsOf(qint32 folderId, qint32 parentId);
// The custom field ids of a folder's extra columns, "|"-joined; empty for none. "-1", wherever it is
// found, means none and ends the look-up.
QString CustomColumnsOf(qint32 folderId, qint32 parentId);
// Saves a folder's choice (folder 0: the general keys). The system keys are stored in the order
// "User_id", "Status_id", "Doc_ver", "Doc_size", "Doc_name"; a folder with no custom field checked
// stores "-1", the general key stays empty.
void SaveShownColumns(qint32 folderId, const QStringList& systemKeys, const QStringList& customFieldIds);
// The system keys in the order they are stored.
const QStringList& SystemColumnKeys();

// The three texts of a selection: ids joined by "|", pairs "id:name" joined by "|", and names
// joined by " | ".
struct SelectedDocs
{
    QString ids;
    QString idNames;
    QString names;
};
SelectedDocs JoinSelectedDocs(const std::vector<std::pair<qint32, QString>>& docs);

// The files a drop from the desktop adds: an existing file as it is, a folder's files directly
// inside it (no sub-folders, not searched further), in name order; anything else is skipped.
QStringList CollectDroppedFiles(const QStringList& paths);

// A column-name list from the server ("[Name]|[Other]") as the list shows it: brackets removed.
QStringList ClassFieldColumnNames(const QString& fieldsNames);
