/*
 * Runs the server program's command line. RunServerCommand parses the options, sets the program
 * paths from the first argument and --config, and then dispatches on the first positional argument
 * to one local function per command. When no command is given it runs serve, and it hands any name
 * it does not know to the maintenance commands. The commands read their settings through
 * ServerConfig::read and open, check and upgrade the archive through prepareArchive. They print
 * normal output with say, and fail writes errors to standard error and the log and returns the
 * exit code. Exit codes are 0 on success, 1 for a failure or for findings, and 2 for bad usage or
 * an archive that cannot be reached.
 */
#include "ServerCommands.h"

#include "ArchiveBuilder.h"
#include "ContentIndexer.h"
#include "IntegrityCheck.h"
#include "MaintenanceCommands.h"
#include "ProgramPaths.h"
#include "ServerConfig.h"
#include "ServerHost.h"
#include "StorageJournal.h"
#include "TextIndexStore.h"
#include "TraceLog.h"
#include "Tx11AdoConnection.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

void say(const QString& text)
{
    // Each line is flushed at once, so status and progress show up immediately even when output
    // goes to a pipe and serve then blocks in sigwait.
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

int fail(const QString& text, int code = 1)
{
    // Returns its code so that callers can write return fail(...). The message goes both to
    // standard error, prefixed with the program name, and to the log.
    std::fprintf(stderr, "VellumexServer: %s\n", text.toUtf8().constData());
    LogAdd(u"ERROR: "_s + text);
    return code;
}

QString secretFrom(const QCommandLineParser& p, const QString& option, const QString& envOption)
{
    // The environment-variable option wins over the plain one. With --password-env NAME the
    // password is the value of the variable NAME, and --password is ignored.
    if (p.isSet(envOption))
        return qEnvironmentVariable(p.value(envOption).toUtf8().constData());
    return p.value(option);
}

ServerEnvironment environment()
{
    return {CurrentProgramPaths().ProgPath};
}

// Asks for the TCP port on a terminal; 0 when none is attached or the answer is not a port.
int askPort()
{
    // Without a terminal nobody can answer, so serve fails with its message instead of waiting on
    // standard input.
    if (!isatty(STDIN_FILENO))
        return 0;
    std::fprintf(stdout, "TCP port [2010]: ");
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line))
        return 0;
    // An empty answer takes the default shown in the prompt.
    if (QString::fromStdString(line).trimmed().isEmpty())
        return 2010;
    bool ok = false;
    const int port = QString::fromStdString(line).trimmed().toInt(&ok);
    // Example: both 70000 and abc give 0, which serve treats as no port.
    return ok && port > 0 && port < 65536 ? port : 0;
}

// Opens the configured archive and brings it up to date; the reason when that cannot be done.
QString prepareArchive(const ServerConfig& config)
{
    // An empty result means the archive opened, is an archive and is up to date. Each check
    // returns its own message, so callers pass it straight to fail.
    if (!config.archiveConfigured)
        return u"No archive is configured in "_s + CurrentProgramPaths().ConfigFile +
               u". Create one with 'VellumexServer init' first."_s;
    Tx11AdoConnection connection(config.database);
    if (!connection.Open())
        return connection.ErrorMessage();
    const QString notArchive = CheckIsArchive(connection);
    if (!notArchive.isEmpty())
        return notArchive;
    QString error;
    // UpgradeArchive reports each step to the log through the callback, so a long upgrade leaves a
    // trace of how far it got.
    if (!UpgradeArchive(connection, &error, [](const QString& step) { LogAdd(u"Upgrade "_s + step); }))
        return error;
    return {};
}

