/*
 * Tests the workspace's rules that need no window. These are the verdict CheckCommand gives each
 * command for a WsState, the items of the document and folder menus, and the comparison used to
 * sort list texts. They also cover the texts joined from selected documents, where shown columns
 * are read from and saved to in the settings, and the files a drop yields. Command cases start
 * from a state where everything is allowed and change only the fields each case is about, so the
 * verdict shows which check comes first.
 */
#include "DocWorkspaceRules.h"
#include "ProgramPaths.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A user with every folder and document right, in an open folder below the root of a two-folder
// archive, with one archived, unlocked document selected.
WsState allowed()
{
    WsState s;
    // All folder and document rights are granted, so a case removes only the right it tests.
    s.folderPerm = {true, true, true, true, true};
    s.docPerm = {true, true, true, true, true, true, true, true};
    // Two folders and a parent id of 1 keep the move and delete checks from stopping early; the
    // root cases set parentId to 0, and single-folder cases set folderCount to 1.
    s.folderCount = 2;
    s.hasFolder = true;
    s.parentId = 1;
    // One document is selected. statusId and the lock fields stay at their defaults, which the
    // cases treat as archived and unlocked.
    s.selected = 1;
    return s;
}

using K = WsVerdict::Kind;

// One command check. change edits the allowed state and may be null to keep it as is; show is
// compared only on refusal.
struct CommandCase
{
    const char* name;
    WsCommand command;
    std::function<void(WsState&)> change;
    K kind;
    int message; // shown on refusal, or asked before acting
    WsShow show;
};

// Lets GoogleTest print a case by its name when a check fails, instead of dumping the struct's
// bytes.
void PrintTo(const CommandCase& c, std::ostream* out)
{
    *out << c.name;
}

// Runs the single TEST_P once for each CommandCase listed below.
class CommandChecks : public ::testing::TestWithParam<CommandCase>
{
};

} // namespace

TEST_P(CommandChecks, GiveTheVerdictOfTheFirstFailingCheck)
{
    const CommandCase& c = GetParam();
    WsState state = allowed();
    if (c.change)
        c.change(state);
    const WsVerdict v = CheckCommand(c.command, state);
    EXPECT_EQ(v.kind, c.kind);
    // message holds the refusal message for Refused and the confirmation for Go, where a case with
    // 0 expects confirm to be 0. An Ignore verdict is checked by kind alone.
    if (c.kind == K::Refused) {
        EXPECT_EQ(v.message, c.message);
        EXPECT_EQ(v.show, c.show);
    } else if (c.kind == K::Go) {
        EXPECT_EQ(v.confirm, c.message);
    }
}

