/*
 * Runs the server's maintenance commands from the command line, and the daily backup that runs
 * beside a serving server. RunMaintenanceCommand sends a command name to one handler. Each handler
 * reads the settings file through ServerConfig::read, stops when no archive is configured, and
 * reports through say (standard output) or fail (standard error and the trace log, giving the exit
 * code). Restore, restore-files and ServingMaintenance share one lock file beside the settings
 * file. A server holds it under the role "serve" and a restore under "restore", so a restore can
 * find the serving process and signal it before it overwrites the archive. ServingMaintenance
 * starts its backup thread only after it has taken that lock, and its destructor sets the stop
 * flag and then waits for the thread.
 */
#include "MaintenanceCommands.h"

#include "ArchiveBuilder.h"
#include "BackUpRestoreSQLServer.h"
#include "BackupOptions.h"
#include "DailyBackup.h"
#include "FileLock.h"
#include "IntDates.h"
#include "MonthFile.h"
#include "ProgramPaths.h"
#include "RestoreChoice.h"
#include "ServerConfig.h"
#include "SetupData.h"
#include "StorageZip.h"
#include "TraceLog.h"
#include "Tx11AdoConnection.h"

#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Writes one line to standard output and flushes it at once, so progress lines keep their order
// with the error lines that fail writes to standard error.
void say(const QString& text)
{
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// Prints the message to standard error with the program prefix, logs it with "ERROR: ", and
// returns code so a handler can end with return fail(...). The default code is 1; usage errors
// such as a bad --date or an unknown backend pass 2.
int fail(const QString& text, int code = 1)
{
    std::fprintf(stderr, "VellumexServer: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
    LogAdd(u"ERROR: "_s + text);
    return code;
}

// The role written into the lock file. takeServerLock reads the holder's role back and compares it
// with kRestoreRole, so it can tell a second restore from a serving server.
const QString kServeRole = u"serve"_s;
const QString kRestoreRole = u"restore"_s;

// The lock a serving server holds, beside its settings file.
QString serverLockPath()
{
    // For example, a ConfigFile of /srv/app/server.conf gives /srv/app/server.pid.
    // completeBaseName drops only the last suffix, so "a.b.conf" gives "a.b.pid".
    const QFileInfo config(CurrentProgramPaths().ConfigFile);
    return config.absolutePath() + u'/' + config.completeBaseName() + u".pid"_s;
}

// Gives nullopt when the settings name no archive. backup checks archiveConfigured before it gets
// here, but ServingMaintenance passes the result on to DailyBackup unchecked.
std::optional<ConnectionParams> configuredArchive(const ServerConfig& config)
{
    if (!config.archiveConfigured)
        return std::nullopt;
    return config.database;
}

QString notConfigured()
{
    return u"No archive is configured in "_s + CurrentProgramPaths().ConfigFile +
           u". Create one with 'VellumexServer init' or choose one with 'VellumexServer select-db'."_s;
}

// The backup folder: given on the command line, else the archive's BackupPath.
std::optional<QString> backupFolder(const QCommandLineParser& p, Tx11AdoConnection& connection,
                                    QString* error)
{
    // A --backup-path on the command line wins and needs no database. Otherwise the archive's
    // BackupPath is read, opening the connection only when it is not open yet. error is written
    // only on failure, and the connection is left open for the caller to Close.
    if (p.isSet(u"backup-path"_s))
        return p.value(u"backup-path"_s);
    if (!connection.Connected() && !connection.Open()) {
        *error = u"The archive's backup folder cannot be read ("_s + connection.ErrorMessage() +
                 u"). Give it with --backup-path."_s;
        return std::nullopt;
    }
    return LoadSetupData(connection, CurrentProgramPaths().ProgPath).BackupPath;
}

// Takes the serving lock for a restore, asking a serving server to stop first when told to.
int takeServerLock(FileLock& lock, const QCommandLineParser& p)
{
    // Success is returned as 0, so a caller can return any non-zero result as its exit code. A
    // non-empty lock error means the lock file itself could not be used, which is a different case
    // from a lock that someone else holds.
    if (lock.tryLock())
        return 0;
    if (!lock.error().isEmpty())
        return fail(lock.error());
    // A pid of 0 or less means no holder process could be read. It is then left out of the
    // messages and no signal is sent.
    const qint64 pid = FileLock::holderPid(lock.path());
    const QString holder = pid > 0 ? u" (process %1)"_s.arg(pid) : QString();
    // A second restore is refused even with --stop-server, because only a serving server is asked
    // to stop.
    if (FileLock::holderRole(lock.path()) == kRestoreRole)
        return fail(u"Another restore of this archive is running"_s + holder + u'.');
    if (!p.isSet(u"stop-server"_s))
        return fail(u"The server is serving this archive"_s + holder +
                    u". Stop it first, or give --stop-server to have it stopped."_s);
    if (pid <= 0 || ::kill(pid_t(pid), SIGTERM) != 0)
        return fail(u"The server holding "_s + lock.path() + holder + u" cannot be asked to stop."_s);
    say(u"Asked the server"_s + holder + u" to stop."_s);
    // Polls the lock 600 times, 100 ms apart: 600 × 100 ms = 60 s, the minute named in the failure
    // message. On success the caller's FileLock keeps the lock until it goes out of scope.
    for (int i = 0; i < 600; ++i) {
        if (lock.tryLock())
            return 0;
        QThread::msleep(100);
    }
    return fail(u"The server"_s + holder + u" did not stop within a minute."_s);
}

// Takes the daily backup once, outside a serving server.
int backup(const QCommandLineParser& p)
{
    const ServerConfig config = ServerConfig::read();
    if (!config.archiveConfigured)
        return fail(notConfigured());
    DailyBackup run(configuredArchive(config), CurrentProgramPaths().ProgPath);
    // With --delete-future-backups, every confirmation DailyBackup asks for is answered yes.
    if (p.isSet(u"delete-future-backups"_s))
        run.setConfirm([](const QString&) { return true; });
    const DailyBackupReport report = run.run();
    using Outcome = DailyBackupReport::Outcome;
    // Done, Disabled and AlreadyDone count as success. For any other outcome, all report lines are
    // joined into one error message.
    if (report.outcome != Outcome::Done && report.outcome != Outcome::Disabled &&
        report.outcome != Outcome::AlreadyDone)
        return fail(report.lines().join(u'\n'));
    for (const QString& line : report.lines()) {
        LogAdd(line);
        say(line);
    }
    // A failed zip or clean-up leaves the backup taken, but a script should notice.
    return report.zipError.isEmpty() && report.cleanupErrors.isEmpty() ? 0 : 1;
}

// Without --set, lists the backup sets in one month file. With --set n, restores set n over the
// configured archive while holding the serving lock.
int restore(const QCommandLineParser& p)
{
    const ServerConfig config = ServerConfig::read();
    if (!config.archiveConfigured)
        return fail(notConfigured());
    const QDate today = QDate::currentDate();
    // Year and month default to today's. checkDate returns a message number, and 0 lets the
    // command go on through the if-initialiser.
    const QString year = p.isSet(u"year"_s) ? p.value(u"year"_s) : QString::number(today.year());
    const QString month = p.isSet(u"month"_s) ? p.value(u"month"_s) : QString::number(today.month());
    if (const int message = RestoreChoice::checkDate(year, month))
        return fail(RestoreChoice::Message(message));

    Tx11AdoConnection connection(config.database);
    QString error;
    const auto folder = backupFolder(p, connection, &error);
    if (!folder)
        return fail(error);
    // The connection is closed before the month file is read and before the lock is taken; the
    // restorer below works from config.database.
    connection.Close();
    const QString file = RestoreChoice::monthFile(*folder, year, month);
    if (!BackUpRestoreSQLServer::IsSQlFileExist(file))
        return fail(RestoreChoice::Message(5) + u" ("_s + file + u')');

    MonthFileListing listing;
    try {
        listing = MonthFile::read(file);
    } catch (const BackupError& e) {
        return fail(e.message());
    }
    // Listing takes no lock and exits with 0. The sets are printed with Backup # right-aligned in
    // 8 columns, and the backend name padded to 10 characters.
    if (!p.isSet(u"set"_s)) {
        say(u"Backup sets of "_s + file + u':');
        say(u"Backup #  Backup Date          Type  Backend     Database  (bytes)"_s);
        for (const BackupSetInfo& s : listing.sets)
            say(u"%1  %2  %3  %4  %5  (%6)"_s.arg(s.position, 8)
                    .arg(s.finishTime.toLocalTime().toString(u"yyyy-MM-dd hh:mm:ss"_s), s.typeName(),
                         s.backendName().leftJustified(10), s.database)
                    .arg(s.size));
        if (listing.damaged)
            say(u"(Parts of the file are no complete backup set; they are left out.)"_s);
        return 0;
    }
    bool ok = false;
    // toInt sets ok to false for text such as "2x". Together with the position < 1 test, this lets
    // only set numbers from 1 upward through.
    const int position = p.value(u"set"_s).toInt(&ok);
    if (!ok || position < 1)
        return fail(RestoreChoice::Message(6) + u": --set takes a backup set number (Backup #)."_s);

    // The lock is taken only after every check has passed, so a refused restore never stops the
    // server. Returning from the function releases the lock.
    FileLock serving(serverLockPath(), kRestoreRole);
    if (const int refused = takeServerLock(serving, p))
        return refused;
    BackUpRestoreSQLServer restorer(config.database);
    if (!restorer.RestoreSQLDataBase(file, position))
        return fail(RestoreChoice::Message(6) + u": "_s + restorer.errorMessage());
    say(u"Backup set %1 of %2 has been restored to %3."_s.arg(position).arg(file,
                                                                            config.database.describe()));
    say(u"Start the server again; it runs the upgrade check when it opens the archive."_s);
    return 0;
}

// Replaces the archive's storage folder with the files of one day file from the backup folder.
int restoreFiles(const QCommandLineParser& p)
{
    const ServerConfig config = ServerConfig::read();
    if (!config.archiveConfigured)
        return fail(notConfigured());
    // --date must be eight digits as year, month, day. Any other text, or a day that does not
    // exist, gives an invalid QDate and exit code 2.
    const QDate date = QDate::fromString(p.value(u"date"_s), u"yyyyMMdd"_s);
    if (!date.isValid())
        return fail(u"restore-files needs --date YYYYMMDD, the day of the day file to restore."_s, 2);

    Tx11AdoConnection connection(config.database);
    if (!connection.Open())
        return fail(connection.ErrorMessage());
    const TSetupDataRec setup = LoadSetupData(connection, CurrentProgramPaths().ProgPath);
    // A relative or empty Storage_path is refused before anything is written.
    if (!QFileInfo(setup.Storage_path).isAbsolute())
        return fail(u"The archive names no storage folder (Storage_path is \""_s + setup.Storage_path +
                    u"\")."_s);
    QString error;
    const auto folder = backupFolder(p, connection, &error);
    if (!folder)
        return fail(error);
    connection.Close();
    QString dayFile = DailyBackup::dayFileName(*folder, date);
    // When the day file is missing, the same name with its last four characters (its extension)
    // replaced by ".zip" is tried. If neither exists, the command fails naming the first name.
    if (!QFileInfo::exists(dayFile) && QFileInfo::exists(dayFile.chopped(4) + u".zip"_s))
        dayFile = dayFile.chopped(4) + u".zip"_s;
    if (!QFileInfo::exists(dayFile))
        return fail(RestoreChoice::Message(5) + u" ("_s + dayFile + u')');

    FileLock serving(serverLockPath(), kRestoreRole);
    if (const int refused = takeServerLock(serving, p))
        return refused;
    // The summary's file count and byte total are reported only after restoreFolder returns
    // without throwing a BackupError.
    try {
        const auto summary = StorageZip::restoreFolder(dayFile, setup.Storage_path, *folder);
        say(u"The storage folder %1 now holds the %2 files (%3 bytes) of %4."_s.arg(setup.Storage_path)
                .arg(summary.files)
                .arg(summary.bytes)
                .arg(dayFile));
    } catch (const BackupError& e) {
        return fail(RestoreChoice::Message(6) + u": "_s + e.message());
    }
    return 0;
}

// Every --setting is applied to the in-memory options first. The first refused change stops the
// command before SaveSetupData, so nothing is saved in part. Without --setting, the options are
// only printed.
int options(const QCommandLineParser& p)
{
    const ServerConfig config = ServerConfig::read();
    if (!config.archiveConfigured)
        return fail(notConfigured());
    Tx11AdoConnection connection(config.database);
    if (!connection.Open())
        return fail(connection.ErrorMessage());
    // CheckIsArchive returns an empty string for a usable archive, and otherwise the reason it is
    // not one.
    if (const QString notArchive = CheckIsArchive(connection); !notArchive.isEmpty())
        return fail(notArchive);
    BackupOptions options(LoadSetupData(connection, CurrentProgramPaths().ProgPath));
    const QStringList changes = p.values(u"setting"_s);
    for (const QString& change : changes)
        if (const QString refused = options.apply(change); !refused.isEmpty())
            return fail(refused + u" Nothing was saved."_s, 2);
    if (!changes.isEmpty()) {
        if (!SaveSetupData(connection, options.setup()))
            return fail(u"The options could not be saved: "_s + connection.ErrorMessage());
        say(u"Options saved."_s);
    }
    for (const QString& line : options.describe())
        say(line);
    return 0;
}

// Points the settings file at an existing archive database. The file is written only after the
// database opens and passes CheckIsArchive.
int selectDatabase(const QCommandLineParser& p)
{
    ConnectionParams database;
    const QString backend = p.value(u"backend"_s);
    const QString name = p.value(u"database"_s);
    // A name of only spaces counts as missing and gives exit code 2.
    if (name.trimmed().isEmpty())
        return fail(NewArchiveMessage(1) + u" (--database)"_s, 2);
    if (backend.compare(u"postgresql"_s, Qt::CaseInsensitive) == 0) {
        database.backend = DbBackendKind::PostgreSQL;
        database.database = name;
        database.host = p.value(u"db-host"_s);
        // toInt gives 0 when --db-port is absent or not a number.
        database.port = p.value(u"db-port"_s).toInt();
        database.user = p.value(u"db-user"_s);
        // --db-password-env names an environment variable that holds the password. When it is
        // given, it takes precedence over --db-password.
        database.password = p.isSet(u"db-password-env"_s)
                                ? qEnvironmentVariable(p.value(u"db-password-env"_s).toUtf8().constData())
                                : p.value(u"db-password"_s);
    } else if (backend.isEmpty() || backend.compare(u"sqlite"_s, Qt::CaseInsensitive) == 0) {
        database.backend = DbBackendKind::SQLite;
        // A relative name is made absolute against the current directory, so the stored setting
        // does not depend on where the server starts later.
        database.database = QFileInfo(name).absoluteFilePath();
        // Opening a missing SQLite file would make an empty one.
        if (!QFileInfo(database.database).isFile())
            return fail(u"There is no database file "_s + database.database + u'.');
    } else {
        return fail(u"Unknown backend '"_s + backend + u"': use sqlite or postgresql."_s, 2);
    }
    Tx11AdoConnection connection(database);
    if (!connection.Open())
        return fail(connection.ErrorMessage());
    if (const QString notArchive = CheckIsArchive(connection); !notArchive.isEmpty())
        return fail(notArchive);
    if (!ServerConfig::writeConnection(database))
        return fail(u"The settings file "_s + CurrentProgramPaths().ConfigFile + u" could not be written."_s);
    say(NewArchiveMessage(9));
    say(u"Archive database: "_s + database.describe());
    return 0;
}

} // namespace

// Options with no value name (stop-server, delete-future-backups) are plain flags. --setting may
// be given many times, and options reads them all through values.
void addMaintenanceOptions(QCommandLineParser& parser)
{
    parser.addOptions({
        {u"year"_s, u"restore: the year of the month file (default: this year; empty: none)."_s, u"year"_s},
        {u"month"_s, u"restore: the month of the month file, 1 to 12 (default: this month)."_s, u"month"_s},
        {u"set"_s, u"restore: the backup set to restore (Backup #); without it the sets are listed."_s,
         u"n"_s},
        {u"date"_s, u"restore-files: the day of the day file to restore the storage folder from."_s,
         u"yyyymmdd"_s},
        {u"backup-path"_s,
         u"restore, restore-files: the backup folder, instead of the archive's BackupPath."_s, u"folder"_s},
        {u"stop-server"_s, u"restore, restore-files: stop the server that is serving the archive first."_s},
        {u"setting"_s, u"options: change an option, as Name=Value (may be repeated)."_s, u"name=value"_s},
        {u"delete-future-backups"_s, u"serve, backup: when the clock has gone back since the last backup, "
                                     u"delete the backups dated later and take a new one."_s},
    });
}

// Returns nullopt for any other name, so the caller can go on to its own commands.
std::optional<int> RunMaintenanceCommand(const QString& command, const QCommandLineParser& parser)
{
    if (command == u"backup"_s)
        return backup(parser);
    if (command == u"restore"_s)
        return restore(parser);
    if (command == u"restore-files"_s)
        return restoreFiles(parser);
    if (command == u"options"_s)
        return options(parser);
    if (command == u"select-db"_s)
        return selectDatabase(parser);
    return std::nullopt;
}

// m_lock is created in the initialiser list. When tryLock fails, the error is printed and logged,
// the return value of fail is dropped, and m_thread stays null. holdsLock is then false, wait
// returns at once, and no backup runs.
ServingMaintenance::ServingMaintenance(const ServerConfig& config, bool deleteFutureBackups,
                                       Observer observer)
    : m_lock(std::make_unique<FileLock>(serverLockPath(), kServeRole))
{
    if (!m_lock->tryLock()) {
        const qint64 pid = FileLock::holderPid(m_lock->path());
        fail(u"%1 is held by another server or a restore%2; this server takes no daily backup."_s
                 .arg(m_lock->path())
                 .arg(pid > 0 ? u" (process %1)"_s.arg(pid) : QString()));
        return;
    }
    // archive and programFolder are copied into the lambda by value. The lambda also captures
    // this, for m_stop, so the object must outlive the thread; the destructor makes sure of that.
    const std::optional<ConnectionParams> archive = configuredArchive(config);
    const QString programFolder = CurrentProgramPaths().ProgPath;
    // A QThread rather than a bare thread: the PostgreSQL backup runs pg_dump through QProcess,
    // which wants an event dispatcher in its thread.
    m_thread.reset(QThread::create([this, archive, programFolder, deleteFutureBackups, observer] {
        DailyBackup run(archive, programFolder);
        if (deleteFutureBackups)
            run.setConfirm([](const QString&) { return true; });
        // DailyBackup polls this check, so setting m_stop through cancel or the destructor ends an
        // unfinished backup.
        run.setCancelCheck([this] { return m_stop.load(); });
        // An empty Observer passes an empty progress function. finished is tested before it is
        // called, and both run on the backup thread.
        run.setProgress(observer.progress);
        const DailyBackupReport report = run.run();
        if (observer.finished)
            observer.finished(report);
        using Outcome = DailyBackupReport::Outcome;
        const bool problem = report.outcome == Outcome::Failed || !report.zipError.isEmpty() ||
                             !report.cleanupErrors.isEmpty();
        // A start without a backup to take says so in the trace log only.
        const bool shown = problem || report.outcome == Outcome::Done || report.outcome == Outcome::Cancelled;
        for (const QString& line : report.lines()) {
            LogAdd(line);
            if (shown)
                std::fprintf(problem ? stderr : stdout, "%s\n", line.toUtf8().constData());
        }
        std::fflush(problem ? stderr : stdout);
    }));
    // The backup runs at low priority while clients are being served.
    m_thread->start(QThread::LowPriority);
}

// m_stop is set before the wait, so an unfinished backup is cancelled instead of being waited out.
// The members are then destroyed in reverse order: m_thread goes before m_lock, so the lock is
// released only after the thread has ended.
ServingMaintenance::~ServingMaintenance()
{
    m_stop = true;
    wait();
}

bool ServingMaintenance::holdsLock() const
{
    // m_thread is set only after tryLock succeeds, so a non-null thread means this object holds
    // the lock.
    return m_thread != nullptr;
}

void ServingMaintenance::wait()
{
    if (m_thread)
        m_thread->wait();
}

// Passes the default Observer, which has no progress or finished callbacks.
std::unique_ptr<ServingMaintenance> startDailyBackup(const ServerConfig& config,
                                                     const QCommandLineParser& parser)
{
    return std::make_unique<ServingMaintenance>(config, parser.isSet(u"delete-future-backups"_s));
}
