/*
 * Decides whether workspace commands may run in the current folder and document state, and which
 * menu items fit a selection. It also orders list texts for sorting and reads and saves the
 * columns each folder shows. CheckCommand finds the command's rule, tests its permission, then
 * runs its checks in the order listed; the first check that fails gives the verdict. A command
 * that passes every check gets Go with the rule's confirm value. Column settings are looked up by
 * folder, then by parent, then by a general key.
 */
#include "DocWorkspaceRules.h"

#include "FileSize.h"
#include "Settings.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <initializer_list>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// One step of a command's checks.
enum class Check
{
    FolderLocked,       // Locked = 1: message 18 shown
    NeedsSelection,     // nothing selected: message 6 raised
    DocLocked,          // the current row locked: message 19 shown
    NeedsTreeSelection, // no node: message 17 raised
    FolderEmpty,        // documents in it: message 1 raised
    NoChildren,         // sub-folders: message 2 raised
    NotRoot,            // the root: ignored
    SecondFolder,       // a single folder: ignored
    AtMostOne,          // several selected: ignored
    StatusNotAbove0,    // checked out: ignored
    StatusNot0,         // archived: ignored
    StatusNot1,         // checked out: ignored
    DocUnlocked,        // locked: ignored
    DocLockedNot0,      // not locked: ignored
    FolderNotLocked1,   // Locked = 1: ignored (locking a locked folder)
    FolderLockedNot0,   // Locked = 0: ignored (unlocking an open folder)
};

using Permission = bool (*)(const WsState&);

// One entry of kRules. confirm is carried into the Go verdict's last field, and it is 0 for rules
// that give none.
struct CommandRule
{
    WsCommand command;
    Permission permission; // nullptr: none needed
    std::initializer_list<Check> checks;
    int confirm;
};

// Unlocking a folder asks for the lock right only of a folder that is locked.
bool unlockFolderPermission(const WsState& s)
{
    // An open folder passes without CanLock; FolderLockedNot0 then ignores the command in place of
    // refusing it for lack of permission.
    return s.folderLocked == 0 || s.folderPerm.CanLock;
}

// Each entry runs its checks in the order listed: deleting the root meets NotRoot and is ignored
// before FolderEmpty could refuse it. A command missing from the table is ignored.
const CommandRule kRules[] = {
    {WsCommand::FolderAdd, [](const WsState& s) { return s.folderPerm.CanAdd; }, {Check::FolderLocked}, 0},
    {WsCommand::FolderDelete,
     [](const WsState& s) { return s.folderPerm.CanDel; },
     {Check::NotRoot, Check::FolderEmpty, Check::NoChildren, Check::FolderLocked},
     WsMsgDeleteFolder},
    {WsCommand::FolderEdit, [](const WsState& s) { return s.folderPerm.CanAdd; }, {Check::FolderLocked}, 0},
    {WsCommand::FolderMove,
     [](const WsState& s) { return s.folderPerm.CanMove; },
     {Check::SecondFolder, Check::NeedsTreeSelection, Check::NotRoot, Check::FolderLocked},
     WsMsgMoveFolder},
    {WsCommand::FolderLock,
     [](const WsState& s) { return s.folderPerm.CanLock; },
     {Check::FolderNotLocked1},
     0},
    {WsCommand::FolderUnlock, unlockFolderPermission, {Check::FolderLockedNot0}, 0},
    {WsCommand::FolderProperties,
     [](const WsState& s) { return s.folderPerm.CanAssign; },
     {Check::SecondFolder, Check::NeedsTreeSelection, Check::FolderLocked},
     0},
    {WsCommand::CustomizeColumns, nullptr, {}, 0},
    {WsCommand::DocAdd, [](const WsState& s) { return s.docPerm.CanAdd; }, {Check::FolderLocked}, 0},
    {WsCommand::DocScan, [](const WsState& s) { return s.docPerm.CanAdd; }, {Check::FolderLocked}, 0},
    {WsCommand::DocAddMultiple, [](const WsState& s) { return s.docPerm.CanAdd; }, {Check::FolderLocked}, 0},
    {WsCommand::DocCheckOut,
     [](const WsState& s) { return s.docPerm.CanCheck; },
     {Check::FolderLocked, Check::NeedsSelection, Check::StatusNotAbove0, Check::DocLocked},
     0},
    {WsCommand::DocCheckIn,
     [](const WsState& s) { return s.docPerm.CanCheck; },
     {Check::FolderLocked, Check::NeedsSelection, Check::AtMostOne, Check::StatusNot0, Check::DocLocked},
     0},
    {WsCommand::DocUndoCheckOut,
     [](const WsState& s) { return s.docPerm.CanUndo; },
     {Check::FolderLocked, Check::NeedsSelection, Check::StatusNot0, Check::DocLocked},
     WsMsgUndoCheckOut},
    {WsCommand::DocDelete,
     [](const WsState& s) { return s.docPerm.CanDel; },
     {Check::FolderLocked, Check::NeedsSelection, Check::StatusNotAbove0, Check::DocLocked},
     WsMsgDeleteDocument},
    {WsCommand::DocHistory,
     nullptr,
     {Check::FolderLocked, Check::NeedsSelection, Check::AtMostOne, Check::DocLocked},
     0},
    {WsCommand::DocProperties,
     [](const WsState& s) { return s.docPerm.CanEdit; },
     {Check::FolderLocked, Check::NeedsSelection, Check::AtMostOne, Check::DocLocked},
     0},
    {WsCommand::DocMove,
     [](const WsState& s) { return s.docPerm.CanMove; },
     {Check::FolderLocked, Check::NeedsSelection, Check::SecondFolder, Check::DocLocked},
     WsMsgMoveDocument},
    {WsCommand::DocSearch, nullptr, {}, 0},
    {WsCommand::DocPreview,
     [](const WsState& s) { return s.docPerm.CanCheck; },
     {Check::NeedsSelection, Check::AtMostOne, Check::StatusNotAbove0, Check::DocLocked},
     0},
    {WsCommand::DocLock,
     [](const WsState& s) { return s.docPerm.CanLock; },
     {Check::FolderLocked, Check::NeedsSelection, Check::AtMostOne, Check::StatusNot1, Check::DocUnlocked},
     0},
    {WsCommand::DocUnlock,
     [](const WsState& s) { return s.docPerm.CanLock; },
     {Check::FolderLocked, Check::NeedsSelection, Check::AtMostOne, Check::StatusNot1, Check::DocLockedNot0},
     0},
};

