// The maintenance commands of the server program, run as a user runs them, on a SQLite archive.

#include "BackUpRestoreSQLServer.h"
#include "MaintenanceTestSupport.h"
#include "SetupData.h"
#include "Tx11AdoConnection.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::Literals::StringLiterals;
using namespace MaintenanceTest;

namespace {

// What one run of the server binary left behind: its exit code, and its standard output and error
// read as UTF-8.
struct Result
{
    int exitCode = -1;
    QString out;
    QString err;
};

// A serving server on a free port; stopped when the object goes, unless it has stopped already.
class ServingServer
{
public:
    // Starts `serve` and reads its standard output until "serving on" appears, or until a
    // 30-second wait brings no more output; serving() reports whether the line came.
    explicit ServingServer(const QString& config)
    {
        m_process.start(QStringLiteral(VELLUMEX_SERVER_BIN),
                        {u"serve"_s, u"--port"_s, u"0"_s, u"--config"_s, config});
        QString output;
        // Output can arrive in pieces, so the marker is searched for in everything read so far.
        // The loop stops once waitForReadyRead returns false.
        while (!output.contains(u"serving on"_s) && m_process.waitForReadyRead(30'000))
            output += QString::fromUtf8(m_process.readAllStandardOutput());
        m_serving = output.contains(u"serving on"_s);
    }
    // Sends SIGTERM and waits up to 30 s. When the server has already ended, for example after
    // restore --stop-server, nothing is sent.
    ~ServingServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGTERM);
            m_process.waitForFinished(30'000);
        }
    }
    bool serving() const { return m_serving; }
    // Lets a test wait on the server and read its state and exit code.
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    bool m_serving = false;
};

// Each test gets a fresh temporary folder holding the config, storage and backup folders. SetUp
// builds the archive there through the binary's own init and options commands, so every test
// starts from the same archive with backups switched on.
class MaintenanceCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // init receives the name of the variable that holds the password through --password-env,
        // not the password itself.
        env.insert(u"VX_ADMIN_PW"_s, u"s3cret"_s);
        const Result init =
            run({u"init"_s, u"--name"_s, u"Archive"_s, u"--storage"_s, m_storage, u"--group"_s, u"Admins"_s,
                 u"--user"_s, u"admin"_s, u"--password-env"_s, u"VX_ADMIN_PW"_s},
                env);
        ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
        // Switches backups on and points them at the temporary backup folder, so no test writes
        // backups anywhere else.
        const Result options = run(
            {u"options"_s, u"--setting"_s, u"DoBackup=True"_s, u"--setting"_s, u"BackupPath="_s + m_backup});
        ASSERT_EQ(options.exitCode, 0) << options.err.toStdString();
        // A single stored file of 50,000 random bytes, which the restore test deletes and then
        // gets back.
        writeFile(m_storage + u"/ABCDEF0123456789ABCDEF0123456789/00112233445566778899AABBCCDDEEFF"_s,
                  randomBytes(50'000));
    }

    Result run(const QStringList& args,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        p.setProcessEnvironment(env);
        // Every command is pointed at this fixture's config file, which is how separate runs all
        // find the same archive.
        p.start(QStringLiteral(VELLUMEX_SERVER_BIN), args + QStringList{u"--config"_s, m_config});
        p.waitForFinished(120'000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // The rows, less BackupLastDate: the run saves it after it has taken the snapshot.
    static QStringList rowsWithoutLastBackupDate(Tx11AdoConnection& connection)
    {
        QStringList rows = databaseRows(connection);
        // databaseRows starts each line with the table name and then the first column, so this
        // drops only the Settings row whose first column is 6.
        rows.removeIf([](const QString& row) { return row.startsWith(u"Settings: 6 |"_s); });
        return rows;
    }

    ConnectionParams archive() const
    {
        // The SQLite file the tests open directly, to read what the commands wrote or to change it
        // behind their back.
        return {DbBackendKind::SQLite, m_dir.filePath(u"Archive.vxdb"_s), {}, 0, {}, {}};
    }

    QVariant setting(int id)
    {
        // A new connection on every call, so a value saved by another process since the previous
        // read is seen.
        Tx11AdoConnection connection(archive());
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_TRUE(connection.Open());
        return connection.ReadSetting(id, QString());
    }

    QString monthFile() const
    {
        const QDate today = QDate::currentDate();
        // The month file the backup writes for today's year and month in the backup folder.
        return BackUpRestoreSQLServer::monthFileName(m_backup, today.year(), today.month());
    }

    // Declared first because members are initialised in declaration order, and the three paths
    // below are built from m_dir.
    QTemporaryDir m_dir;
    QString m_config = m_dir.filePath(u"server.ini"_s);
    QString m_storage = m_dir.filePath(u"storage"_s);
    QString m_backup = m_dir.filePath(u"backup"_s);
};

// Backs up, then changes a row and deletes the stored file. It checks that restore refuses while a
// server is serving, that --stop-server stops the server with exit code 0 and brings back the
// backed-up rows, and that restore-files brings the file back from today's backup.
TEST_F(MaintenanceCommand, RestoreWaitsForTheServingServerToBeStopped)
{
    const Result backup = run({u"backup"_s});
    ASSERT_EQ(backup.exitCode, 0) << backup.err.toStdString();
    Tx11AdoConnection connection(archive());
    ASSERT_TRUE(connection.Open());
    const QStringList rowsAtBackup = rowsWithoutLastBackupDate(connection);
    ASSERT_TRUE(connection.Exec(u"UPDATE Folders SET Caption = 'changed after the backup'"_s));
    connection.Close();
    // Removing the stored file lets the last step show that restore-files brings it back.
    QFile::remove(m_storage + u"/ABCDEF0123456789ABCDEF0123456789/00112233445566778899AABBCCDDEEFF"_s);

    ServingServer server(m_config);
    ASSERT_TRUE(server.serving());
    // Set 1 is the only set in the month file, since only one backup has run.
    const Result refused = run({u"restore"_s, u"--set"_s, u"1"_s});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.err.contains(u"The server is serving this archive"_s)) << refused.err.toStdString();
    // A refused restore must leave the serving server running.
    EXPECT_EQ(server.process().state(), QProcess::Running);

    const Result restored = run({u"restore"_s, u"--set"_s, u"1"_s, u"--stop-server"_s});
    EXPECT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    EXPECT_TRUE(server.process().waitForFinished(30'000));
    EXPECT_EQ(server.process().exitCode(), 0);
    // The connection closed before the server started is reopened to read the restored database.
    ASSERT_TRUE(connection.Open());
    EXPECT_EQ(rowsWithoutLastBackupDate(connection), rowsAtBackup);

    // restore-files takes its date as yyyyMMdd, e.g. 20240301.
    const Result files = run({u"restore-files"_s, u"--date"_s, QDate::currentDate().toString(u"yyyyMMdd"_s)});
    EXPECT_EQ(files.exitCode, 0) << files.err.toStdString();
    EXPECT_TRUE(
        QFile::exists(m_storage + u"/ABCDEF0123456789ABCDEF0123456789/00112233445566778899AABBCCDDEEFF"_s));
}

// Waits for the serving server to take today's backup unprompted. It polls BackupLastDate every
// 100 ms, at most 600 times (about a minute), until it holds today as yyyyMMdd. It then checks for
// exactly one set in the month file and a zip named after the date.
TEST_F(MaintenanceCommand, TheServerTakesTheDailyBackupWhileItServes)
{
    ServingServer server(m_config);
    ASSERT_TRUE(server.serving());
    const int today = QDate::currentDate().toString(u"yyyyMMdd"_s).toInt();
    for (int i = 0; i < 600 && setting(SettingBackupLastDate).toInt() != today; ++i)
        QThread::msleep(100);
    EXPECT_EQ(setting(SettingBackupLastDate).toInt(), today);
    EXPECT_EQ(MonthFile::read(monthFile()).sets.size(), 1u);
    // For example backup/20240301.Zip.
    EXPECT_TRUE(QFile::exists(m_backup + u"/%1.Zip"_s.arg(today)));
    EXPECT_EQ(server.process().state(), QProcess::Running);
}

// A stored last backup date of 20991231 makes today look earlier than the last backup. A plain
// backup must refuse, writing no month file and leaving the date as it was; with
// --delete-future-backups it must go ahead and store today's date.
TEST_F(MaintenanceCommand, AClockGoneBackIsConfirmedOnlyByTheFlag)
{
    {
        // The connection lives only in this block, so it is gone before the binary runs.
        Tx11AdoConnection connection(archive());
        ASSERT_TRUE(connection.Open());
        connection.SaveSetting(SettingBackupLastDate, u"BackupLastDate"_s, 20991231);
    }
    const Result declined = run({u"backup"_s});
    EXPECT_NE(declined.exitCode, 0);
    EXPECT_TRUE(declined.err.contains(u"System date has been changed"_s)) << declined.err.toStdString();
    EXPECT_FALSE(QFile::exists(monthFile()));
    EXPECT_EQ(setting(SettingBackupLastDate).toInt(), 20991231);

    const Result confirmed = run({u"backup"_s, u"--delete-future-backups"_s});
    EXPECT_EQ(confirmed.exitCode, 0) << confirmed.err.toStdString();
    EXPECT_TRUE(QFile::exists(monthFile()));
    EXPECT_EQ(setting(SettingBackupLastDate).toInt(), QDate::currentDate().toString(u"yyyyMMdd"_s).toInt());
}

TEST_F(MaintenanceCommand, RestoreSaysWhatIsWrongWithTheChoice)
{
    ASSERT_EQ(run({u"backup"_s}).exitCode, 0);
    // 1419 and 2100 lie just outside the years that RestoreChoice accepts (1420 and 2099 pass),
    // while 1445 is accepted but has no month file. Set 9 does not exist, because only one backup
    // was taken.
    const std::pair<QStringList, QString> cases[] = {
        {{u"--month"_s, u"13"_s}, u"Invalid month number."_s},
        {{u"--month"_s, u""_s}, u"Invalid month number."_s},
        {{u"--year"_s, u"1419"_s}, u"Invalide Year Number."_s},
        {{u"--year"_s, u"2100"_s}, u"Invalide Year Number."_s},
        {{u"--year"_s, u"1445"_s}, u"No backup files at this date."_s},
        {{u"--set"_s, u"9"_s}, u"Restore Failed"_s},
    };
    for (const auto& [args, message] : cases) {
        const Result r = run(QStringList{u"restore"_s} + args);
        EXPECT_NE(r.exitCode, 0) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(message)) << r.err.toStdString();
    }
    // Without a choice, restore lists the sets, each as its number padded to the right width
    // followed by its date.
    const Result listing = run({u"restore"_s});
    EXPECT_EQ(listing.exitCode, 0);
    EXPECT_TRUE(listing.out.contains(u"       1  "_s + QDate::currentDate().toString(u"yyyy-MM-dd"_s)))
        << listing.out.toStdString();
}

// Two settings in one call where one is refused: the run exits with code 2 and saves neither, so
// BackupCount keeps the 1 that init wrote. Given alone, the same value is saved and echoed with
// its label.
TEST_F(MaintenanceCommand, OptionsSaveNothingWhenOneValueIsRefused)
{
    const Result refused =
        run({u"options"_s, u"--setting"_s, u"BackupCount=3"_s, u"--setting"_s, u"NamePrefix=a:b"_s});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(setting(SettingBackupCount).toInt(), 1); // as the new archive wrote it
    const Result saved = run({u"options"_s, u"--setting"_s, u"BackupCount=3"_s});
    EXPECT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    EXPECT_TRUE(saved.out.contains(u"Backup count (BackupCount): 3"_s)) << saved.out.toStdString();
    EXPECT_EQ(setting(SettingBackupCount).toInt(), 3);
}

// A database that only has the four table names, each with a single id column, is refused, and the
// config file is left byte for byte as it was. A copy of the real archive is accepted, and its
// path is written into the config.
TEST_F(MaintenanceCommand, SelectDbTakesOnlyAnArchive)
{
    const QString other = m_dir.filePath(u"other.vxdb"_s);
    {
        Tx11AdoConnection connection({DbBackendKind::SQLite, other, {}, 0, {}, {}});
        ASSERT_TRUE(connection.Open());
        for (const char* table : {"Classes", "ClassFields", "Doc_Store", "Folders"})
            ASSERT_TRUE(
                connection.Exec(u"CREATE TABLE "_s + QString::fromLatin1(table) + u" (id INTEGER)"_s));
    }
    // Reads the config file afresh on every call, so the text before and after a command can be
    // compared.
    const auto configText = [&] {
        QFile f(m_config);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    };
    const QString before = configText();
    const Result refused = run({u"select-db"_s, u"--database"_s, other});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.err.contains(u"Incorrect archive structure.Please select correct archive."_s))
        << refused.err.toStdString();
    EXPECT_EQ(configText(), before);

    const QString copy = m_dir.filePath(u"copy.vxdb"_s);
    // archive().database is the path of the archive file that SetUp made.
    ASSERT_TRUE(QFile::copy(archive().database, copy));
    const Result chosen = run({u"select-db"_s, u"--database"_s, copy});
    EXPECT_EQ(chosen.exitCode, 0) << chosen.err.toStdString();
    EXPECT_TRUE(chosen.out.contains(u"The Arcive has been selected successfully."_s));
    EXPECT_TRUE(configText().contains(copy)) << configText().toStdString();
}

} // namespace