// Permission first, then the folder lock, the selection, the document lock and the state.
INSTANTIATE_TEST_SUITE_P(Workspace, CommandChecks,
                         ::testing::Values(CommandCase{"AddFolderNeedsFolderAdd", WsCommand::FolderAdd,
                                                       [](WsState& s) {
                                                           // Both the missing right and the folder lock apply;
                                                           // the right is checked first, so its message 10 wins
                                                           // over the lock's 18.
                                                           s.folderPerm.CanAdd = false;
                                                           s.folderLocked = 1;
                                                       },
                                                       K::Refused, 10, WsShow::Raise},
                                           CommandCase{"AddFolderInLockedFolder", WsCommand::FolderAdd,
                                                       [](WsState& s) { s.folderLocked = 1; }, K::Refused, 18,
                                                       WsShow::Error},
                                           CommandCase{"DeleteFolderAsks", WsCommand::FolderDelete, nullptr,
                                                       K::Go, 3, WsShow::Raise},
                                           CommandCase{"DeleteFolderWithDocumentCount",
                                                       WsCommand::FolderDelete,
                                                       [](WsState& s) {
                                                           // A document count and children both block the
                                                           // delete; the document count is checked first.
                                                           s.folderDocCount = 2;
                                                           s.folderHasChildren = true;
                                                       },
                                                       K::Refused, 1, WsShow::Raise},
                                           CommandCase{"DeleteFolderWithDocumentRows",
                                                       WsCommand::FolderDelete,
                                                       [](WsState& s) { s.documentRows = 1; }, K::Refused, 1,
                                                       WsShow::Raise},
                                           CommandCase{"DeleteFolderWithChildren", WsCommand::FolderDelete,
                                                       [](WsState& s) {
                                                           // For deleting, children are checked before the
                                                           // folder lock, so 2 wins over 18.
                                                           s.folderHasChildren = true;
                                                           s.folderLocked = 1;
                                                       },
                                                       K::Refused, 2, WsShow::Raise},
                                           CommandCase{"DeleteLockedFolder", WsCommand::FolderDelete,
                                                       [](WsState& s) { s.folderLocked = 1; }, K::Refused, 18,
                                                       WsShow::Error},
                                           CommandCase{"DeleteRootIgnored", WsCommand::FolderDelete,
                                                       [](WsState& s) { s.parentId = 0; }, K::Ignore, 0,
                                                       WsShow::Raise},
                                           CommandCase{"MoveFolderAsks", WsCommand::FolderMove, nullptr,
                                                       K::Go, 16, WsShow::Raise},
                                           CommandCase{"MoveFolderOfSingleFolderArchive",
                                                       WsCommand::FolderMove,
                                                       [](WsState& s) {
                                                           // With one folder in the archive the move is ignored
                                                           // even without a folder node, so the count check
                                                           // comes before the node check.
                                                           s.folderCount = 1;
                                                           s.hasFolder = false;
                                                       },
                                                       K::Ignore, 0, WsShow::Raise},
                                           CommandCase{"MoveFolderWithoutNode", WsCommand::FolderMove,
                                                       [](WsState& s) { s.hasFolder = false; }, K::Refused,
                                                       17, WsShow::Raise},
                                           CommandCase{"MoveRootIgnored", WsCommand::FolderMove,
                                                       [](WsState& s) { s.parentId = 0; }, K::Ignore, 0,
                                                       WsShow::Raise},
                                           CommandCase{"MoveFolderNeedsMove", WsCommand::FolderMove,
                                                       [](WsState& s) {
                                                           // The missing right is refused even in a one-folder
                                                           // archive, where the move would otherwise be
                                                           // ignored.
                                                           s.folderPerm.CanMove = false;
                                                           s.folderCount = 1;
                                                       },
                                                       K::Refused, 10, WsShow::Raise},
                                           CommandCase{"LockLockedFolderIgnored", WsCommand::FolderLock,
                                                       [](WsState& s) { s.folderLocked = 1; }, K::Ignore, 0,
                                                       WsShow::Raise},
                                           CommandCase{"UnlockOpenFolderIgnoredWithoutRight",
                                                       WsCommand::FolderUnlock,
                                                       [](WsState& s) { s.folderPerm.CanLock = false; },
                                                       K::Ignore, 0, WsShow::Raise},
                                           CommandCase{"UnlockLockedFolderNeedsLock", WsCommand::FolderUnlock,
                                                       [](WsState& s) {
                                                           // Unlocking needs the lock right only when the
                                                           // folder is locked; unlocking an open folder is
                                                           // ignored before the right is looked at.
                                                           s.folderPerm.CanLock = false;
                                                           s.folderLocked = 1;
                                                       },
                                                       K::Refused, 10, WsShow::Raise},
                                           CommandCase{"UnlockLockedFolder", WsCommand::FolderUnlock,
                                                       [](WsState& s) { s.folderLocked = 1; }, K::Go, 0,
                                                       WsShow::Raise},
                                           CommandCase{
                                               "FolderPropertiesNeedAssign", WsCommand::FolderProperties,
                                               [](WsState& s) { s.folderPerm.CanAssign = false; }, K::Refused,
                                               10, WsShow::Raise},
                                           CommandCase{
                                               "CustomizeAlways", WsCommand::CustomizeColumns,
                                               [](WsState& s) {
                                                   // Customizing columns goes ahead from an empty
                                                   // state, even in a locked folder.
                                                   s = WsState{};
                                                   s.folderLocked = 1;
                                               },
                                               K::Go, 0, WsShow::Raise},
                                           CommandCase{"AddDocumentNeedsDocAdd", WsCommand::DocAdd,
                                                       [](WsState& s) {
                                                           // Adding a document checks the document right, not
                                                           // the folder right, which stays granted here.
                                                           s.docPerm.CanAdd = false;
                                                           s.folderPerm.CanAdd = true;
                                                       },
                                                       K::Refused, 10, WsShow::Raise},
                                           CommandCase{"AddDocumentToLockedFolder", WsCommand::DocAddMultiple,
                                                       [](WsState& s) { s.folderLocked = 1; }, K::Refused, 18,
                                                       WsShow::Error},
                                           CommandCase{"CheckOutWithoutSelection", WsCommand::DocCheckOut,
                                                       [](WsState& s) {
                                                           // With nothing selected, the selection check refuses
                                                           // before the document lock is looked at.
                                                           s.selected = 0;
                                                           s.docLocked = 1;
                                                       },
                                                       K::Refused, 6, WsShow::Raise},
                                           CommandCase{
                                               "CheckOutLockedFolderBeforeSelection", WsCommand::DocCheckOut,
                                               [](WsState& s) {
                                                   // The folder lock comes before the selection, and
                                                   // its refusal uses WsShow::Error, as the folder and
                                                   // document lock refusals do throughout these cases.
                                                   s.selected = 0;
                                                   s.folderLocked = 1;
                                               },
                                               K::Refused, 18, WsShow::Error},
                                           CommandCase{"CheckOutCheckedOutIgnored", WsCommand::DocCheckOut,
                                                       [](WsState& s) {
                                                           // A checked-out document is ignored for check-out
                                                           // even when locked, so here the state check comes
                                                           // before the document lock.
                                                           s.statusId = 1;
                                                           s.docLocked = 1;
                                                       },
                                                       K::Ignore, 0, WsShow::Raise},
                                           CommandCase{"CheckOutLockedDocument", WsCommand::DocCheckOut,
                                                       [](WsState& s) { s.docLocked = 1; }, K::Refused, 19,
                                                       WsShow::Error},
                                           CommandCase{"CheckInArchivedIgnored", WsCommand::DocCheckIn,
                                                       nullptr, K::Ignore, 0, WsShow::Raise},
                                           CommandCase{"CheckInSeveralIgnored", WsCommand::DocCheckIn,
                                                       [](WsState& s) {
                                                           // With two documents selected, check-in is ignored
                                                           // even though the document is checked out.
                                                           s.statusId = 1;
                                                           s.selected = 2;
                                                       },
                                                       K::Ignore, 0, WsShow::Raise},
                                           CommandCase{"CheckInCheckedOut", WsCommand::DocCheckIn,
                                                       [](WsState& s) { s.statusId = 1; }, K::Go, 0,
                                                       WsShow::Raise},
                                           CommandCase{"UndoNeedsUndo", WsCommand::DocUndoCheckOut,
                                                       [](WsState& s) {
                                                           // Undo needs its own right; the statusId of 1 makes
                                                           // undo apply, so that only the right is missing.
                                                           s.docPerm.CanUndo = false;
                                                           s.statusId = 1;
                                                       },
                                                       K::Refused, 10, WsShow::Raise},
                                           CommandCase{"UndoAsks", WsCommand::DocUndoCheckOut,
                                                       [](WsState& s) {
                                                           // Undo goes ahead with three selected, asking
                                                           // question 9 first.
                                                           s.statusId = 1;
                                                           s.selected = 3;
                                                       },
                                                       K::Go, 9, WsShow::Raise},
                                           CommandCase{"DeleteDocumentAsks", WsCommand::DocDelete,
                                                       [](WsState& s) { s.selected = 4; }, K::Go, 7,
                                                       WsShow::Raise},
                                           CommandCase{"DeleteCheckedOutIgnored", WsCommand::DocDelete,
                                                       [](WsState& s) { s.statusId = 1; }, K::Ignore, 0,
                                                       WsShow::Raise},
                                           CommandCase{"HistoryNeedsNoRight", WsCommand::DocHistory,
                                                       [](WsState& s) { s.docPerm = {}; }, K::Go, 0,
                                                       WsShow::Raise},
                                           CommandCase{"HistoryOfLockedDocument", WsCommand::DocHistory,
                                                       [](WsState& s) { s.docLocked = 1; }, K::Refused, 19,
                                                       WsShow::Error},
                                           CommandCase{"PropertiesNeedEdit", WsCommand::DocProperties,
                                                       [](WsState& s) { s.docPerm.CanEdit = false; },
                                                       K::Refused, 10, WsShow::Raise},
                                           CommandCase{"MoveDocumentAsks", WsCommand::DocMove, nullptr, K::Go,
                                                       8, WsShow::Raise},
                                           CommandCase{"MoveDocumentSingleFolderIgnored", WsCommand::DocMove,
                                                       [](WsState& s) { s.folderCount = 1; }, K::Ignore, 0,
                                                       WsShow::Raise},
                                           CommandCase{"SearchAlways", WsCommand::DocSearch,
                                                       [](WsState& s) { s = WsState{}; }, K::Go, 0,
                                                       WsShow::Raise},
                                           CommandCase{"PreviewIgnoresFolderLock", WsCommand::DocPreview,
                                                       [](WsState& s) { s.folderLocked = 1; }, K::Go, 0,
                                                       WsShow::Raise},
                                           CommandCase{"PreviewCheckedOutIgnored", WsCommand::DocPreview,
                                                       [](WsState& s) { s.statusId = 1; }, K::Ignore, 0,
                                                       WsShow::Raise},
                                           CommandCase{"LockDocument", WsCommand::DocLock, nullptr, K::Go, 0,
                                                       WsShow::Raise},
                                           CommandCase{"LockLockedDocumentIgnored", WsCommand::DocLock,
                                                       [](WsState& s) { s.docLocked = 1; }, K::Ignore, 0,
                                                       WsShow::Raise},
                                           CommandCase{"UnlockOpenDocumentIgnored", WsCommand::DocUnlock,
                                                       nullptr, K::Ignore, 0, WsShow::Raise},
                                           CommandCase{"UnlockLockedDocument", WsCommand::DocUnlock,
                                                       [](WsState& s) { s.docLocked = 1; }, K::Go, 0,
                                                       WsShow::Raise},
                                           CommandCase{"UnlockNeedsLock", WsCommand::DocUnlock,
                                                       [](WsState& s) {
                                                           // Unlocking a locked document without the lock right
                                                           // is refused with 10, the same message every
                                                           // missing-right case here gives.
                                                           s.docLocked = 1;
                                                           s.docPerm.CanLock = false;
                                                       },
                                                       K::Refused, 10, WsShow::Raise}),
                         [](const ::testing::TestParamInfo<CommandCase>& info) {
                             // The case name becomes the test name, so each name must be unique
                             // and use only letters, digits and underscores, as GoogleTest
                             // requires.
                             return std::string(info.param.name);
                         });