WsVerdict refused(int message, WsShow show)
{
    // The last field, the confirmation, is 0: a refused command asks nothing.
    return {WsVerdict::Kind::Refused, message, show, 0};
}

// The verdict of one check, or nothing when it passes.
std::optional<WsVerdict> apply(Check check, const WsState& s)
{
    // A verdict with no message: the command simply does nothing.
    const WsVerdict ignore{WsVerdict::Kind::Ignore, 0, WsShow::Raise, 0};
    switch (check) {
    case Check::FolderLocked:
        if (s.folderLocked == 1)
            return refused(WsMsgFolderLocked, WsShow::Error);
        break;
    case Check::NeedsSelection:
        if (s.selected <= 0)
            return refused(WsMsgSelectDocument, WsShow::Raise);
        break;
    case Check::DocLocked:
        if (s.docLocked != 0)
            return refused(WsMsgDocumentLocked, WsShow::Error);
        break;
    case Check::NeedsTreeSelection:
        if (!s.hasFolder)
            return refused(WsMsgSelectFolder, WsShow::Raise);
        break;
    case Check::FolderEmpty:
        // Refuses when either the server's count or the rows already in the list show a document.
        if (s.folderDocCount > 0 || s.documentRows > 0)
            return refused(WsMsgFolderNotEmpty, WsShow::Raise);
        break;
    case Check::NoChildren:
        if (s.folderHasChildren)
            return refused(WsMsgFolderHasChildren, WsShow::Raise);
        break;
    case Check::NotRoot:
        // No folder selected counts like the root, and parentId 0 marks the root.
        if (!s.hasFolder || s.parentId == 0)
            return ignore;
        break;
    case Check::SecondFolder:
        if (s.folderCount <= 1)
            return ignore;
        break;
    case Check::AtMostOne:
        if (s.selected > 1)
            return ignore;
        break;
    case Check::StatusNotAbove0:
        if (s.statusId > 0)
            return ignore;
        break;
    case Check::StatusNot0:
        if (s.statusId == 0)
            return ignore;
        break;
    case Check::StatusNot1:
        if (s.statusId == 1)
            return ignore;
        break;
    case Check::DocUnlocked:
        if (s.docLocked != 0)
            return ignore;
        break;
    case Check::DocLockedNot0:
        if (s.docLocked == 0)
            return ignore;
        break;
    case Check::FolderNotLocked1:
        if (s.folderLocked == 1)
            return ignore;
        break;
    case Check::FolderLockedNot0:
        if (s.folderLocked == 0)
            return ignore;
        break;
    }
    return std::nullopt;
}

bool endsWithSizeUnit(const QString& text)
{
    // Only KB, MB and GB count; a plain byte number goes to the integer comparison.
    return text.endsWith(u"KB"_s) || text.endsWith(u"MB"_s) || text.endsWith(u"GB"_s);
}

