// The daily backup run, the day zip of the storage folder, and the whole round trip: back up, change
// and delete, restore, and find the archive as it was.

#include "DailyBackup.h"
#include "BackUpRestoreSQLServer.h"
#include "MaintenanceTestSupport.h"
#include "SetupData.h"
#include "StorageZip.h"
#include "Tx11AdoConnection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <zip.h>

#include <thread>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace MaintenanceTest;

namespace {

// One daily run. The defaults describe a normal day: backups on, a count of 10, the last backup
// the day before today, and 20240301 expected as the new last date, so each case sets only what
// differs.
struct DailyCase
{
    const char* name;
    bool doBackup = true;
    int backupCount = 10;
    int lastBackupDate = 20240229;
    int today = 20240301;
    QStringList filesBefore = {}; // in the backup folder; a name ending in "/" is a folder
    bool storageMissing = false;
    bool backupFolderBlocked = false; // BackupPath lies below a file, so it cannot be made
    bool answer = false;              // to the question asked when the clock has gone back
    // outcome is what the run reports, and lastAfter is the last-date setting read back from the
    // database after the run.
    DailyBackupReport::Outcome outcome = DailyBackupReport::Outcome::Done;
    int lastAfter = 20240301;
    bool setTaken = true;
    bool dayFileMade = true;
    QStringList filesAfter = {};
    bool zipFails = false;
    int cleanupErrors = 0;
};

void PrintTo(const DailyCase& c, std::ostream* out)
{
    *out << c.name;
}

using Outcome = DailyBackupReport::Outcome;
using DailyRun = ArchiveCaseTest<DailyCase>;

// Writes the backup settings into the archive and stores one document, so the storage folder holds
// a file to zip. It then lays out the backup folder's files and runs DailyBackup with the clock
// fixed at today and every question answered with the case's answer.
TEST_P(DailyRun, FollowsTheDayRules)
{
    const DailyCase& c = testCase();
    const QString storage = m_database->folder() + u"/storage"_s;
    QString folder = m_database->folder() + u"/backup/"_s;
    // A plain file named blocked stands where a folder of the path must be, so the backup folder
    // cannot be created.
    if (c.backupFolderBlocked) {
        writeFile(m_database->folder() + u"/blocked"_s, "a file");
        folder = m_database->folder() + u"/blocked/backup/"_s;
    }
    Tx11AdoConnection connection(m_database->params());
    ASSERT_TRUE(connection.Open());
    // storageMissing points the setting at a folder that is never made, which makes the zip of the
    // storage folder fail.
    setBackupSettings(connection, c.storageMissing ? storage + u"-missing"_s : storage, folder, c.doBackup,
                      c.backupCount, c.lastBackupDate);
    addFolder(connection, storage, 2, u"F2"_s);
    addDocument(connection, storage, 2, u"F2"_s, 1, "stored container");
    for (const QString& name : c.filesBefore) {
        // A folder gets a subfolder so it is not empty and removing it fails, as CleanUpFails
        // needs.
        if (name.endsWith(u'/'))
            ASSERT_TRUE(QDir().mkpath(folder + name + u"inside"_s));
        else
            writeFile(folder + name, "x");
    }
    // Only when today's day file exists beforehand is its content kept, so the test can check
    // after the run that it was not overwritten.
    const QByteArray dayFileBefore =
        c.filesBefore.contains(u"20240301.Zip"_s) ? QByteArray("x") : QByteArray();

    DailyBackup run(m_database->params(), m_database->folder());
    run.setClock([&] { return at(c.today); });
    run.setConfirm([&](const QString&) { return c.answer; });
    const DailyBackupReport report = run.run();

    EXPECT_EQ(report.outcome, c.outcome) << report.lines().join(u'\n').toStdString();
    EXPECT_EQ(connection.ReadSetting(SettingBackupLastDate, 0).toInt(), c.lastAfter);
    EXPECT_EQ(report.setTaken, c.setTaken);
    EXPECT_EQ(report.dayFileMade, c.dayFileMade);
    EXPECT_EQ(!report.zipError.isEmpty(), c.zipFails) << report.zipError.toStdString();
    EXPECT_EQ(report.cleanupErrors.size(), c.cleanupErrors);
    // Sorted to match the order backupFiles returns, so the comparison does not depend on how a
    // case lists its files.
    QStringList filesAfter = c.filesAfter;
    filesAfter.sort();
    EXPECT_EQ(backupFiles(folder), filesAfter);
    if (!dayFileBefore.isEmpty()) {
        QFile dayFile(folder + u"20240301.Zip"_s);
        ASSERT_TRUE(dayFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(dayFile.readAll(), dayFileBefore);
    }
    // The set the run reports must be the last one in its month file.
    if (report.setTaken) {
        EXPECT_EQ(MonthFile::read(report.monthFile).sets.back().position, report.set.position);
    }
}

// In the ClockGoneBack cases last is 20240415, after today 20240301: declining fails and keeps the
// date, while confirming removes 202404.bak and 20240415.Zip and takes today's backup. CountOfOne
// removes every older month and day file. In CleanUpFails the non-empty folder stays and counts as
// one cleanup error while the rest of the run finishes.
INSTANTIATE_TEST_SUITE_P(
    Backends, DailyRun,
    ::testing::Combine(
        ::testing::Values(DbBackendKind::SQLite, DbBackendKind::PostgreSQL),
        ::testing::Values(
            DailyCase{.name = "SwitchedOff",
                      .doBackup = false,
                      .outcome = Outcome::Disabled,
                      .lastAfter = 20240229,
                      .setTaken = false,
                      .dayFileMade = false},
            // Even without today's day file.
            DailyCase{.name = "TakenAlreadyToday",
                      .lastBackupDate = 20240301,
                      .outcome = Outcome::AlreadyDone,
                      .setTaken = false,
                      .dayFileMade = false},
            DailyCase{.name = "FirstDayOfAMonth",
                      .filesBefore = {u"202402.bak"_s, u"20240229.Zip"_s},
                      .filesAfter = {u"202402.bak"_s, u"202403.bak"_s, u"20240229.Zip"_s, u"20240301.Zip"_s}},
            DailyCase{.name = "CountOfOneKeepsTheNewestOfEach",
                      .backupCount = 1,
                      .filesBefore = {u"202401.bak"_s, u"202402.bak"_s, u"20240228.Zip"_s, u"20240229.zip"_s},
                      .filesAfter = {u"202403.bak"_s, u"20240301.Zip"_s}},
            // A count of 0 would delete what was just taken; it keeps one of each.
            DailyCase{.name = "CountOfZeroKeepsOne",
                      .backupCount = 0,
                      .filesBefore = {u"202402.bak"_s},
                      .filesAfter = {u"202403.bak"_s, u"20240301.Zip"_s}},
            DailyCase{.name = "TodaysDayFileExistsAlready",
                      .filesBefore = {u"20240301.Zip"_s},
                      .dayFileMade = false,
                      .filesAfter = {u"202403.bak"_s, u"20240301.Zip"_s}},
            DailyCase{.name = "ClockGoneBackAndDeclined",
                      .lastBackupDate = 20240415,
                      .outcome = Outcome::Failed,
                      .lastAfter = 20240415,
                      .setTaken = false,
                      .dayFileMade = false},
            DailyCase{.name = "ClockGoneBackAndConfirmed",
                      .lastBackupDate = 20240415,
                      .filesBefore = {u"202404.bak"_s, u"20240415.Zip"_s},
                      .answer = true,
                      .filesAfter = {u"202403.bak"_s, u"20240301.Zip"_s}},
            DailyCase{.name = "BackupFolderCannotBeMade",
                      .backupFolderBlocked = true,
                      .outcome = Outcome::Failed,
                      .lastAfter = 20240229,
                      .setTaken = false,
                      .dayFileMade = false},
            // A failed zip is reported and the run goes on: the date is saved all the same.
            DailyCase{.name = "ZipFails",
                      .storageMissing = true,
                      .dayFileMade = false,
                      .filesAfter = {u"202403.bak"_s},
                      .zipFails = true},
            DailyCase{.name = "CleanUpFails",
                      .backupCount = 1,
                      .filesBefore = {u"202312.bak/"_s},
                      .filesAfter = {u"202312.bak"_s, u"202403.bak"_s, u"20240301.Zip"_s},
                      .cleanupErrors = 1})),
    CaseName<DailyCase>);

// Two servers on one PostgreSQL archive start their daily runs at once. Their backup folders may be
// different folders of the same name on two machines, so only the database can make them take
// turns: one takes the backup, the other finds it taken.
TEST(DailyRunOnASharedArchive, IsTakenByOneServerOnly)
{
    std::unique_ptr<TestDatabase> database;
    setUpArchive(DbBackendKind::PostgreSQL, database);
    // setUpArchive can skip the test or fail it fatally; in either case the database must not be
    // used, so the test stops here.
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
        return;
    const QString storage = database->folder() + u"/storage"_s;
    Tx11AdoConnection connection(database->params());
    ASSERT_TRUE(connection.Open());
    setBackupSettings(connection, storage, database->folder() + u"/backup/"_s, true, 10, 20240229);
    addFolder(connection, storage, 2, u"F2"_s);
    addDocument(connection, storage, 2, u"F2"_s, 1, "stored container");

    // Each call builds its own DailyBackup with its clock fixed at 20240301, as a second server
    // would.
    const auto runOnce = [&] {
        DailyBackup run(database->params(), database->folder());
        run.setClock([] { return at(20240301); });
        return run.run();
    };
    // The lock is held while a run works: one held here keeps both waiting until it goes.
    Tx11AdoConnection holder(database->params());
    ASSERT_TRUE(holder.Open());
    // The holder takes the advisory lock under the key the runs use. pg_try_advisory_lock returns
    // at once, and the CASE turns its result into 1 when the lock was obtained.
    ASSERT_EQ(
        holder.query(u"SELECT CASE WHEN pg_try_advisory_lock(?) THEN 1 ELSE 0 END"_s, {qint64(0x5658424B)})
            .rows.front()
            .value(0)
            .toInt(),
        1);
    // Both reports are written by the threads and read only after both joins.
    DailyBackupReport first, second;
    std::thread a([&] { first = runOnce(); });
    std::thread b([&] { second = runOnce(); });
    // Half a second gives both runs time to reach the lock; the unchanged date shows that neither
    // got past it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(connection.ReadSetting(SettingBackupLastDate, 0).toInt(), 20240229) << "nothing ran yet";
    // Releasing the lock lets the waiting runs go one after the other: the first takes the set and
    // saves 20240301, and the second then finds it taken.
    holder.query(u"SELECT CASE WHEN pg_advisory_unlock(?) THEN 1 ELSE 0 END"_s, {qint64(0x5658424B)});
    a.join();
    b.join();
    // Exactly one set is taken in total, and one of the two reports AlreadyDone, whichever thread
    // came first.
    const int taken = int(first.setTaken) + int(second.setTaken);
    EXPECT_EQ(taken, 1) << first.lines().join(u'\n').toStdString() << "\n"
                        << second.lines().join(u'\n').toStdString();
    EXPECT_TRUE(first.outcome == Outcome::AlreadyDone || second.outcome == Outcome::AlreadyDone);
    EXPECT_EQ(connection.ReadSetting(SettingBackupLastDate, 0).toInt(), 20240301);
}

// Runs an external program and waits up to 60 seconds. It hands back the program's standard output
// decoded as UTF-8 and returns its exit code.
int runProgram(const QString& program, const QStringList& args, QString* out)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LC_ALL"_s, u"C.UTF-8"_s); // names as UTF-8, not escaped
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(60'000);
    *out = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitCode();
}

// Six files are written, one of them inside the backup folder within storage. zipFolder is told to
// leave that folder out, so 5 files are counted.
TEST(DayZip, HoldsEveryStoredFileAndPutsThemBack)
{
    QTemporaryDir dir;
    const QString storage = dir.filePath(u"storage"_s);
    writeFile(storage + u"/0A1B2C3D4E5F60718293A4B5C6D7E8F9/0123456789ABCDEF0123456789ABCDEF"_s,
              randomBytes(70'000));
    writeFile(storage + u"/0A1B2C3D4E5F60718293A4B5C6D7E8F9/FEDCBA9876543210FEDCBA9876543210"_s,
              QByteArray());
    writeFile(storage + u"/11111111111111111111111111111111/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"_s,
              randomBytes(1000));
    writeFile(storage + u"/أرشيف قديم/ملف.txt"_s, "نص");
    writeFile(storage + u"/root file in the storage path"_s, "root");
    QDir().mkpath(storage + u"/22222222222222222222222222222222"_s); // a folder without documents yet
    writeFile(storage + u"/backup/202403.bak"_s, "the backup folder inside the storage folder");
    const QString backupFolder = storage + u"/backup"_s;
    const QString zipFile = backupFolder + u"/20240301.Zip"_s;

    const StorageZip::ZipSummary summary = StorageZip::zipFolder(storage, zipFile, backupFolder);
    EXPECT_EQ(summary.files, 5);

    QString listing;
    // unzip -Z1 lists one entry name per line. Sorted, they must be the five files plus a folder
    // entry for each of the four folders, the empty one included, and nothing from backup.
    ASSERT_EQ(runProgram(u"unzip"_s, {u"-Z1"_s, zipFile}, &listing), 0);
    QStringList entries = listing.split(u'\n', Qt::SkipEmptyParts);
    entries.sort();
    EXPECT_EQ(entries,
              (QStringList{u"0A1B2C3D4E5F60718293A4B5C6D7E8F9/"_s,
                           u"0A1B2C3D4E5F60718293A4B5C6D7E8F9/0123456789ABCDEF0123456789ABCDEF"_s,
                           u"0A1B2C3D4E5F60718293A4B5C6D7E8F9/FEDCBA9876543210FEDCBA9876543210"_s,
                           u"11111111111111111111111111111111/"_s,
                           u"11111111111111111111111111111111/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"_s,
                           u"22222222222222222222222222222222/"_s, u"root file in the storage path"_s,
                           u"أرشيف قديم/"_s, u"أرشيف قديم/ملف.txt"_s}));
    QString verbose;
    ASSERT_EQ(runProgram(u"unzip"_s, {u"-v"_s, zipFile}, &verbose), 0);
    // unzip -v shows each entry's method: none may be deflated, and all 9 entries must be Stored,
    // without compression.
    EXPECT_FALSE(verbose.contains(u"Defl"_s)) << verbose.toStdString();
    EXPECT_EQ(verbose.count(u" Stored "_s), 9) << verbose.toStdString();

    // The folder is made to hold exactly what the zip holds; the backup folder inside stays.
    const auto before = folderContent(storage);
    // One file is deleted, one changed and one added in a new folder; restoring must undo all
    // three.
    QFile::remove(storage + u"/11111111111111111111111111111111/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"_s);
    writeFile(storage + u"/0A1B2C3D4E5F60718293A4B5C6D7E8F9/0123456789ABCDEF0123456789ABCDEF"_s, "changed");
    writeFile(storage + u"/33333333333333333333333333333333/BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB"_s,
              "added later");
    StorageZip::restoreFolder(zipFile, storage, backupFolder);
    EXPECT_EQ(folderContent(storage), before);
    // Afterwards the temporary folder holds only storage, so zipping and restoring left no working
    // files beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{u"storage"_s});
}

// Even with nothing to zip a day file is written, and restoring it empties the folder by removing
// the file added later.
TEST(DayZip, AnEmptyStorageFolderGivesAnEmptyDayFile)
{
    QTemporaryDir dir;
    const QString storage = dir.filePath(u"storage"_s);
    QDir().mkpath(storage);
    const QString zipFile = dir.filePath(u"20240301.Zip"_s);
    StorageZip::zipFolder(storage, zipFile);
    ASSERT_TRUE(QFile::exists(zipFile));
    writeFile(storage + u"/later"_s, "x");
    StorageZip::restoreFolder(zipFile, storage);
    EXPECT_TRUE(folderContent(storage).isEmpty());
}

// A backup folder that is the storage folder itself, given once with a trailing slash and once
// without, is refused for both zipping and restoring. The folder keeps its two files, and no new
// day file appears.
TEST(DayZip, ABackupFolderThatIsTheStorageFolderIsRefused)
{
    QTemporaryDir dir;
    const QString storage = dir.filePath(u"storage"_s);
    writeFile(storage + u"/202403.bak"_s, "a backup");
    writeFile(storage + u"/20240301.Zip"_s, "a day file");
    EXPECT_THROW(StorageZip::zipFolder(storage, storage + u"/20240302.Zip"_s, storage + u'/'), BackupError);
    EXPECT_THROW(StorageZip::restoreFolder(storage + u"/20240301.Zip"_s, storage, storage), BackupError);
    EXPECT_EQ(folderContent(storage).size(), 2);
}

TEST(DayZip, AZipThatWouldWriteOutsideTheFolderIsRefusedWhole)
{
    QTemporaryDir dir;
    const QString storage = dir.filePath(u"storage"_s);
    writeFile(storage + u"/kept"_s, "kept");
    // Each round builds a zip with a harmless entry followed by one whose name leads out of the
    // folder, by .., an absolute path or backslashes.
    for (const char* evil : {"../outside", "/etc/absolute", "a/../../up", "a\\..\\..\\back"}) {
        const QString zipFile = dir.filePath(u"evil.zip"_s);
        // ZIP_CREATE opens an existing archive rather than starting a new one, so the previous
        // round's zip is removed to keep only two entries.
        QFile::remove(zipFile);
        int code = 0;
        zip_t* za = zip_open(QFile::encodeName(zipFile).constData(), ZIP_CREATE, &code);
        ASSERT_NE(za, nullptr);
        for (const char* name : {"good", evil}) {
            // The buffer is a string literal, so the last argument 0 tells libzip not to free it.
            zip_source_t* source = zip_source_buffer(za, "bad", 3, 0);
            ASSERT_GE(zip_file_add(za, name, source, 0), 0) << name;
        }
        ASSERT_EQ(zip_close(za), 0);

        // The refusal must be whole: not even the harmless entry, listed first, may be written, so
        // the folder still holds only kept.
        EXPECT_THROW(StorageZip::restoreFolder(zipFile, storage), BackupError) << evil;
        EXPECT_EQ(folderContent(storage), (QMap<QString, QByteArray>{{u"kept"_s, "kept"}})) << evil;
        EXPECT_FALSE(QFile::exists(dir.filePath(u"outside"_s)));
    }
}

class BackupRoundTrip : public ArchiveTest
{
};

// Round trip on a varied archive: two folders with documents of 20000 to 80000 random bytes and
// one empty folder. Backups are on with a count of 5 and a last date of 0, so a backup is due.
TEST_P(BackupRoundTrip, RestoresTheArchiveAsItWasAtTheBackup)
{
    const QString storage = database().folder() + u"/storage"_s;
    const QString backupFolder = database().folder() + u"/backup/"_s;
    addFolder(conn(), storage, 2, u"9F3C1A0B7E2D4C6A8B1F2E3D4C5B6A79"_s);
    addFolder(conn(), storage, 3, u"0F0E0D0C0B0A09080706050403020100"_s);
    addFolder(conn(), storage, 4, u"44444444444444444444444444444444"_s); // no documents yet
    for (int doc = 1; doc <= 4; ++doc)
        addDocument(conn(), storage, doc <= 2 ? 2 : 3,
                    doc <= 2 ? u"9F3C1A0B7E2D4C6A8B1F2E3D4C5B6A79"_s : u"0F0E0D0C0B0A09080706050403020100"_s,
                    doc, randomBytes(20'000 * doc));
    setBackupSettings(conn(), storage, backupFolder, true, 5, 0);
    LoadSetupData(conn(), database().folder()); // every setting row is there before the picture is taken
    const QStringList rowsAtBackup = databaseRows(conn());
    const auto filesAtBackup = folderContent(storage);

    DailyBackup run(database().params(), database().folder());
    run.setClock([] { return at(20240305); });
    const DailyBackupReport report = run.run();
    ASSERT_EQ(report.outcome, DailyBackupReport::Outcome::Done) << report.lines().join(u'\n').toStdString();
    ASSERT_TRUE(report.setTaken && report.dayFileMade);

    // Rows and files change and go.
    const QString folder3 = storage + u"/0F0E0D0C0B0A09080706050403020100/"_s;
    ASSERT_TRUE(conn().Exec(u"DELETE FROM Doc_Store WHERE Doc_id = 3"_s));
    ASSERT_TRUE(conn().Exec(u"DELETE FROM Doc_Ver WHERE Doc_id = 3"_s));
    // A stored file is named by its document id as 32 hexadecimal digits padded with zeros, so
    // document 3 gives 31 zeros and a 3.
    ASSERT_TRUE(QFile::remove(folder3 + u"%1"_s.arg(3, 32, 16, QChar(u'0'))));
    ASSERT_TRUE(
        conn().Exec(u"UPDATE Doc_Store SET Doc_name = 'renamed', Remarks = 'edited' WHERE Doc_id = 1"_s));
    writeFile(folder3 + u"%1"_s.arg(4, 32, 16, QChar(u'0')), "overwritten");
    addDocument(conn(), storage, 2, u"9F3C1A0B7E2D4C6A8B1F2E3D4C5B6A79"_s, 5, "added after the backup");
    ASSERT_TRUE(QDir(storage + u"/44444444444444444444444444444444"_s).removeRecursively());
    // A setting changes too, so restoring the rows must also undo a settings change.
    conn().SaveSetting(SettingBackupCount, u"BackupCount"_s, 2);
    ASSERT_NE(databaseRows(conn()), rowsAtBackup);

    // Restore the set, then the files of that day.
    conn().Close();
    BackUpRestoreSQLServer restorer(database().params());
    ASSERT_TRUE(restorer.RestoreSQLDataBase(report.monthFile, report.set.position))
        << restorer.errorMessage().toStdString();
    ASSERT_TRUE(conn().Open());
    // The storage and backup paths are read from the restored settings, and the day file is then
    // restored into storage with the backup folder left out.
    const TSetupDataRec restored = LoadSetupData(conn(), database().folder());
    StorageZip::restoreFolder(report.dayFile, restored.Storage_path, restored.BackupPath);

    EXPECT_EQ(databaseRows(conn()), rowsAtBackup);
    EXPECT_EQ(folderContent(storage), filesAtBackup);
}

VELLUMEX_ON_BOTH_BACKENDS(BackupRoundTrip);

} // namespace
