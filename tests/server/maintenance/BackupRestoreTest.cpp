// Backups of the archive database into month files and the restore of a chosen set, on both backends.

#include "ArchiveBuilder.h"
#include "BackUpRestoreSQLServer.h"
#include "DatabaseSnapshot.h"
#include "MaintenanceTestSupport.h"
#include "RecordingSink.h"
#include "TestDatabase.h"
#include "Tx11AdoConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::Literals::StringLiterals;
using namespace MaintenanceTest;

namespace {

// Fixture for tests that run on an archive database of either backend. SetUp makes a backup folder
// and a storage folder under the database's folder, and m_now is the date that every server made
// by backupServer reports as now.
class BackupOnBackend : public ArchiveTest
{
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        // When the base fixture skipped the test or failed it, there may be no database to put
        // folders in, so nothing more is set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The trailing slash lets monthFile join a bare file name straight onto it, as in
        // …/backup/202403.bak.
        m_backupFolder = database().folder() + u"/backup/"_s;
        m_storage = database().folder() + u"/storage"_s;
        ASSERT_TRUE(QDir().mkpath(m_backupFolder));
        ASSERT_TRUE(QDir().mkpath(m_storage));
    }

    // The clock lambda reads m_now at each call, not when the server is made. A test may therefore
    // make the server first and set m_now afterwards, as RestoresExactlyTheChosenSet does.
    std::unique_ptr<BackUpRestoreSQLServer> backupServer()
    {
        auto server = std::make_unique<BackUpRestoreSQLServer>(database().params());
        server->setClock([this] { return m_now; });
        return server;
    }

    QString monthFile(const QString& name) const { return m_backupFolder + name; }

    int setsIn(const QString& name) { return int(MonthFile::read(monthFile(name)).sets.size()); }

    // Restores a set with the test's own connection closed, as the server is, and opens it again.
    bool restoreSet(const QString& file, int position, QString* error = nullptr)
    {
        // The connection is opened again whatever the restore returned, and a failure to reopen
        // only marks the test failed. Callers still get ok and can go on to compare rows.
        conn().Close();
        auto server = backupServer();
        const bool ok = server->RestoreSQLDataBase(file, position);
        if (error)
            *error = server->errorMessage();
        EXPECT_TRUE(conn().Open()) << conn().ErrorMessage().toStdString();
        return ok;
    }

    QString m_backupFolder;
    QString m_storage;
    QDateTime m_now;
};

// One run of BackUpSQLDataBase after a history of earlier backups. Days are yyyymmdd numbers that
// at() turns into times.
struct DecisionCase
{
    const char* name;
    std::vector<int> earlierBackups; // days on which backups were taken before; the last is L
    // Month files removed after the history is built, to see whether the next backup notices they
    // are gone.
    QStringList deletedByHand;
    QStringList otherFiles; // day files lying in the backup folder
    int today;
    std::optional<bool> answer; // to the question, when it is to be asked
    // result is what the final BackUpSQLDataBase call returns, and lastAfter is the value that
    // call leaves in its last-date argument.
    bool result;
    int lastAfter;
    std::map<QString, int> setsAfter; // every month file afterwards, with its number of sets
    QStringList otherFilesAfter;
};

void PrintTo(const DecisionCase& c, std::ostream* out)
{
    *out << c.name;
}

using BackupDecision = ArchiveCaseTest<DecisionCase>;

