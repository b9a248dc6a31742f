/*
 * Tests archive creation, validation and upgrade on each database backend. NewArchive tests start
 * from an unused database named by TestDatabase and build the archive themselves with
 * CreateNewArchive, then read the seeded rows back through DCount and DLookup. ArchiveFiles tests
 * work on the BackendTest connection. They build older or partial schemas by hand from
 * ArchiveTables, so that UpgradeArchive, CheckIsArchive, DeclaredTextLength and the folder-code
 * functions can be checked against known starting states. createReleaseOneArchive makes the oldest
 * such state by dropping listed columns, narrowing two columns, swapping three index column lists
 * and leaving whole tables out.
 */
#include "ArchiveBuilder.h"
#include "ArchiveSchema.h"
#include "FolderCode.h"
#include "PasswordForm.h"
#include "PasswordHash.h"
#include "SqlDialect.h"
#include "TestDatabase.h"
#include "TextIndexStore.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// The request passes every check; its storage and backup paths lie under the given folder, and the
// storage folder does not exist yet. The apostrophe and Arabic text exercise quoting and non-ASCII
// storage.
NewArchiveRequest request(const QString& folder)
{
    return {
        u"O'Brien الأرشيف"_s, folder + u"/storage"_s, u"Administrators الإدارة"_s, u"Admin"_s, u"secret"_s,
        u"secret"_s,          folder + u"/BackUp/"_s};
}

class NewArchive : public ::testing::TestWithParam<DbBackendKind>
{
protected:
    // FAIL() returns from SetUp, so when VELLUMEX_REQUIRE_PG is set a run without a server fails
    // instead of reaching the skip.
    void SetUp() override
    {
        if (GetParam() == DbBackendKind::PostgreSQL && !TestDatabase::postgresServer()) {
            if (qEnvironmentVariableIsSet("VELLUMEX_REQUIRE_PG"))
                FAIL() << "VELLUMEX_TEST_PG is not set";
            GTEST_SKIP() << "PostgreSQL tests skipped: VELLUMEX_TEST_PG is not set";
        }
        // No database exists under these parameters yet; each test creates it through
        // CreateNewArchive, and TearDown drops it.
        m_params = TestDatabase::unusedDatabase(GetParam(), m_dir.path());
    }
    void TearDown() override
    {
        // The connection is closed before the drop so the database is not still in use when it is
        // removed.
        m_connection.Close();
        TestDatabase::drop(m_params);
    }

    bool databaseExists()
    {
        // A SQLite database is a file, so a file check is enough; otherwise a separate probe
        // connection is opened, and success means the database exists. m_connection is not used
        // because the failure test expects it to stay closed.
        if (GetParam() == DbBackendKind::SQLite)
            return QFileInfo::exists(m_params.database);
        Tx11AdoConnection probe(m_params);
        return probe.Open();
    }

    // Declared first, so it is destroyed last, after the connection that may hold files inside it.
    QTemporaryDir m_dir;
    ConnectionParams m_params;
    Tx11AdoConnection m_connection;
};

VELLUMEX_ON_BOTH_BACKENDS(NewArchive);

} // namespace

// ValidateNewArchive returns the number of the first failing check, in the dialog's order: 0 when
// valid, 7 when the storage path already exists. Whitespace-only names count as empty. The last
// case breaks both the name and the password and expects 1, so the earlier check wins.
TEST(NewArchiveChecks, MessagesInTheDialogsOrder)
{
    QTemporaryDir dir;
    struct Case
    {
        std::function<void(NewArchiveRequest&)> change;
        int message;
    };
    const Case cases[] = {
        {[](NewArchiveRequest&) {}, 0},
        {[](NewArchiveRequest& r) { r.archiveName = u"  "_s; }, 1},
        {[](NewArchiveRequest& r) { r.storagePath.clear(); }, 2},
        {[](NewArchiveRequest& r) { r.groupName.clear(); }, 3},
        {[](NewArchiveRequest& r) { r.userName = u" "_s; }, 4},
        {[](NewArchiveRequest& r) { r.password.clear(); }, 5},
        {[](NewArchiveRequest& r) { r.confirmPassword = u"other"_s; }, 6},
        {[&](NewArchiveRequest& r) { r.storagePath = dir.path(); }, 7},
        {[](NewArchiveRequest& r) { r.archiveName.clear(), r.password.clear(); }, 1},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh request, so one case's change does not leak into the next.
        NewArchiveRequest r = request(dir.path());
        c.change(r);
        EXPECT_EQ(ValidateNewArchive(r), c.message);
    }
    EXPECT_EQ(NewArchiveMessage(7), u"Storage path must not exist. It will be created."_s);
}