int serve(const QCommandLineParser& p)
{
    ServerConfig config = ServerConfig::read();
    int port = config.tcpPort;
    // The port is chosen in this order: --port, then [Port] TCP= from the settings, then a port
    // typed at the terminal. Only a typed port is written back to the settings file.
    if (p.isSet(u"port"_s)) {
        port = p.value(u"port"_s).toInt();
    } else if (port == 0) {
        port = askPort();
        if (port == 0)
            return fail(u"No TCP port is set. Give one with --port N, or set [Port] TCP= in "_s +
                        CurrentProgramPaths().ConfigFile + u'.');
        // The HTTP port is written alongside it, and 8080 is stored when none is set yet. For
        // example, a typed 2010 with HTTP=0 saves TCP=2010 and HTTP=8080.
        ServerConfig::writePorts(port, config.httpPort > 0 ? config.httpPort : 8080);
    }
    const QString address = p.isSet(u"listen"_s) ? p.value(u"listen"_s) : config.listenAddress;

    // Stop signals are taken by sigwait below, not by whichever thread they happen to reach.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The mask is set before the host is built and started, because threads created afterwards
    // inherit it. A SIGINT or SIGTERM then stays pending for sigwait instead of running its
    // default action on one of those threads.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ServerHost host(config.database, environment(), config.pool);
    host.setTextWorkers(config.textWorkers);
    QString error;
    if (!host.start(address, port, config.tlsCertificate, config.tlsKey, &error))
        return fail(error);
    // start has already bound the port at this point. If the archive cannot be prepared, the
    // running host is shut down with no grace before the process exits.
    const QString archiveProblem = prepareArchive(config);
    if (!archiveProblem.isEmpty()) {
        host.shutdown(std::chrono::milliseconds(0));
        return fail(archiveProblem);
    }
    // The returned object is held in a local, so it lives until serve returns.
    const auto maintenance = startDailyBackup(config, p);
    LogAdd(u"Serving on "_s + address + u':' + QString::number(host.port()));
    // host.port() is the port actually bound, which differs from the requested one when 0 asked
    // for a free port.
    say(u"VellumexServer serving on %1:%2"_s.arg(address).arg(host.port()));

    int signal = 0;
    // Blocks this thread until SIGINT or SIGTERM arrives. shutdown then gives calls in progress
    // the default grace.
    sigwait(&stopSignals, &signal);
    say(u"VellumexServer shutting down"_s);
    host.shutdown();
    return 0;
}

int init(const QCommandLineParser& p)
{
    NewArchiveRequest request;
    request.archiveName = p.value(u"name"_s);
    // A relative --storage is made absolute against the current directory, so the stored path does
    // not depend on where the server starts later.
    request.storagePath =
        p.isSet(u"storage"_s) ? QFileInfo(p.value(u"storage"_s)).absoluteFilePath() : QString();
    request.groupName = p.value(u"group"_s);
    request.userName = p.value(u"user"_s);
    request.password = secretFrom(p, u"password"_s, u"password-env"_s);
    // The command line gives the password only once, so it serves as its own confirmation.
    request.confirmPassword = request.password;
    request.backupPath = CurrentProgramPaths().ProgPath + u"BackUp/"_s;

    ConnectionParams database;
    const QString backend = p.value(u"backend"_s);
    // The backend name is compared case-insensitively, and leaving out --backend means SQLite.
    if (backend.compare(u"postgresql"_s, Qt::CaseInsensitive) == 0) {
        database.backend = DbBackendKind::PostgreSQL;
        // The PostgreSQL database defaults to the archive's name.
        database.database = p.isSet(u"database"_s) ? p.value(u"database"_s) : request.archiveName;
        database.host = p.value(u"db-host"_s);
        database.port = p.value(u"db-port"_s).toInt();
        database.user = p.value(u"db-user"_s);
        database.password = secretFrom(p, u"db-password"_s, u"db-password-env"_s);
    } else if (backend.isEmpty() || backend.compare(u"sqlite"_s, Qt::CaseInsensitive) == 0) {
        database.backend = DbBackendKind::SQLite;
        // Without --database the SQLite file sits beside the storage folder. For example,
        // --storage /srv/archive with --name Acme gives /srv/Acme.vxdb.
        database.database = p.isSet(u"database"_s) ? QFileInfo(p.value(u"database"_s)).absoluteFilePath()
                                                   : QFileInfo(request.storagePath).absolutePath() + u'/' +
                                                         request.archiveName + u".vxdb"_s;
    } else {
        // Exit code 2, as for the other usage errors.
        return fail(u"Unknown backend '"_s + backend + u"': use sqlite or postgresql."_s, 2);
    }

    Tx11AdoConnection connection;
    const QString failure = CreateNewArchive(connection, database, request);
    if (!failure.isEmpty())
        return fail(failure);
    // The settings are written only after the archive exists, so a failed creation leaves the file
    // pointing where it did before.
    if (!ServerConfig::writeConnection(database))
        return fail(u"The archive was created but the settings file "_s + CurrentProgramPaths().ConfigFile +
                    u" could not be written."_s);
    say(NewArchiveMessage(8));
    say(u"Archive database: "_s + database.describe());
    say(u"Storage path: "_s + request.storagePath);
    return 0;
}

int upgrade()
{
    const ServerConfig config = ServerConfig::read();
    // prepareArchive performs the upgrade itself; this command only reports the result.
    const QString problem = prepareArchive(config);
    if (!problem.isEmpty())
        return fail(problem);
    say(u"Program upgrade completed to Version: "_s + QString::fromUtf16(kArchiveVersion));
    return 0;
}