// The history is made with the same server and the same last variable. Each earlier backup
// therefore sees the date the one before it left, as the saved setting would hold it between runs.
TEST_P(BackupDecision, TakesTheBackupThatIsDue)
{
    const DecisionCase& c = testCase();
    QDateTime now;
    const QString folder = m_database->folder() + u"/backup"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    BackUpRestoreSQLServer server(m_database->params());
    server.setClock([&] { return now; });
    // A start of 0 stands for no backup ever taken; FirstBackupEver shows that the first call then
    // succeeds and sets it to today.
    int last = 0;
    for (int day : c.earlierBackups) {
        now = at(day);
        ASSERT_TRUE(server.BackUpSQLDataBase(folder, last)) << server.errorMessage().toStdString();
    }
    for (const QString& name : c.deletedByHand)
        ASSERT_TRUE(QFile::remove(folder + u'/' + name));
    // The day files hold placeholder bytes; only their names matter, since the test checks which
    // of them survive.
    for (const QString& name : c.otherFiles)
        writeFile(folder + u'/' + name, "zip");

    ScopedSink sink;
    // A queued answer is given to the one question the server is expected to ask. When none is
    // queued, the checks below require that nothing at all is shown.
    if (c.answer)
        sink.sink->answers.push_back(*c.answer);
    now = at(c.today);
    EXPECT_EQ(server.BackUpSQLDataBase(folder, last), c.result) << server.errorMessage().toStdString();
    EXPECT_EQ(last, c.lastAfter);

    if (c.answer) {
        ASSERT_EQ(sink.sink->shown.size(), 1u);
        EXPECT_EQ(sink.sink->shown[0].kind, MsgKind::Question);
        EXPECT_TRUE(sink.sink->shown[0].text.startsWith(BackUpRestoreSQLServer::clockBackQuestion()));
    } else {
        EXPECT_TRUE(sink.sink->shown.empty());
    }
    std::map<QString, int> sets;
    // Counts the sets in each month file left in the folder, so a month file that should be gone
    // shows up as an extra key in the map.
    for (const QString& name : QDir(folder).entryList({u"*.bak"_s}, QDir::Files))
        sets[name] = int(MonthFile::read(folder + u'/' + name).sets.size());
    EXPECT_EQ(sets, c.setsAfter);
    EXPECT_EQ(QDir(folder).entryList({u"*.Zip"_s}, QDir::Files, QDir::Name), c.otherFilesAfter);
}

// In the clock-back cases the history leaves 202403.bak and 202404.bak with one set each and last
// at 20240415, and today 20240310 is earlier, so the question is asked. Yes drops 202404.bak and
// 20240415.Zip, adds a second set to 202403.bak and sets last to 20240310; no returns false and
// changes nothing. On the same day a present month file gets no second set, but a deleted one is
// made again.
INSTANTIATE_TEST_SUITE_P(
    Backends, BackupDecision,
    ::testing::Combine(
        ::testing::Values(DbBackendKind::SQLite, DbBackendKind::PostgreSQL),
        ::testing::Values(
            DecisionCase{
                "FirstBackupEver", {}, {}, {}, 20240305, {}, true, 20240305, {{u"202403.bak"_s, 1}}, {}},
            DecisionCase{"SameDayWithTheFilePresent",
                         {20240305},
                         {},
                         {},
                         20240305,
                         {},
                         true,
                         20240305,
                         {{u"202403.bak"_s, 1}},
                         {}},
            DecisionCase{"SameDayAfterTheMonthFileWasDeletedByHand",
                         {20240305},
                         {u"202403.bak"_s},
                         {},
                         20240305,
                         {},
                         true,
                         20240305,
                         {{u"202403.bak"_s, 1}},
                         {}},
            DecisionCase{"LaterDayOfTheMonth",
                         {20240305},
                         {},
                         {},
                         20240306,
                         {},
                         true,
                         20240306,
                         {{u"202403.bak"_s, 2}},
                         {}},
            DecisionCase{"NewMonth",
                         {20240331},
                         {},
                         {},
                         20240401,
                         {},
                         true,
                         20240401,
                         {{u"202403.bak"_s, 1}, {u"202404.bak"_s, 1}},
                         {}},
            DecisionCase{"ClockSetBackAnsweredYes",
                         {20240305, 20240415},
                         {},
                         {u"20240301.Zip"_s, u"20240310.Zip"_s, u"20240415.Zip"_s},
                         20240310,
                         true,
                         true,
                         20240310,
                         {{u"202403.bak"_s, 2}},
                         {u"20240301.Zip"_s, u"20240310.Zip"_s}},
            DecisionCase{"ClockSetBackAnsweredNo",
                         {20240305, 20240415},
                         {},
                         {u"20240301.Zip"_s, u"20240310.Zip"_s, u"20240415.Zip"_s},
                         20240310,
                         false,
                         false,
                         20240415,
                         {{u"202403.bak"_s, 1}, {u"202404.bak"_s, 1}},
                         {u"20240301.Zip"_s, u"20240310.Zip"_s, u"20240415.Zip"_s}})),
    CaseName<DecisionCase>);