TEST_P(NewArchive, HoldsExactlyTheStartingRows)
{
    const NewArchiveRequest r = request(m_dir.path());
    // An empty string means success; ASSERT stops here because every later read needs the archive.
    ASSERT_EQ(CreateNewArchive(m_connection, m_params, r), QString());
    Tx11AdoConnection& c = m_connection;
    EXPECT_TRUE(QDir(r.storagePath).exists());
    EXPECT_EQ(CheckIsArchive(c), QString());

    // The archive starts with one root folder named after the archive, coded "0 . 1", one group at
    // Parent_id 0 and one user under it.
    EXPECT_EQ(c.DCount(u"Folders"_s), 1);
    EXPECT_EQ(c.DLookup(u"Folders"_s, u"Caption"_s, Where(u"Folder_id = 1"_s)).toString(), r.archiveName);
    EXPECT_EQ(c.DLookup(u"Folders"_s, u"Folder_Code"_s, Where(u"Folder_id = 1"_s)).toString(), u"0 . 1"_s);
    EXPECT_EQ(c.DCount(u"secUsers"_s, Where(u"Parent_id = 0"_s)), 1);
    EXPECT_EQ(c.DCount(u"secUsers"_s, Where(u"Parent_id = 1"_s)), 1);
    EXPECT_EQ(c.DLookup(u"secUsers"_s, u"User_name"_s, Where(u"User_id = 1"_s)).toString(), r.groupName);
    // The password is stored as a hash, not as typed, and the check is case-sensitive: "Secret"
    // does not match.
    const QString stored = c.DLookup(u"secUsers"_s, u"User_pass"_s, Where(u"User_id = 2"_s)).toString();
    EXPECT_TRUE(IsPasswordHash(stored)) << stored.toStdString();
    EXPECT_TRUE(CheckStoredPassword(stored, u"secret"_s).matches);
    EXPECT_FALSE(CheckStoredPassword(stored, u"Secret"_s).matches);
    EXPECT_EQ(c.DCount(u"SecFolderDoc"_s, Where(u"Folder_ID = 1 AND Doc_ID = 0 AND Doc_perm = 4095"_s)), 2);

    EXPECT_EQ(c.DCount(u"File_Type"_s), 21);
    // Both sides pass through vx_fold, so "PDF" finds the row whatever the letter case stored in
    // File_ext.
    EXPECT_EQ(c.DLookup(u"File_Type"_s, u"Type_id"_s, Where(u"vx_fold(File_ext) = vx_fold(?)"_s, {u"PDF"_s}))
                  .toInt(),
              8);
    EXPECT_EQ(c.DCount(u"ValueListsD"_s, Where(u"List_id = 1"_s)), 4);
    EXPECT_EQ(c.DCount(u"CustomFields"_s), 27);
    EXPECT_EQ(c.DLookup(u"CustomFields"_s, u"Field_name"_s, Where(u"Field_id = 9"_s)).toString(),
              u"Web site "_s);
    EXPECT_EQ(c.DCount(u"ClassFields"_s, Where(u"Class_id = 1"_s)), 7);
    EXPECT_EQ(c.DCount(u"ClassFields"_s, Where(u"Class_id = 2"_s)), 11);

    struct Setting
    {
        int id;
        QString name;
        QString value;
    };
    // Each setting is checked by id for both name and value; ids 2 and 4 echo the request's paths.
    // The count afterwards confirms there are no extra rows.
    for (const Setting& s :
         {Setting{1, u"Version"_s, u"1.0.28"_s}, Setting{2, u"Storage path"_s, r.storagePath},
          Setting{3, u"DoBackup"_s, u"False"_s}, Setting{4, u"BackupPath"_s, r.backupPath},
          Setting{5, u"BackupCount"_s, u"1"_s}, Setting{6, u"BackupLastDate"_s, u"0"_s}}) {
        EXPECT_EQ(c.DLookup(u"Settings"_s, u"Setting_name"_s, Where(u"Setting_id = ?"_s, {s.id})).toString(),
                  s.name);
        EXPECT_EQ(c.DLookup(u"Settings"_s, u"Setting_value"_s, Where(u"Setting_id = ?"_s, {s.id})).toString(),
                  s.value);
    }
    EXPECT_EQ(c.DCount(u"Settings"_s), 6);
    // A freshly created archive is already at the current version.
    EXPECT_FALSE(ArchiveNeedsUpgrade(c));
}