TEST(WorkspaceMenus, DocumentMenuFollowsSelectionAndRow)
{
    using M = WsMenuItem;
    using Items = std::vector<M>;
    // With a first argument of 0, only the add, scan and search items show. With 1 the
    // single-document items show, and check-out and lock turn into check-in, undo and unlock when
    // the other two arguments are 1. With 3, a shorter list keeps every check item but drops
    // history, preview and lock.
    EXPECT_EQ(DocumentMenuItems(0, 0, 0),
              (Items{M::AddDocument, M::AddMultipleDocuments, M::ScanDocument, M::SearchDocument}));
    EXPECT_EQ(DocumentMenuItems(1, 0, 0),
              (Items{M::DocumentProperties, M::DocumentHistory, M::DocumentPreview, M::DeleteDocument,
                     M::MoveDocument, M::CheckOut, M::LockDocument}));
    EXPECT_EQ(DocumentMenuItems(1, 1, 1),
              (Items{M::DocumentProperties, M::DocumentHistory, M::DocumentPreview, M::DeleteDocument,
                     M::MoveDocument, M::CheckIn, M::UndoCheckOut, M::UnlockDocument}));
    EXPECT_EQ(DocumentMenuItems(3, 1, 1), (Items{M::DocumentProperties, M::CheckOut, M::CheckIn,
                                                 M::UndoCheckOut, M::DeleteDocument, M::MoveDocument}));
}

