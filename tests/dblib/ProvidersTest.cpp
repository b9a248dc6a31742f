/*
 * Tests the named data providers a client opens through Tx11ProviderList, along with setup
 * settings and the activity log. The Providers fixture seeds a small archive and points the
 * program paths at the test database's folder, so the trace log a test reads is its own. SetParams
 * returns an empty string on success and error text otherwise, logging refusals to that trace. A
 * provider exposes rows(), open(), read() and refresh(). The tests check how these hand rows over,
 * and that client text never reaches a statement unchecked.
 */
#include "ProgramPaths.h"
#include "SetupData.h"
#include "TestDatabase.h"
#include "Tx11ProviderList.h"
#include "UserLog.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

// An archive with a root, two folders, documents with versions, users and a keyword, enough for
// every provider to return rows.
class Providers : public ArchiveTest
{
protected:
    void SetUp() override
    {
        // The base fixture may skip or fail, and then the archive must not be touched.
        ArchiveTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Saved before being replaced. TearDown treats a non-empty ConfigFile in m_saved as the
        // sign that SetUp got this far.
        m_saved = CurrentProgramPaths();
        SetProgramPaths(ProgramPaths::inFolder(database().folder(), u"Server"_s));
        // User 2 sits under group 1. Folder 5 lies under root 1, with access rows for users 2 and
        // 1. Doc 10 has versions 0 and 1 with current version 1 (size 120), and doc 11 relates to
        // doc 10. The doubled quote stores "O'Brien".
        const QStringList rows{
            u"INSERT INTO secUsers (User_id, Parent_id, User_name, User_pass) VALUES (1, 0, 'Admins', 'x')"_s,
            u"INSERT INTO secUsers (User_id, Parent_id, User_name, User_pass) VALUES (2, 1, 'Admin', 'BGCGDG')"_s,
            u"INSERT INTO Folders (Folder_id, Parent_id, Caption, Folder_Code) VALUES (1, 0, 'Archive', '0 . 1')"_s,
            u"INSERT INTO Folders (Folder_id, Parent_id, Caption, Folder_Code) VALUES (5, 1, 'Invoices', '0 . 1 . 1')"_s,
            u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (2, 1, 0)"_s,
            u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (2, 5, 0)"_s,
            u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (1, 5, 0)"_s,
            u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_type, Doc_ver, Class_id) "
            u"VALUES (10, 5, 'O''Brien invoice', 8, 1, 1)"_s,
            u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id) VALUES (5, 10, 0, 100, 2)"_s,
            u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id) VALUES (5, 10, 1, 120, 2)"_s,
            u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_type, Doc_ver) VALUES (11, 5, 'memo', 11, 0)"_s,
            u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id) VALUES (5, 11, 0, 7, 2)"_s,
            u"INSERT INTO Keywords (Keyword, Doc_id, Folder_ID) VALUES ('invoice', 10, 5)"_s,
            u"INSERT INTO Doc_RelationShips (Doc_id, Rel_Doc_ID) VALUES (11, 10)"_s,
        };
        for (const QString& row : rows)
            ASSERT_TRUE(conn().Exec(row)) << conn().ErrorMessage().toStdString() << row.toStdString();
    }
    void TearDown() override
    {
        // Paths are restored before the base teardown so later tests log to their own place.
        if (!m_saved.ConfigFile.isEmpty())
            SetProgramPaths(m_saved);
        ArchiveTest::TearDown();
    }

    // Reads the whole trace file. A file that cannot be opened gives an empty text.
    QString trace() const
    {
        QFile f(CurrentProgramPaths().LogFilename);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    ProgramPaths m_saved;
};

VELLUMEX_ON_BOTH_BACKENDS(Providers);

} // namespace