// Two sets go into one month file as positions 1 and 2, in the order taken. Each restore must
// bring back exactly the rows seen when its set was taken, neither the later state nor the emptied
// one.
TEST_P(BackupOnBackend, RestoresExactlyTheChosenSet)
{
    const QString file = monthFile(u"202403.bak"_s);
    auto server = backupServer();
    m_now = at(20240305);
    addFolder(conn(), m_storage, 2, u"AAAA"_s);
    addDocument(conn(), m_storage, 2, u"AAAA"_s, 1, "first");
    const QStringList first = databaseRows(conn());
    ASSERT_TRUE(server->SQLServerDBBackup(file)) << server->errorMessage().toStdString();

    addDocument(conn(), m_storage, 2, u"AAAA"_s, 2, "second");
    // Changing a row that set 1 already holds, not only adding one, makes a restore of set 1 also
    // undo the edit.
    ASSERT_TRUE(conn().Exec(u"UPDATE Doc_Store SET Remarks = 'changed' WHERE Doc_id = 1"_s));
    const QStringList second = databaseRows(conn());
    ASSERT_TRUE(server->SQLServerDBBackup(file)) << server->errorMessage().toStdString();

    ASSERT_TRUE(conn().Exec(u"DELETE FROM Doc_Store"_s));
    ASSERT_TRUE(conn().Exec(u"DELETE FROM Doc_Ver WHERE Doc_id = 1"_s));
    // The emptied rows must differ from what set 2 holds, or restoring it would prove nothing.
    ASSERT_NE(databaseRows(conn()), second);

    QString error;
    {
        // A PostgreSQL session left on the database is ended rather than blocking the restore.
        Tx11AdoConnection straggler(database().params());
        // The extra session is opened only on PostgreSQL and stays open through the restore,
        // closing when the block ends.
        if (GetParam() == DbBackendKind::PostgreSQL) {
            ASSERT_TRUE(straggler.Open());
        }
        ASSERT_TRUE(restoreSet(file, 1, &error)) << error.toStdString();
    }
    EXPECT_EQ(databaseRows(conn()), first);
    ASSERT_TRUE(restoreSet(file, 2, &error)) << error.toStdString();
    EXPECT_EQ(databaseRows(conn()), second);
    // The restored database is a working archive: writes go on as before.
    addDocument(conn(), m_storage, 2, u"AAAA"_s, 3, "third");
    EXPECT_EQ(conn().DCount(u"Doc_Store"_s), 3);
}