TEST(WorkspaceMenus, FolderMenuHidesDeleteAndMoveForTheRoot)
{
    using M = WsMenuItem;
    using Items = std::vector<M>;
    // A false first argument leaves only customize and properties. A true second argument, the
    // root per the test name, drops delete, move and lock. The third argument picks lock for 0 and
    // unlock for 1.
    EXPECT_EQ(FolderMenuItems(true, true, 0),
              (Items{M::AddFolder, M::EditFolder, M::CustomizeColumns, M::FolderProperties}));
    EXPECT_EQ(FolderMenuItems(true, false, 0),
              (Items{M::AddFolder, M::DeleteFolder, M::MoveFolder, M::EditFolder, M::LockFolder,
                     M::CustomizeColumns, M::FolderProperties}));
    EXPECT_EQ(FolderMenuItems(true, false, 1),
              (Items{M::AddFolder, M::DeleteFolder, M::MoveFolder, M::EditFolder, M::UnlockFolder,
                     M::CustomizeColumns, M::FolderProperties}));
    EXPECT_EQ(FolderMenuItems(false, false, 0), (Items{M::CustomizeColumns, M::FolderProperties}));
}

TEST(WorkspaceSorting, ComparesDatesSizesNumbersThenText)
{
    // Dates are read in this format, day first.
    const QString format = u"dd/MM/yyyy"_s;
    struct Case
    {
        const char* name;
        QString a;
        QString b;
        int sign;
    };
    // Sizes are compared by size, so 1,024 KB ranks above 999 KB and 900 KB below 2 MB. Integers
    // are compared by value, so 10 ranks above 9, though text order would give the opposite in
    // each case. Isolate marks around a size do not stop it being read as one. A size ranks above
    // plain text and a date below it, and text compares without regard to case.
    const Case cases[] = {
        {"dates by date, not text", u"02/01/2024"_s, u"01/02/2023"_s, 1},
        {"KB before larger MB", u"900 KB"_s, u"2 MB"_s, -1},
        {"grouped KB keeps its size", u"1,024 KB"_s, u"999 KB"_s, 1},
        {"isolated size text", u"\u20663 MB\u2069"_s, u"\u2066900 KB\u2069"_s, 1},
        {"GB above MB", u"1 GB"_s, u"1000 MB"_s, 1},
        {"size against plain text", u"5 KB"_s, u"abc"_s, 1},
        {"integers by value", u"10"_s, u"9"_s, 1},
        {"negative integers", u"-3"_s, u"2"_s, -1},
        {"text ignores case", u"alpha"_s, u"ALPHA"_s, 0},
        {"text in order", u"Beta"_s, u"alpha"_s, 1},
        {"one date is text", u"01/01/2024"_s, u"invoice"_s, -1},
    };
    for (const Case& c : cases) {
        const int r = CompareListTexts(c.a, c.b, format);
        // Only the sign counts: (r > 0) - (r < 0) maps any result to -1, 0 or 1. Each pair is also
        // compared reversed, which must flip the sign.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.name;
        const int back = CompareListTexts(c.b, c.a, format);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.name << " (reversed)";
    }
}