TEST_P(Providers, ClientTextsOpenEveryProvider)
{
    Tx11ProviderList list(conn());
    struct Case
    {
        const char* provider;
        QString params;
        int rows;
    };
    // {} yields a null QString, which opens the provider with its defaults. Any other text, even
    // an empty one, goes through SetParams.
    const Case cases[] = {
        {"Folders", {}, 2},
        {"Doc_Ver", {}, 3},
        {"Doc_Store", u"5"_s, 2},
        {"DocList", u"(Doc_Store.Folder_id = 5) and (SecFolderDoc.User_Id in (2,1))"_s, 2},
        {"Doc_Classes", {}, 2},
        {"Value_Lists", {}, 1},
        {"Value_ListD", u"1"_s, 4},
        {"Class_Fields", u"2"_s, 11},
        {"Custom_Fields", {}, 27},
        {"Keywords", u"10"_s, 1},
        {"ClassData", u"=1"_s, 7},
        {"Doc_Search",
         u"Where (  [Keywords].[Keyword] in ('INVOICE' ) ) And(SecFolderDoc.User_Id in (2,1))"_s, 1},
        {"SecUser", u" Where User_ID>0"_s, 2},
        {"Doc_His", u" [Doc_Ver].[Doc_id] =10"_s, 2},
        {"User_log", u"Where ([secLog].[User_id] =2)"_s, 0},
        {"SecFolderDoc", u"  Folder_ID=5"_s, 2},
        {"FolderDetails",
         u"(SecFolderDoc.User_Id in (2) ) And (Folders.Folder_id in (1,5)) order by "
         u"[Folders].[Parent_id], [Folders].[Folder_Code]"_s,
         3},
        {"doc_relationship", u" where ([Doc_RelationShips].[Doc_id]=11)"_s, 1},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.provider);
        Tx11ProviderItem* item = list.find(name);
        ASSERT_NE(item, nullptr) << c.provider;
        if (!c.params.isNull()) {
            ASSERT_EQ(list.SetParams(name, c.params), QString()) << c.provider;
        } else {
            item->open();
        }
        // rows() shows what the provider read when it was opened or parameterised.
        EXPECT_EQ(item->rows().rows.size(), size_t(c.rows)) << c.provider;
        EXPECT_FALSE(item->rows().columns.empty()) << c.provider;
    }
}

TEST_P(Providers, RowsCarryColumnNamesKindsAndNoPasswords)
{
    Tx11ProviderList list(conn());
    // The seeded doc 10 is visible to user 2, so exactly one row comes back.
    ASSERT_EQ(list.SetParams(u"DocList"_s, u"Doc_Store.Doc_id = 10 and SecFolderDoc.User_id = 2"_s),
              QString());
    const DbResult& rows = list.find(u"DocList"_s)->rows();
    ASSERT_EQ(rows.rows.size(), 1u);
    const int size = rows.columnIndex(u"Doc_size"_s);
    ASSERT_GE(size, 0);
    EXPECT_EQ(rows.columns[size_t(size)].name, u"Doc_size"_s);
    EXPECT_EQ(rows.columns[size_t(size)].kind, DbColumnKind::Integer);
    // 120 is version 1's size, not version 0's 100.
    EXPECT_EQ(rows.rows[0].value(size).toInt(), 120); // the current version's size
    EXPECT_GE(rows.columnIndex(u"lockUserName"_s), 0);
    const int name = rows.columnIndex(u"Doc_name"_s);
    EXPECT_EQ(rows.columns[size_t(name)].kind, DbColumnKind::Text);
    // The apostrophe survives from the stored name, and the column is reported as text.
    EXPECT_EQ(rows.rows[0].value(name).toString(), u"O'Brien invoice"_s);

    ASSERT_EQ(list.SetParams(u"SecUser"_s, u" Where User_ID=2"_s), QString());
    // The user provider's columns leave out User_pass entirely.
    EXPECT_EQ(list.find(u"SecUser"_s)->rows().columnIndex(u"User_pass"_s), -1);
}

TEST_P(Providers, ParametersBelongToTheSessionAndDefaultsFillTheRest)
{
    // Two lists over the same connection keep their parameters apart.
    Tx11ProviderList mine(conn());
    Tx11ProviderList other(conn());
    ASSERT_EQ(mine.SetParams(u"Doc_Store"_s, u"1"_s), QString());
    EXPECT_EQ(mine.find(u"Doc_Store"_s)->open().rows.size(), 0u);
    // The provider name is matched without regard to case.
    ASSERT_EQ(mine.SetParams(u"DOC_STORE"_s, u"5"_s), QString());
    EXPECT_EQ(mine.find(u"Doc_Store"_s)->open().rows.size(), 2u);  // the previous call's text stays
    EXPECT_EQ(other.find(u"Doc_Store"_s)->open().rows.size(), 0u); // default "1": the root has none

    // A placeholder left without a value keeps the provider closed and says why in the trace log.
    EXPECT_FALSE(mine.SetParams(u"Keywords"_s, QString()).isEmpty());
    EXPECT_FALSE(mine.find(u"Keywords"_s)->isOpen());
    EXPECT_TRUE(trace().contains(u"Please check [DefaultValues] property."_s));

    // An unknown provider is refused with an error and a trace line naming it.
    EXPECT_FALSE(mine.SetParams(u"NoSuchProvider"_s, u"1"_s).isEmpty());
    EXPECT_TRUE(trace().contains(u"SetParams: Provider name (NoSuchProvider) not found."_s));
}