// A list text without the directional marks that keep it readable in a right-to-left list.
QString withoutMarks(QString text)
{
    static const QString marks = u"\u2066\u2067\u2068\u2069\u200e\u200f"_s;
    text.removeIf([](QChar c) { return marks.contains(c); });
    return text.trimmed();
}

// A size text as the list shows it, read back in kilobytes. The list groups digits ("1,024 KB");
// that may not turn a size into 0.
double sizeOf(QString text)
{
    const QLocale locale;
    // The locale's separator and ',' are both removed, so "1,024 KB" reads as 1024 in any locale.
    text.remove(locale.groupSeparator());
    text.remove(u',');
    text = text.trimmed();
    if (text.endsWith(u"GB"_s)) {
        bool ok = false;
        const double gb = text.chopped(2).trimmed().toDouble(&ok);
        // 2 GB gives 2 × 1024 × 1024 = 2097152 KB; other units go to StringToFileSize.
        return ok ? gb * 1024.0 * 1024.0 : 0;
    }
    return StringToFileSize(text);
}

const QString kShownColumns = u"Shown Columns"_s;

} // namespace

WsVerdict CheckCommand(WsCommand command, const WsState& state)
{
    for (const CommandRule& rule : kRules) {
        if (rule.command != command)
            continue;
        // Permission comes before every check, so a user without the right is refused even in a
        // locked folder.
        if (rule.permission && !rule.permission(state))
            return refused(WsMsgNoPermission, WsShow::Raise);
        for (Check check : rule.checks) {
            if (const auto verdict = apply(check, state))
                return *verdict;
        }
        return {WsVerdict::Kind::Go, 0, WsShow::Raise, rule.confirm};
    }
    // A command with no rule is ignored without a message.
    return {WsVerdict::Kind::Ignore, 0, WsShow::Raise, 0};
}

std::vector<WsMenuItem> DocumentMenuItems(int selected, int statusId, int locked)
{
    using M = WsMenuItem;
    // No selection offers only adding and searching. Several selected get the batch items whatever
    // their status or lock.
    if (selected <= 0)
        return {M::AddDocument, M::AddMultipleDocuments, M::ScanDocument, M::SearchDocument};
    if (selected > 1)
        return {M::DocumentProperties, M::CheckOut,       M::CheckIn,
                M::UndoCheckOut,       M::DeleteDocument, M::MoveDocument};
    std::vector<M> items{M::DocumentProperties, M::DocumentHistory, M::DocumentPreview, M::DeleteDocument,
                         M::MoveDocument};
    // With one selected, status 0 adds CheckOut and status 1 adds CheckIn and UndoCheckOut; any
    // other status adds neither. Lock works the same way with 0 and 1.
    if (statusId == 0)
        items.push_back(M::CheckOut);
    if (statusId == 1) {
        items.push_back(M::CheckIn);
        items.push_back(M::UndoCheckOut);
    }
    if (locked == 0)
        items.push_back(M::LockDocument);
    if (locked == 1)
        items.push_back(M::UnlockDocument);
    return items;
}

std::vector<WsMenuItem> FolderMenuItems(bool hasFolder, bool root, int locked)
{
    using M = WsMenuItem;
    std::vector<M> items;
    // The root offers only Add and Edit, and no folder offers nothing of its own; every case ends
    // with CustomizeColumns and FolderProperties.
    if (hasFolder && root) {
        items = {M::AddFolder, M::EditFolder};
    } else if (hasFolder) {
        items = {M::AddFolder, M::DeleteFolder, M::MoveFolder, M::EditFolder};
        if (locked == 0)
            items.push_back(M::LockFolder);
        if (locked == 1)
            items.push_back(M::UnlockFolder);
    }
    items.push_back(M::CustomizeColumns);
    items.push_back(M::FolderProperties);
    return items;
}

QString ShortDateFormat()
{
    // Taken from the default locale each time it is called; callers can fetch it once and pass it
    // to every comparison of a sort.
    return QLocale().dateFormat(QLocale::ShortFormat);
}