// Lists the current versions whose text is not in the index (waiting, being read, unreadable or
// never queued).
void reportMissingText(Tx11AdoConnection& connection)
{
    // Without the text-search setup nothing can be listed, so the command that creates it is
    // suggested instead.
    if (TextSearchNeedsSetup(connection)) {
        say(u"The archive has no text index yet: run 'VellumexServer upgrade'."_s);
        return;
    }
    // Errors here are printed as ordinary output and do not change check's exit code, which rests
    // on the storage findings alone.
    try {
        const std::vector<MissingText> missing = FindMissingText(connection);
        for (const MissingText& m : missing)
            say(u"Text missing: document %1 version %2 (%3): %4"_s.arg(m.docId).arg(m.version).arg(m.docName,
                                                                                                   m.state));
        say(u"%1 current version(s) without their text in the index."_s.arg(missing.size()));
    } catch (const std::exception& e) {
        say(u"The text index cannot be checked: "_s + QString::fromUtf8(e.what()));
    }
}

// Reports what is wrong between the version rows and the storage folder. Exit code 0 when
// nothing is, 1 when something is, 2 when the archive cannot be checked.
int check(const QCommandLineParser& p)
{
    const ServerConfig config = ServerConfig::read();
    // check does not upgrade the archive. Every failure to reach or recognise the archive exits
    // with 2, keeping 1 for findings.
    if (!config.archiveConfigured)
        return fail(u"No archive is configured in "_s + CurrentProgramPaths().ConfigFile + u'.', 2);
    Tx11AdoConnection connection(config.database);
    if (!connection.Open())
        return fail(connection.ErrorMessage(), 2);
    const QString notArchive = CheckIsArchive(connection);
    if (!notArchive.isEmpty())
        return fail(notArchive, 2);
    IntegrityOptions options;
    options.removeStrays = p.isSet(u"remove-strays"_s);
    IntegritySummary summary;
    try {
        // Changes a stopped server left unfinished are settled as its start-up would, so that
        // what they left is not counted (or removed) as strays.
        if (options.removeStrays) {
            const DocumentStorage::Settlement settled = SettleStorageJournal(connection);
            for (const QString& e : settled.errors)
                say(e);
            say(u"Settled %1 unfinished change(s): %2 file(s) removed, %3 moved."_s.arg(settled.entries)
                    .arg(settled.filesRemoved)
                    .arg(settled.filesMoved));
        }
        // The callback prints each finding as it is found, and the summary keeps the counts for
        // the closing line.
        summary =
            IntegrityCheck(connection).run(options, [](const IntegrityFinding& f) { say(f.describe()); });
    } catch (const std::exception& e) {
        return fail(u"The archive cannot be checked: "_s + QString::fromUtf8(e.what()), 2);
    }
    say(u"Checked %1 version rows and %2 files (%3 bytes expanded): %4 missing, %5 damaged, %6 stray "
        u"(%7 removed)."_s.arg(summary.versionRows)
            .arg(summary.filesExpanded)
            .arg(summary.bytesExpanded)
            .arg(summary.missing)
            .arg(summary.damaged)
            .arg(summary.stray)
            .arg(summary.removed));
    reportMissingText(connection);
    return summary.clean() ? 0 : 1;
}

// Rebuilds the text index: the unreadable versions and those never queued, or with --all every
// current version, read here in the foreground with progress. A serving server's workers may take
// part of the work meanwhile. Exit code 0 when every version was read, 1 when some stayed
// unreadable, 2 when the archive cannot be reached.
int reindex(const QCommandLineParser& p)
{
    const ServerConfig config = ServerConfig::read();
    // prepareArchive opens, checks and upgrades the archive on a connection local to itself, so a
    // second connection is opened here for the work.
    const QString problem = prepareArchive(config);
    if (!problem.isEmpty())
        return fail(problem, 2);
    Tx11AdoConnection connection(config.database);
    if (!connection.Open())
        return fail(connection.ErrorMessage(), 2);
    try {
        // RequeueText returns how many versions now wait to be read. With --all it queues every
        // current version, not only the unreadable and never-queued ones.
        const qint64 total = RequeueText(connection, p.isSet(u"all"_s));
        say(u"%1 version(s) to read."_s.arg(total));
        qint64 read = 0;
        qint64 unreadable = 0;
        QElapsedTimer sinceReport;
        sinceReport.start();
        ContentIndexer indexer(connection);
        for (;;) {
            const ContentIndexer::Step step = indexer.indexNext();
            // Idle means nothing is left waiting, which ends the loop. Skipped versions are not
            // counted as read.
            if (step == ContentIndexer::Step::Idle)
                break;
            if (step == ContentIndexer::Step::Skipped)
                continue;
            ++read;
            // An unreadable version still counts as read, so read includes unreadable.
            if (step == ContentIndexer::Step::Unreadable)
                ++unreadable;
            if (sinceReport.elapsed() >= 1000) {
                // Progress is printed at most once a second. qMax keeps the total from falling
                // below the count: with a total of 100 and 103 read, it prints Read 103 of 103.
                say(u"Read %1 of %2 (%3 unreadable)."_s.arg(read).arg(qMax(total, read)).arg(unreadable));
                sinceReport.restart();
            }
        }
        say(u"Read %1 version(s): %2 unreadable."_s.arg(read).arg(unreadable));
        return unreadable == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        return fail(u"The text index cannot be rebuilt: "_s + QString::fromUtf8(e.what()), 2);
    }
}

} // namespace