TEST_P(Providers, RefusedTextsReachNoStatement)
{
    Tx11ProviderList list(conn());
    for (const QString& attack :
         {u"1=1; DELETE FROM Doc_Store"_s, u"Doc_Store.Folder_id = 5 UNION SELECT User_pass FROM secUsers"_s,
          u"Doc_Store.Folder_id = (SELECT MAX(User_id) FROM secUsers)"_s, u"1 = 1 --"_s}) {
        // Each text is refused before any statement runs and logged with the exact call.
        const QString error = list.SetParams(u"DocList"_s, attack);
        EXPECT_FALSE(error.isEmpty()) << attack.toStdString();
        EXPECT_TRUE(trace().contains(u"SetParams ('DocList', '"_s + attack + u"')"_s));
    }
    // Doc_Store still has both documents, so the DELETE in the first text never ran.
    EXPECT_EQ(conn().DCount(u"Doc_Store"_s), 2);
    Tx11ProviderItem* docList1 = list.find(u"DocList1"_s);
    EXPECT_FALSE(list.SetParams(u"DocList1"_s, u"Doc_Store.Doc_id;x;1=1"_s).isEmpty()); // server-built parts
    // Fragments carry SQL with bound values. The supplied function runs the statement and adds a
    // Country column to its result.
    docList1->setFragments({BoundSql{u"Doc_Store.Folder_id = ?"_s, {5}}},
                           [](Tx11AdoConnection& c, const BoundSql& statement) {
                               DbResult rows = c.query(statement.sql, statement.params);
                               rows.columns.push_back({u"Country"_s, DbColumnKind::Text});
                               return rows;
                           });
    const DbResult& rows = docList1->open();
    EXPECT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.columns.back().name, u"Country"_s);
}

TEST_P(Providers, SettingsLoadWithDefaultsAndSaveTheEditableRows)
{
    // The base path supplies BackupPath's default: the path plus "/BackUp/".
    TSetupDataRec setup = LoadSetupData(conn(), u"/srv/vellumex"_s);
    EXPECT_EQ(setup.Version, u"1.0.28"_s);
    EXPECT_EQ(setup.Storage_path, u"False"_s);
    EXPECT_EQ(setup.BackupPath, u"/srv/vellumex/BackUp/"_s);
    EXPECT_EQ(setup.BackupCount, 10);
    EXPECT_EQ(setup.DateFormat, u"dd/mm/yyyy"_s);
    EXPECT_TRUE(setup.Orignal_File_Name);
    EXPECT_FALSE(setup.User_id);
    // After the load the test expects 18 Settings rows, row 110 named "User_ID".
    EXPECT_EQ(conn().DCount(u"Settings"_s), 18);
    EXPECT_EQ(conn().DLookup(u"Settings"_s, u"Setting_name"_s, Where(u"Setting_id = 110"_s)).toString(),
              u"User_ID"_s);

    setup.DoBackup = true;
    setup.BackupCount = 3;
    setup.NameSeparator = u"_"_s;
    setup.User_id = true;
    setup.Version = u"9.9"_s;    // not written back
    setup.BackupLastDate = 1234; // not written back
    // Only the editable fields are saved, so the reload keeps Version "1.0.28" and BackupLastDate
    // 0.
    ASSERT_TRUE(SaveSetupData(conn(), setup));
    const TSetupDataRec again = LoadSetupData(conn(), u"/srv/vellumex"_s);
    EXPECT_TRUE(again.DoBackup);
    EXPECT_EQ(again.BackupCount, 3);
    EXPECT_EQ(again.NameSeparator, u"_"_s);
    EXPECT_TRUE(again.User_id);
    EXPECT_EQ(again.Version, u"1.0.28"_s);
    EXPECT_EQ(again.BackupLastDate, 0);
}