TEST_P(NewArchive, FailureLeavesNothingBehind)
{
    NewArchiveRequest r = request(m_dir.path());
    // A 51-character group name makes creation fail part-way, after the folder and database may
    // already have been made.
    r.groupName = QString(51, u'g'); // longer than the column allows
    const QString failure = CreateNewArchive(m_connection, m_params, r);
    // The failure returns a message, removes the storage folder and the database, and leaves the
    // connection closed.
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(r.storagePath));
    EXPECT_FALSE(m_connection.Connected());
    EXPECT_FALSE(databaseExists());

    r.groupName = u"Admins"_s;
    // The retry reuses the same storage path and database, which would fail if the first attempt
    // had left either behind.
    EXPECT_EQ(CreateNewArchive(m_connection, m_params, r), QString()); // a retry with the same path works
}

namespace {

// Relies entirely on BackendTest for its open connection, conn().
class ArchiveFiles : public BackendTest
{
};
VELLUMEX_ON_BOTH_BACKENDS(ArchiveFiles);

// The archive as the first release made it: the columns, tables and index shapes that later
// releases added are missing, and document names were shorter.
void createReleaseOneArchive(Tx11AdoConnection& c)
{
    const SqlDialect& d = c.dialect();
    for (const QString& statement : d.foldFunctionSetup())
        c.query(statement);
    // For each table, the columns the first release lacked. removed.value gives an empty list for
    // tables not named, so their columns stay.
    const QMap<QString, QStringList> removed{
        {u"Doc_Ver"_s, {u"Folder_ID"_s, u"Time_In"_s}},
        {u"Folders"_s, {u"User_id"_s, u"Folder_Code"_s, u"Class_ID"_s}},
        {u"Doc_Store"_s, {u"Parent_Class_ID"_s}},
        {u"VellumexInfo"_s, {u"Folder_ID"_s}},
        {u"Keywords"_s, {u"Folder_ID"_s}},
        {u"ClassFields"_s, {u"Allow_Inhirit"_s}},
    };
    // Three indexes get their older column lists in place of the ones ArchiveTables describes.
    const QMap<QString, QStringList> oldIndexes{
        {u"Doc_Ver_K0"_s, {u"Doc_id"_s, u"Doc_ver"_s}},
        {u"VellumexInfo_K0"_s, {u"Doc_id"_s, u"Field_id"_s}},
        {u"Keywords_K0"_s, {u"Keyword"_s, u"Doc_id"_s}},
    };
    for (TableDef t : ArchiveTables()) {
        // These tables are left out entirely, so the upgrade has to create them; the Text_ tables
        // are checked afterwards through TextIndexExists.
        if (t.name == u"Doc_RelationShips"_s || t.name.startsWith(u"Text_"_s))
            continue;
        std::erase_if(t.columns,
                      [&](const ColumnDef& col) { return removed.value(t.name).contains(col.name); });
        for (ColumnDef& col : t.columns) {
            // Narrowed to the old widths. After the upgrade the test expects Doc_name to take 256
            // characters and User_pass to be declared 128.
            if (col.name == u"Doc_name"_s)
                col.length = 100;
            if (col.name == u"User_pass"_s)
                col.length = 30;
        }
        c.query(d.createTable(t));
        for (IndexDef i : t.indexes) {
            if (i.name == u"Doc_Ver_K4"_s)
                continue;
            if (oldIndexes.contains(i.name))
                i.columns = oldIndexes.value(i.name);
            // Drops index columns that name a removed column, so no index refers to a column the
            // table does not have.
            i.columns.removeIf([&](const QString& col) { return removed.value(t.name).contains(col); });
            c.query(d.createIndex(t, i));
        }
    }
    // Version 1.0.0 is where the upgrade chain starts. The backup date is given a value so the
    // test can see the upgrade reset it to "0".
    c.query(
        u"INSERT INTO Settings (Setting_id, Setting_name, Setting_value) VALUES (1, 'Version', '1.0.0')"_s);
    c.query(
        u"INSERT INTO Settings (Setting_id, Setting_name, Setting_value) VALUES (6, 'BackupLastDate', '20240301')"_s);
    // A small tree: root, two children, a grandchild; a document with two versions.
    for (const auto& [id, parent] : {std::pair{1, 0}, {2, 1}, {3, 1}, {4, 2}})
        c.query(u"INSERT INTO Folders (Folder_id, Parent_id, Caption) VALUES (?, ?, ?)"_s,
                {id, parent, u"F%1"_s.arg(id)});
    // The document's current version is 1 and Doc_Ver holds versions 0 and 1. After the upgrade,
    // version 1 waits in Text_Queue and version 0 is superseded.
    c.query(u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_ver) VALUES (10, 3, 'report', 1)"_s);
    c.query(u"INSERT INTO Doc_Ver (Doc_id, Doc_ver, Doc_map) VALUES (10, 0, 'a')"_s);
    c.query(u"INSERT INTO Doc_Ver (Doc_id, Doc_ver, Doc_map) VALUES (10, 1, 'b')"_s);
}

QString version(Tx11AdoConnection& c)
{
    // Setting 1 is the Version row.
    return c.DLookup(u"Settings"_s, u"Setting_value"_s, Where(u"Setting_id = 1"_s)).toString();
}

} // namespace