int RunServerCommand(const QStringList& arguments)
{
    QCommandLineParser p;
    p.setApplicationDescription(u"The Vellumex archive server."_s);
    p.addHelpOption();
    p.addPositionalArgument(
        u"command"_s,
        u"serve | init | upgrade | check | reindex | backup | restore | restore-files | options | select-db"_s);
    p.addOptions({
        {u"config"_s, u"The settings file (default: beside the program)."_s, u"file"_s},
        {u"tray"_s, u"Serve with the notification-area icon and its dialogs (needs a display and a system "
                    u"tray)."_s},
        {u"port"_s, u"serve: the TCP port (0 picks a free one) instead of the settings file's."_s, u"port"_s},
        {u"listen"_s, u"serve: the address to listen on (default 127.0.0.1)."_s, u"address"_s},
        {u"name"_s, u"init: the archive's name."_s, u"name"_s},
        {u"storage"_s, u"init: the storage folder to create."_s, u"path"_s},
        {u"group"_s, u"init: the administrators group's name."_s, u"name"_s},
        {u"user"_s, u"init: the first user's name."_s, u"name"_s},
        {u"password"_s, u"init: the first user's password."_s, u"password"_s},
        {u"password-env"_s, u"init: read the first user's password from this environment variable."_s,
         u"var"_s},
        {u"backend"_s, u"init: sqlite (default) or postgresql."_s, u"backend"_s},
        {u"database"_s, u"init: the SQLite file, or the PostgreSQL database name."_s, u"name"_s},
        {u"db-host"_s, u"init: the PostgreSQL server's host."_s, u"host"_s},
        {u"db-port"_s, u"init: the PostgreSQL server's port."_s, u"port"_s},
        {u"db-user"_s, u"init: the PostgreSQL login."_s, u"user"_s},
        {u"db-password"_s, u"init: the PostgreSQL password."_s, u"password"_s},
        {u"db-password-env"_s, u"init: read the PostgreSQL password from this environment variable."_s,
         u"var"_s},
        {u"remove-strays"_s,
         u"check: remove stray files that carry a name the archive makes and are more than an "
         u"hour old. Nothing else is changed."_s},
        {u"all"_s, u"reindex: read the text of every current version again, not only the unreadable and "
                   u"the never queued ones."_s},
    });
    // The maintenance commands' options are added before parsing, so they are recognised instead
    // of being rejected as unknown.
    addMaintenanceOptions(p);
    if (!p.parse(arguments))
        return fail(p.errorText(), 2);
    if (p.isSet(u"help"_s)) {
        // Help is printed before the program paths are set, so it needs no settings.
        std::fputs(p.helpText().toUtf8().constData(), stdout);
        return 0;
    }
    // This must run before any command, since the commands use CurrentProgramPaths, set here from
    // the program's own path and --config.
    SetProgramPaths(ProgramPaths::forProgram(arguments.value(0), p.value(u"config"_s)));

    const QStringList positional = p.positionalArguments();
    // No command means serve.
    const QString command = positional.value(0, u"serve"_s);
    if (command == u"serve"_s)
        return serve(p);
    if (command == u"init"_s)
        return init(p);
    if (command == u"upgrade"_s)
        return upgrade();
    if (command == u"check"_s)
        return check(p);
    if (command == u"reindex"_s)
        return reindex(p);
    // RunMaintenanceCommand yields no value for a name it does not know, and that case falls
    // through to the error below.
    if (const auto code = RunMaintenanceCommand(command, p))
        return *code;
    return fail(
        u"Unknown command '"_s + command +
            u"'. Commands: serve, init, upgrade, check, reindex, backup, restore, restore-files, options, select-db."_s,
        2);
}