TEST_P(Providers, ActivityLogKeepsEveryRow)
{
    // 10:59:00.250 on 2024-03-05, used for all four writes.
    const QDateTime at(QDate(2024, 3, 5), QTime(10, 59, 0, 250));
    // Eight characters repeated 20 times make 160, longer than the 100 that are stored.
    const QString longRemark = u"ملاحظة; "_s.repeated(20);
    EXPECT_TRUE(WriteUserLog(conn(), 2, 0, 1, 0, u"New Folder :a;b 'quoted'"_s, at));
    EXPECT_TRUE(WriteUserLog(conn(), 2, 0, 0, 1, longRemark, at));
    EXPECT_TRUE(WriteUserLog(conn(), 2, 0, 0, 2, u"third"_s, at));
    EXPECT_TRUE(WriteUserLog(conn(), 3, 0, 0, 2, u"other user"_s, at));
    EXPECT_EQ(conn().DCount(u"secLog"_s), 4);
    // Quotes and semicolons in a remark are stored as given.
    EXPECT_EQ(conn().DLookup(u"secLog"_s, u"OP_Remarks"_s, Where(u"Op_folder = 1"_s)).toString(),
              u"New Folder :a;b 'quoted'"_s);
    EXPECT_EQ(conn().DLookup(u"secLog"_s, u"OP_Remarks"_s, Where(u"Op_doc = 1"_s)).toString(),
              longRemark.left(100));
    // Log_time is HHMMSSmmm, so 10:59:00.250 gives 105900250. User 2's second entry at the same
    // moment is stored as 105900251, keeping each row distinct.
    EXPECT_EQ(conn().DLookup(u"secLog"_s, u"Log_time"_s, Where(u"Op_doc = 1"_s)).toInt(), 105900251);
    // User 3's single entry keeps the unbumped time.
    EXPECT_EQ(conn().DLookup(u"secLog"_s, u"Log_time"_s, Where(u"User_id = 3"_s)).toInt(), 105900250);
    // Log_date is yyyymmdd: 20240305.
    EXPECT_EQ(conn().DLookup(u"secLog"_s, u"Log_date"_s, Where(u"User_id = 3"_s)).toInt(), 20240305);

    Tx11ProviderList list(conn());
    ASSERT_EQ(
        list.SetParams(u"User_log"_s, u"Where ([secLog].[User_id] =2)and ([secLog].[Log_Date] >=20240305)"_s),
        QString());
    // All three of user 2's entries come back, on or after that date.
    EXPECT_EQ(list.find(u"User_log"_s)->rows().rows.size(), 3u);
}

// A client sets the parameters and then reads: it gets the rows SetParams read (the statement does
// not run twice), once; every later read runs the statement again and sees what changed, and so
// does a read after a refresh that found the change. What was handed over is not kept.
TEST_P(Providers, ReadHandsOverTheRowsOfSetParamsOnce)
{
    Tx11ProviderList list(conn());
    Tx11ProviderItem& docs = *list.find(u"Doc_Store"_s);
    ASSERT_EQ(list.SetParams(u"Doc_Store"_s, u"5"_s), QString());
    // Inserted after SetParams read, so the first read must not include it.
    ASSERT_TRUE(conn().Exec(u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_type, Doc_ver) "
                            u"VALUES (12, 5, 'late', 11, 0)"_s));
    EXPECT_EQ(docs.read().rows.size(), 2u) << "the rows SetParams read";
    EXPECT_TRUE(docs.rows().rows.empty()) << "the provider keeps no copy of rows it handed over";
    EXPECT_EQ(docs.read().rows.size(), 3u) << "read again";

    // Reads the three rows again, then removes doc 12 and refreshes, so the next read must reflect
    // the deletion.
    ASSERT_EQ(list.SetParams(u"Doc_Store"_s, u"5"_s), QString());
    ASSERT_TRUE(conn().Exec(u"DELETE FROM Doc_Store WHERE Doc_id = 12"_s));
    docs.refresh();
    EXPECT_EQ(docs.read().rows.size(), 2u) << "the refreshed rows";
}