TEST(WorkspaceTexts, SelectedDocumentsAndClassFieldNames)
{
    // Ids join with |, each id and its name join with :, and names join with a spaced |; the quote
    // in a name is kept as is.
    const SelectedDocs docs = JoinSelectedDocs({{10, u"March"_s}, {11, u"O'Brien"_s}});
    EXPECT_EQ(docs.ids, u"10|11"_s);
    EXPECT_EQ(docs.idNames, u"10:March|11:O'Brien"_s);
    EXPECT_EQ(docs.names, u"March | O'Brien"_s);
    // Class field names lose their brackets and split at |.
    EXPECT_EQ(ClassFieldColumnNames(u"[Amount]|[Due date]"_s), (QStringList{u"Amount"_s, u"Due date"_s}));
}

namespace {

// A settings file of its own for each test.
class ShownColumns : public ::testing::Test
{
protected:
    // Each test reads and writes a settings file in its own temporary folder and puts the saved
    // paths back in TearDown, so keys set by one test never reach another.
    void SetUp() override
    {
        m_saved = CurrentProgramPaths();
        SetProgramPaths(ProgramPaths::inFolder(m_dir.path(), u"Client"_s));
    }
    void TearDown() override { SetProgramPaths(m_saved); }
    // Every shown-columns key lives in the Shown Columns group; a folder's keys add its id to the
    // key name, and the general ones carry none.
    static void set(const QString& key, const QString& value) { SaveSetting(u"Shown Columns"_s, key, value); }

    QTemporaryDir m_dir;
    ProgramPaths m_saved;
};

} // namespace