// Five restores that must each fail with a reason and change no row: a damaged set, three
// well-formed sets of the wrong database, backend or content, and a position past the end.
TEST_P(BackupOnBackend, AFailedRestoreLeavesTheDatabaseAsItWas)
{
    const QString file = monthFile(u"202403.bak"_s);
    m_now = at(20240305);
    auto server = backupServer();
    addFolder(conn(), m_storage, 2, u"AAAA"_s);
    ASSERT_TRUE(server->SQLServerDBBackup(file))
        << server->errorMessage().toStdString(); // set 1, damaged below

    // Sets 2 to 4: sound snapshots that must not go in: of another database, on another backend,
    // and of a database that is no archive.
    const QString snapshot = m_backupFolder + u"snapshot.tmp"_s;
    DatabaseSnapshot::take(database().params(), snapshot);
    BackupSetInfo info;
    info.backend = database().params().backend;
    // Set 2 has the same backend but is labelled as another database.
    info.database = u"someone_else"_s;
    MonthFile::append(file, snapshot, info);
    // Set 3 has the right database label but the other backend, with SQLite and PostgreSQL
    // swapped.
    info.database = DatabaseSnapshot::databaseLabel(database().params());
    info.backend = info.backend == DbBackendKind::SQLite ? DbBackendKind::PostgreSQL : DbBackendKind::SQLite;
    MonthFile::append(file, snapshot, info);
    {
        // Set 4 is a database of the test's backend holding only an unrelated table. Its snapshot
        // is taken again over the path already appended for sets 2 and 3.
        TestDatabase empty(GetParam());
        Tx11AdoConnection emptyConnection(empty.params());
        ASSERT_TRUE(emptyConnection.Open());
        ASSERT_TRUE(emptyConnection.Exec(u"CREATE TABLE Unrelated (id INTEGER)"_s));
        emptyConnection.Close();
        DatabaseSnapshot::take(empty.params(), snapshot);
    }
    // The label is still the one from set 3, so only the content makes set 4 wrong.
    info.backend = database().params().backend;
    MonthFile::append(file, snapshot, info);
    QFile::remove(snapshot);
    {
        // offset and size place set 1 inside the month file. Writing in its middle damages the set
        // while the file's list of sets stays readable; for example, offset 512 and size 4000
        // write at 2512.
        const BackupSetInfo set1 = MonthFile::read(file).sets.front();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(qint64(set1.offset + set1.size / 2));
        f.write("garbage");
    }

    // Added after every set was taken, so any restore that went through would change the rows and
    // fail the comparison with before.
    addDocument(conn(), m_storage, 2, u"AAAA"_s, 1, "kept");
    const QStringList before = databaseRows(conn());
    // Each reason is a fragment the error message must contain; position 9 lies past the four sets
    // in the file.
    const std::pair<int, const char*> cases[] = {{1, "damaged"},
                                                 {2, "someone_else"},
                                                 {3, "backup; the archive database is on"},
                                                 {4, "holds no archive"},
                                                 {9, "There is no backup set 9"}};
    for (const auto& [position, reason] : cases) {
        QString error;
        EXPECT_FALSE(restoreSet(file, position, &error)) << "set " << position;
        EXPECT_TRUE(error.contains(QString::fromUtf8(reason))) << error.toStdString();
        EXPECT_EQ(databaseRows(conn()), before) << "set " << position;
    }

    // Nothing of the attempts is left behind.
    if (GetParam() == DbBackendKind::SQLite) {
        const QStringList leftovers =
            QDir(database().folder()).entryList({u".*"_s}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(u", "_s).toStdString();
    } else {
        const DbResult r = conn().query(u"SELECT datname FROM pg_database WHERE datname LIKE ?"_s,
                                        {u"vx\\_restore\\_%1\\_%"_s.arg(QCoreApplication::applicationPid())});
        EXPECT_TRUE(r.rows.empty());
    }
}

VELLUMEX_ON_BOTH_BACKENDS(BackupOnBackend);

// kMonthFilePattern picks only yyyymm.bak names, so notes.bak is never counted or removed. Of four
// month files, a count of 3 removes just the oldest, 202401.bak.
TEST(BackupRetention, KeepsTheNewestOfItsOwnFilesAndReportsWhatItCannotDelete)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    for (const char* name : {"202401.bak", "202402.bak", "202403.bak", "202404.bak", "notes.bak",
                             "20240301.Zip", "20240302.zip", "20240303.ZIP"})
        writeFile(folder + u'/' + QString::fromLatin1(name), "x");

    auto r = BackUpRestoreSQLServer::DeleteLocalExtraBackupFiles(3, folder,
                                                                 BackUpRestoreSQLServer::kMonthFilePattern);
    EXPECT_EQ(r.removed, QStringList{u"202401.bak"_s});
    EXPECT_TRUE(r.errors.isEmpty());
    // The day pattern matches Zip, zip and ZIP alike. With a count of 1 the newest, 20240303.ZIP,
    // is kept and the other two go.
    r = BackUpRestoreSQLServer::DeleteLocalExtraBackupFiles(1, folder,
                                                            BackUpRestoreSQLServer::kDayFilePattern);
    EXPECT_EQ(r.removed, (QStringList{u"20240301.Zip"_s, u"20240302.zip"_s}));

    // Something that cannot be deleted is reported; the rest of the clean-up goes on.
    ASSERT_TRUE(QDir().mkpath(folder + u"/202312.bak/inside"_s));
    r = BackUpRestoreSQLServer::DeleteLocalExtraBackupFiles(2, folder,
                                                            BackUpRestoreSQLServer::kMonthFilePattern);
    EXPECT_EQ(r.removed, QStringList{u"202402.bak"_s});
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_TRUE(r.errors[0].contains(u"202312.bak"_s));
    // The expected list is in code point order, where a dot sorts before digits: 202403.bak comes
    // before 20240303.ZIP, and that before 202404.bak.
    EXPECT_EQ(backupFiles(folder), (QStringList{u"202312.bak"_s, u"202403.bak"_s, u"20240303.ZIP"_s,
                                                u"202404.bak"_s, u"notes.bak"_s}));
}

} // namespace