TEST_P(ArchiveFiles, ReleaseOneArchiveIsUpgradedStepByStep)
{
    createReleaseOneArchive(conn());
    EXPECT_EQ(CheckIsArchive(conn()), QString());
    ASSERT_TRUE(ArchiveNeedsUpgrade(conn()));
    QStringList steps;
    QString error;
    // Each step reports a label through the callback, so the test can count the steps and check
    // their order.
    ASSERT_TRUE(UpgradeArchive(conn(), &error, [&](const QString& s) { steps.append(s); }))
        << error.toStdString();
    EXPECT_EQ(steps.first(), u"1.0.0 -> 1.0.1"_s);
    EXPECT_EQ(steps.last(), u"1.0.25 -> 1.0.26"_s);
    // 17 steps in all, ending at 1.0.28 even though the last label reads 1.0.25 -> 1.0.26.
    EXPECT_EQ(steps.size(), 1 + 1 + 1 + 1 + 1 + 4 + 1 + 1 + 1 + 1 + 4);
    EXPECT_EQ(version(conn()), u"1.0.28"_s);

    // Every described column now exists.
    for (const TableDef& t : ArchiveTables()) {
        for (const ColumnDef& col : t.columns)
            EXPECT_TRUE(conn().FieldExists(t.name, col.name))
                << t.name.toStdString() << "." << col.name.toStdString();
    }
    EXPECT_TRUE(conn().IndexExists(u"Doc_Ver"_s, u"Doc_Ver_K4"_s));
    // Versions learned their folder; codes were renumbered depth first.
    EXPECT_EQ(conn().DCount(u"Doc_Ver"_s, Where(u"Folder_ID = 3"_s)), 2);
    // Depth-first renumbering: folders 2 and 3 are children of 1, and folder 4, under 2, gets "0 .
    // 1 . 1 . 1". The first sibling joins with " . " and later ones with ". ", which is the format
    // NextFolderCode produces.
    const QMap<int, QString> codes{
        {1, u"0 . 1"_s}, {2, u"0 . 1 . 1"_s}, {3, u"0 . 1. 2"_s}, {4, u"0 . 1 . 1 . 1"_s}};
    for (auto it = codes.begin(); it != codes.end(); ++it)
        EXPECT_EQ(
            conn().DLookup(u"Folders"_s, u"Folder_Code"_s, Where(u"Folder_id = ?"_s, {it.key()})).toString(),
            it.value());
    // The widened document name, the new unique shapes and the backup settings.
    EXPECT_TRUE(conn().Exec(u"UPDATE Doc_Store SET Doc_name = ? WHERE Doc_id = 10"_s, {QString(256, u'n')}));
    // 256 characters fit and 257 do not, so Doc_name now has width 256.
    EXPECT_FALSE(conn().Exec(u"UPDATE Doc_Store SET Doc_name = ? WHERE Doc_id = 10"_s, {QString(257, u'n')}));
    // The same keyword may now appear in two folders, which the old Keyword/Doc_id index would
    // have refused.
    EXPECT_TRUE(conn().Exec(u"INSERT INTO Keywords (Keyword, Doc_id, Folder_ID) VALUES ('k', 0, 1)"_s));
    EXPECT_TRUE(conn().Exec(u"INSERT INTO Keywords (Keyword, Doc_id, Folder_ID) VALUES ('k', 0, 2)"_s));
    // Folder_ID was filled with 3 for both versions, so a second (3, 10, 1) row breaks the new
    // unique index.
    EXPECT_FALSE(conn().Exec(u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver) VALUES (3, 10, 1)"_s));
    // -1 is only the fallback for a missing setting; the upgrade has set it to "0".
    EXPECT_EQ(conn().ReadSetting(6, -1).toString(), u"0"_s);
    EXPECT_EQ(conn().DLookup(u"Doc_Store"_s, u"Doc_ver"_s, Where(u"Doc_id = 10"_s)).toInt(), 1);
    EXPECT_EQ(DeclaredTextLength(conn(), u"secUsers"_s, u"User_pass"_s), 128);
    // The contents search arrived: the current version waits to be read, the older one never will.
    EXPECT_TRUE(TextIndexExists(conn()));
    EXPECT_EQ(conn().DLookup(u"Text_Queue"_s, u"State"_s, Where(u"Doc_id = 10 AND Doc_ver = 1"_s)).toInt(),
              int(TextState::Waiting));
    EXPECT_EQ(conn().DLookup(u"Text_Queue"_s, u"State"_s, Where(u"Doc_id = 10 AND Doc_ver = 0"_s)).toInt(),
              int(TextState::Superseded));
    EXPECT_FALSE(ArchiveNeedsUpgrade(conn()));
}

// At the current version, UpgradeArchive runs no numbered steps but still widens User_pass from 30
// to 128. It keeps existing rows, the Phone limit, and the index that compares user names folded,
// so 'ALI' clashes with 'Ali'.
TEST_P(ArchiveFiles, CurrentArchiveWithNarrowPasswordColumnIsWidened)
{
    // An archive at the current version whose password column still has the letter-pair width.
    const SqlDialect& d = conn().dialect();
    // The whole schema is built in one transaction; if it fails, the error message is shown.
    ASSERT_TRUE(conn().Transaction([&] {
        for (const QString& statement : d.foldFunctionSetup())
            conn().query(statement);
        for (TableDef t : ArchiveTables()) {
            for (ColumnDef& col : t.columns) {
                if (col.name == u"User_pass"_s)
                    col.length = 30;
            }
            conn().query(d.createTable(t));
            for (const IndexDef& i : t.indexes)
                conn().query(d.createIndex(t, i));
        }
    })) << conn().ErrorMessage().toStdString();
    conn().SaveSetting(1, u"Version"_s, u"1.0.28"_s);
    ASSERT_TRUE(conn().Exec(u"INSERT INTO secUsers (User_id, Parent_id, User_name, User_pass, Phone) "
                            u"VALUES (1, 0, 'Admins', NULL, NULL), (2, 1, 'Ali', ?, '0100')"_s,
                            {EncryptStr(u"fifteen chars!!"_s)}));
    const QString hash = HashPassword(u"secret"_s);
    // The hash does not fit the 30-character column, so this update fails before the widening and
    // succeeds after it.
    EXPECT_FALSE(conn().Exec(u"UPDATE secUsers SET User_pass = ? WHERE User_id = 2"_s, {hash}));
    EXPECT_EQ(DeclaredTextLength(conn(), u"secUsers"_s, u"User_pass"_s), 30);
    ASSERT_TRUE(ArchiveNeedsUpgrade(conn()));

    int steps = 0;
    QString error;
    ASSERT_TRUE(UpgradeArchive(conn(), &error, [&](const QString&) { ++steps; })) << error.toStdString();
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(version(conn()), u"1.0.28"_s);
    EXPECT_EQ(DeclaredTextLength(conn(), u"secUsers"_s, u"User_pass"_s), 128);
    EXPECT_FALSE(ArchiveNeedsUpgrade(conn()));

    // The rows, the other limits and the folded unique name survive the change.
    EXPECT_EQ(conn().DLookup(u"secUsers"_s, u"User_pass"_s, Where(u"User_id = 2"_s)).toString(),
              EncryptStr(u"fifteen chars!!"_s));
    EXPECT_EQ(conn().DLookup(u"secUsers"_s, u"Phone"_s, Where(u"User_id = 2"_s)).toString(), u"0100"_s);
    EXPECT_TRUE(conn().Exec(u"UPDATE secUsers SET User_pass = ? WHERE User_id = 2"_s, {hash}));
    EXPECT_FALSE(conn().Exec(u"UPDATE secUsers SET User_pass = ? WHERE User_id = 2"_s, {QString(129, u'p')}));
    EXPECT_FALSE(conn().Exec(u"UPDATE secUsers SET Phone = ? WHERE User_id = 2"_s, {QString(16, u'1')}));
    EXPECT_FALSE(conn().Exec(u"INSERT INTO secUsers (User_id, Parent_id, User_name) VALUES (3, 1, 'ALI')"_s));
    EXPECT_TRUE(conn().IndexExists(u"secUsers"_s, u"secUsers_K1"_s));
}

// DeclaredTextLength gives a text column's declared width and 0 when there is no limit, the column
// is not text, or the column or table does not exist. Table and column names match regardless of
// letter case.
TEST_P(ArchiveFiles, DeclaredTextLengths)
{
    ASSERT_TRUE(conn().Transaction([&] { CreateArchiveSchema(conn()); }));
    const struct
    {
        QString table;
        QString column;
        int length;
    } cases[] = {
        {u"secUsers"_s, u"User_pass"_s, 128}, {u"secusers"_s, u"user_name"_s, 50}, // names in any case
        {u"Folders"_s, u"Folder_Code"_s, 0},                                       // unlimited text
        {u"secUsers"_s, u"Features"_s, 0},                                         // not text
        {u"secUsers"_s, u"Nickname"_s, 0},                                         // no such column
        {u"Nowhere"_s, u"User_pass"_s, 0},                                         // no such table
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeclaredTextLength(conn(), c.table, c.column), c.length)
            << c.table.toStdString() << "." << c.column.toStdString();
}

TEST_P(ArchiveFiles, CurrentAndUnknownVersions)
{
    ASSERT_TRUE(conn().Transaction([&] { CreateArchiveSchema(conn()); }));
    conn().SaveSetting(1, u"Version"_s, u"1.0.28"_s);
    int steps = 0;
    // A null error pointer is accepted.
    EXPECT_TRUE(UpgradeArchive(conn(), nullptr, [&](const QString&) { ++steps; }));
    EXPECT_EQ(steps, 0);

    // Versions with no step from them, including non-numeric ones, still count as needing an
    // upgrade. The upgrade runs no steps and writes the current version.
    for (const QString& unknown : {u"1.0.26"_s, u"Version"_s, u"2.3"_s}) {
        conn().SaveSetting(1, u"Version"_s, unknown);
        EXPECT_TRUE(ArchiveNeedsUpgrade(conn()));
        EXPECT_TRUE(UpgradeArchive(conn(), nullptr, [&](const QString&) { ++steps; }));
        EXPECT_EQ(steps, 0) << unknown.toStdString();
        EXPECT_EQ(version(conn()), u"1.0.28"_s);
    }
    // With no Settings rows at all, the upgrade still ends with a Version row holding the current
    // version.
    conn().Exec(u"DELETE FROM Settings"_s);
    EXPECT_TRUE(UpgradeArchive(conn()));
    EXPECT_EQ(version(conn()), u"1.0.28"_s);
}

// Starting at 1.0.11 with a duplicate relation, a later step's unique index fails. The whole
// upgrade is undone: the version stays 1.0.11, and Folder_Code, which a step after 1.0.11 adds, is
// absent too.
TEST_P(ArchiveFiles, FailedUpgradeChangesNothing)
{
    createReleaseOneArchive(conn());
    conn().Exec(u"UPDATE Settings SET Setting_value = '1.0.11' WHERE Setting_id = 1"_s);
    // Two equal relations without the unique index that a later step creates.
    conn().Exec(u"CREATE TABLE Doc_RelationShips (Doc_id INTEGER NOT NULL, Rel_Doc_ID INTEGER NOT NULL)"_s);
    conn().Exec(u"INSERT INTO Doc_RelationShips VALUES (1, 2)"_s);
    conn().Exec(u"INSERT INTO Doc_RelationShips VALUES (1, 2)"_s);
    QString error;
    EXPECT_FALSE(UpgradeArchive(conn(), &error));
    EXPECT_TRUE(error.startsWith(u"Upgrade Fail."_s)) << error.toStdString();
    EXPECT_EQ(version(conn()), u"1.0.11"_s);
    EXPECT_FALSE(conn().FieldExists(u"Folders"_s, u"Folder_Code"_s)); // the next step did not stay either
}

TEST_P(ArchiveFiles, DatabaseWithoutArchiveTablesIsRefused)
{
    // An empty database gets this exact message. The four tables alone are still refused, and
    // adding Keywords makes the check pass.
    EXPECT_EQ(CheckIsArchive(conn()), u"Incorrect archive structure.Please select correct archive."_s);
    const SqlDialect& d = conn().dialect();
    for (const char16_t* name : {u"Classes", u"ClassFields", u"Doc_Store", u"Folders"})
        conn().query(d.createTable(*FindArchiveTable(QString::fromUtf16(name))));
    EXPECT_FALSE(CheckIsArchive(conn()).isEmpty());
    conn().query(d.createTable(*FindArchiveTable(u"Keywords"_s)));
    EXPECT_EQ(CheckIsArchive(conn()), QString());
}

// NextFolderCode appends the parent's next child number to the parent's code, counting
// numerically: the tenth and eleventh children get 10 and 11. Folder 5 is coded "0 . 1. 4", so its
// first child gets "0 . 1. 4 . 1".
TEST_P(ArchiveFiles, SiblingCodes)
{
    ASSERT_TRUE(conn().Transaction([&] { CreateArchiveSchema(conn()); }));
    conn().Exec(u"INSERT INTO Folders (Folder_id, Parent_id, Folder_Code) VALUES (1, 0, '0 . 1')"_s);
    QStringList codes;
    for (int id = 2; id <= 12; ++id) {
        const QString code = NextFolderCode(conn(), 1);
        codes.append(code);
        conn().Exec(u"INSERT INTO Folders (Folder_id, Parent_id, Folder_Code) VALUES (?, 1, ?)"_s,
                    {id, code});
    }
    EXPECT_EQ(codes.at(0), u"0 . 1 . 1"_s);
    EXPECT_EQ(codes.at(1), u"0 . 1. 2"_s);
    EXPECT_EQ(codes.at(9), u"0 . 1. 10"_s);
    EXPECT_EQ(codes.at(10), u"0 . 1. 11"_s);
    EXPECT_EQ(NextFolderCode(conn(), 5), u"0 . 1. 4 . 1"_s);
    // A stored cycle is not followed forever.
    conn().Exec(u"UPDATE Folders SET Parent_id = 3 WHERE Folder_id = 1"_s);
    conn().Exec(u"UPDATE Folders SET Parent_id = 0 WHERE Folder_id = 3"_s);
    RenumberFolderCodes(conn(), 0);
    EXPECT_EQ(conn().DLookup(u"Folders"_s, u"Folder_Code"_s, Where(u"Folder_id = 3"_s)).toString(),
              u"0 . 1"_s);
}