// Folder 7 lies in folder 5, which lies in the root.
TEST_F(ShownColumns, LookUpGoesFolderThenParentThenGeneral)
{
    // With nothing saved, the system columns are Doc_name alone and there are no custom columns.
    EXPECT_EQ(SystemColumnsOf(7, 5), QStringList{u"Doc_name"_s});
    EXPECT_EQ(CustomColumnsOf(7, 5), QString());

    set(u"SystemColumns"_s, u"Doc_size|Doc_name"_s);
    set(u"CustomColumns"_s, u"3"_s);
    // General keys apply when neither the folder nor its parent has its own.
    EXPECT_EQ(SystemColumnsOf(7, 5), (QStringList{u"Doc_size"_s, u"Doc_name"_s}));
    EXPECT_EQ(CustomColumnsOf(7, 5), u"3"_s);

    set(u"SystemColumns5"_s, u"User_id|Doc_name"_s);
    set(u"CustomColumns5"_s, u"4|6"_s);
    // The parent's keys, with suffix 5, take over from the general ones.
    EXPECT_EQ(SystemColumnsOf(7, 5), (QStringList{u"User_id"_s, u"Doc_name"_s}));
    EXPECT_EQ(CustomColumnsOf(7, 5), u"4|6"_s);

    set(u"SystemColumns7"_s, u"Doc_ver|Doc_name"_s);
    set(u"CustomColumns7"_s, u"-1"_s);
    // The folder's own keys win over the parent's and the general ones.
    EXPECT_EQ(SystemColumnsOf(7, 5), (QStringList{u"Doc_ver"_s, u"Doc_name"_s}));
    EXPECT_EQ(CustomColumnsOf(7, 5), QString()) << "-1 ends the look-up even though the parent has columns";
    set(u"CustomColumns5"_s, u"-1"_s);
    set(u"CustomColumns7"_s, QString());
    EXPECT_EQ(CustomColumnsOf(7, 5), QString()) << "the parent's -1 ends it too";
}

TEST_F(ShownColumns, SavingWritesFolderKeysOrGeneralKeys)
{
    // System columns come back as User_id|Doc_size|Doc_name, with Doc_name added at the end. Empty
    // custom columns are saved as -1, so the look-up stops at this folder.
    SaveShownColumns(7, {u"Doc_size"_s, u"User_id"_s}, {});
    EXPECT_EQ(ReadSetting(u"Shown Columns"_s, u"SystemColumns7"_s, QString()),
              u"User_id|Doc_size|Doc_name"_s);
    EXPECT_EQ(ReadSetting(u"Shown Columns"_s, u"CustomColumns7"_s, QString()), u"-1"_s);

    // Custom columns keep the order given; with no system columns chosen, Doc_name alone is saved.
    SaveShownColumns(7, {}, {u"4"_s, u"2"_s});
    EXPECT_EQ(ReadSetting(u"Shown Columns"_s, u"SystemColumns7"_s, QString()), u"Doc_name"_s);
    EXPECT_EQ(ReadSetting(u"Shown Columns"_s, u"CustomColumns7"_s, QString()), u"4|2"_s);

    // Folder 0 writes the general keys, not keys with suffix 0, and saves empty custom columns as
    // an empty text instead of -1.
    SaveShownColumns(0, {u"Status_id"_s}, {});
    EXPECT_EQ(ReadSetting(u"Shown Columns"_s, u"SystemColumns"_s, QString()), u"Status_id|Doc_name"_s);
    EXPECT_EQ(ReadSetting(u"Shown Columns"_s, u"CustomColumns"_s, u"unset"_s), QString());
    EXPECT_EQ(ReadSetting(u"Shown Columns"_s, u"SystemColumns0"_s, u"unset"_s), u"unset"_s);
}

TEST(WorkspaceDrops, AFolderGivesOnlyTheFilesDirectlyInside)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // drop holds two files and a subfolder with its own file; single.doc lies beside it.
    ASSERT_TRUE(QDir(root).mkpath(u"drop/inner"_s));
    for (const QString& name :
         {u"drop/b.txt"_s, u"drop/a.pdf"_s, u"drop/inner/deep.txt"_s, u"single.doc"_s}) {
        // Each file gets one byte so it exists on disk.
        QFile f(root + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // A file is kept as given, and a folder gives its files, in name order here. Its subfolder and
    // the file inside it are left out, and a missing path is dropped.
    const QStringList files =
        CollectDroppedFiles({root + u"/single.doc"_s, root + u"/drop"_s, root + u"/missing.txt"_s});
    EXPECT_EQ(files,
              (QStringList{root + u"/single.doc"_s, root + u"/drop/a.pdf"_s, root + u"/drop/b.txt"_s}));
    // A path that does not exist yields nothing.
    EXPECT_TRUE(CollectDroppedFiles({root + u"/drop/inner/none"_s}).isEmpty());
}