int CompareListTexts(const QString& shownA, const QString& shownB, const QString& shortDateFormat)
{
    // Dates are tried first, then sizes, then whole numbers, then text without regard to case.
    // Once either side ends in a size unit, both sides are read as sizes, even a side that is no
    // size.
    const QString a = withoutMarks(shownA);
    const QString b = withoutMarks(shownB);
    const QDate da = QDate::fromString(a.trimmed(), shortDateFormat);
    const QDate db = QDate::fromString(b.trimmed(), shortDateFormat);
    if (da.isValid() && db.isValid())
        return da < db ? -1 : (db < da ? 1 : 0);
    if (endsWithSizeUnit(a.trimmed()) || endsWithSizeUnit(b.trimmed())) {
        const double x = sizeOf(a);
        const double y = sizeOf(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    bool okA = false;
    bool okB = false;
    const qlonglong x = a.trimmed().toLongLong(&okA);
    const qlonglong y = b.trimmed().toLongLong(&okB);
    if (okA && okB)
        return x < y ? -1 : (y < x ? 1 : 0);
    return a.compare(b, Qt::CaseInsensitive);
}

QString LookUpShownColumns(const QString& key, qint32 folderId, qint32 parentId, const QString& fallback)
{
    // For folder 12 under parent 5 the keys are SystemColumns12, then SystemColumns5, then
    // SystemColumns with the fallback. An empty stored value counts as unset and passes to the
    // next key.
    QString value = ReadSetting(kShownColumns, key + QString::number(folderId), QString());
    if (value.isEmpty())
        value = ReadSetting(kShownColumns, key + QString::number(parentId), QString());
    if (value.isEmpty())
        value = ReadSetting(kShownColumns, key, fallback);
    return value;
}

QStringList SystemColumnsOf(qint32 folderId, qint32 parentId)
{
    QStringList keys = LookUpShownColumns(u"SystemColumns"_s, folderId, parentId, u"Doc_name"_s)
                           .split(u'|', Qt::SkipEmptyParts);
    // Doc_name is always listed; when it is missing it is added last.
    if (!keys.contains(u"Doc_name"_s))
        keys.append(u"Doc_name"_s);
    return keys;
}

QString CustomColumnsOf(qint32 folderId, qint32 parentId)
{
    const QString value = LookUpShownColumns(u"CustomColumns"_s, folderId, parentId, QString());
    // "-1" is what SaveShownColumns stores for a folder with no custom columns, because an empty
    // value would fall through to the parent's columns; here it becomes empty again.
    return value.trimmed() == u"-1"_s ? QString() : value;
}

const QStringList& SystemColumnKeys()
{
    static const QStringList keys{u"User_id"_s, u"Status_id"_s, u"Doc_ver"_s, u"Doc_size"_s, u"Doc_name"_s};
    return keys;
}

void SaveShownColumns(qint32 folderId, const QStringList& systemKeys, const QStringList& customFieldIds)
{
    QStringList system;
    // Keys are saved in SystemColumnKeys order, whatever order they are given in. Doc_name is
    // always kept and unknown keys are dropped.
    for (const QString& key : SystemColumnKeys()) {
        if (key == u"Doc_name"_s || systemKeys.contains(key))
            system.append(key);
    }
    QString custom = customFieldIds.join(u'|');
    // A folderId of 0 writes the general keys, and an empty custom list stays empty there.
    if (folderId != 0) {
        if (custom.isEmpty())
            custom = u"-1"_s;
        SaveSetting(kShownColumns, u"SystemColumns"_s + QString::number(folderId), system.join(u'|'));
        SaveSetting(kShownColumns, u"CustomColumns"_s + QString::number(folderId), custom);
    } else {
        SaveSetting(kShownColumns, u"SystemColumns"_s, system.join(u'|'));
        SaveSetting(kShownColumns, u"CustomColumns"_s, custom);
    }
}

SelectedDocs JoinSelectedDocs(const std::vector<std::pair<qint32, QString>>& docs)
{
    QStringList ids;
    QStringList idNames;
    QStringList names;
    // {(3,"a"),(7,"b")} gives "3|7", "3:a|7:b" and "a | b"; no documents give three empty texts.
    for (const auto& [id, name] : docs) {
        ids.append(QString::number(id));
        idNames.append(QString::number(id) + u':' + name);
        names.append(name);
    }
    return {ids.join(u'|'), idNames.join(u'|'), names.join(u" | "_s)};
}

QStringList CollectDroppedFiles(const QStringList& paths)
{
    QStringList files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // A folder adds only its own files, by absolute path, hidden ones included and sorted by
        // name; sub-folders are not entered. A path that is neither a file nor a folder is
        // dropped.
        if (info.isDir()) {
            const QFileInfoList inside =
                QDir(path).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
            for (const QFileInfo& f : inside)
                files.append(f.absoluteFilePath());
        } else if (info.isFile()) {
            files.append(path);
        }
    }
    return files;
}

QStringList ClassFieldColumnNames(const QString& fieldsNames)
{
    QString names = fieldsNames;
    // "[Amount]|[Date]" gives Amount and Date; empty parts are skipped.
    names.remove(u'[').remove(u']');
    return names.split(u'|', Qt::SkipEmptyParts);
}
