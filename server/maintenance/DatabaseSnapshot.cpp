/*
 * Copies a whole archive database into one file and puts such a file back in its place, for SQLite
 * and PostgreSQL. take() and restore() only dispatch on the backend. SQLite uses the online backup
 * API into a fresh file; its restore stages the file beside the archive, checks it, settles the
 * live archive's write-ahead log and renames the staged file over it. PostgreSQL runs pg_dump in
 * custom format; its restore runs pg_restore into a new database, checks it and swaps it in by
 * renames within one transaction. Failures are thrown as BackupError, and each path removes its
 * partial output before rethrowing.
 */
#include "DatabaseSnapshot.h"

#include "ArchiveBuilder.h"
#include "FileUtil.h"
#include "TraceLog.h"
#include "Tx11AdoConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// ---- SQLite ----------------------------------------------------------------------------------

struct SqliteHandle
{
    // Closes the handle on every exit path, throws included; sqlite3_close_v2 treats a null
    // pointer as a no-op, so an unopened or already closed handle needs no check.
    sqlite3* db = nullptr;
    ~SqliteHandle() { sqlite3_close_v2(db); }
    // sqlite3_open_v2 leaves no handle only when it cannot allocate one, hence the out-of-memory
    // text.
    QString error() const { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : u"out of memory"_s; }
};

// Deletes the write-ahead log, shared-memory and rollback-journal files SQLite keeps beside a
// database; QFile::remove just returns false for those that do not exist.
void removeSqliteCompanions(const QString& file)
{
    for (const char16_t* suffix : {u"-wal", u"-shm", u"-journal"})
        QFile::remove(file + QString::fromUtf16(suffix));
}

void takeSqlite(const ConnectionParams& database, const QString& file)
{
    if (!QFileInfo(database.database).isFile())
        throw BackupError(u"The archive database "_s + database.database + u" does not exist."_s);
    SqliteHandle source;
    // Without SQLITE_OPEN_CREATE: a missing archive must not be made up as an empty one.
    if (sqlite3_open_v2(FileUtil::native(database.database).constData(), &source.db, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK)
        throw BackupError(u"Cannot open "_s + database.database + u": "_s + source.error());
    // Lets each step wait up to 60 seconds for a writer's lock instead of failing at once.
    sqlite3_busy_timeout(source.db, 60'000);

    // An old target and its companions are removed first so that no stale log is read into the new
    // file when it opens.
    QFile::remove(file);
    removeSqliteCompanions(file);
    SqliteHandle target;
    if (sqlite3_open_v2(FileUtil::native(file).constData(), &target.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        throw BackupError(u"Cannot create "_s + file + u": "_s + target.error());

    sqlite3_backup* backup = sqlite3_backup_init(target.db, "main", source.db, "main");
    if (!backup)
        throw BackupError(u"Cannot start the backup of "_s + database.database + u": "_s + target.error());
    // All pages in one step: the copy reads one consistent state of the database while the server
    // goes on writing (WAL), where page-by-page steps would start over after every write.
    int rc = SQLITE_OK;
    // Up to 600 tries 100 ms apart, about 60 seconds, while the source is busy or locked; any
    // other result, SQLITE_DONE included, ends the loop.
    for (int attempt = 0; attempt < 600; ++attempt) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        sqlite3_sleep(100);
    }
    // finish releases the backup object whatever the result; an error it meets is left on the
    // target handle, which is why the target's error code is checked after the step's result.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw BackupError(u"The backup of "_s + database.database + u" failed: "_s +
                          QString::fromUtf8(sqlite3_errstr(rc)));
    if (sqlite3_errcode(target.db) != SQLITE_OK)
        throw BackupError(u"The backup of "_s + database.database + u" failed: "_s + target.error());
    // Closed here, before the companions are deleted, and nulled so the destructor does not close
    // it a second time.
    sqlite3_close_v2(target.db);
    target.db = nullptr;
    removeSqliteCompanions(file);
}

// Merges the archive's write-ahead log into its file so that nothing of it is left to be applied to
// the file that replaces it. Throws when another program is using the archive.
void settleSqlite(const QString& archive)
{
    if (!QFileInfo::exists(archive))
        return;
    SqliteHandle db;
    if (sqlite3_open_v2(FileUtil::native(archive).constData(), &db.db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        return; // an archive that does not open has nothing to settle; it is being replaced
    sqlite3_busy_timeout(db.db, 5'000);
    sqlite3_stmt* stmt = nullptr;
    int busy = 0;
    int rc = sqlite3_prepare_v2(db.db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            busy = sqlite3_column_int(stmt, 0);
    }
    sqlite3_finalize(stmt);
    if (busy != 0 || (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        throw BackupError(u"The archive database "_s + archive + u" is in use by another program."_s);
}

void restoreSqlite(const ConnectionParams& database, const QString& file)
{
    const QString archive = QFileInfo(database.database).absoluteFilePath();
    const QString folder = QFileInfo(archive).absolutePath();
    // The staged name is hidden by a leading dot and sits in the archive's own folder, so the
    // final rename stays on one file system and replaces the whole file in one step.
    const QString staged =
        folder + u"/."_s + QFileInfo(archive).fileName() + FileUtil::temporaryName(u".restore-"_s);
    try {
        // A set already in that folder is moved, so it no longer exists under its old name
        // afterwards; a set from elsewhere is copied.
        if (QFileInfo(file).absolutePath() == folder) {
            if (::rename(FileUtil::native(file).constData(), FileUtil::native(staged).constData()) != 0)
                throw BackupError(FileUtil::errnoText(u"Cannot move"_s, file, errno));
        } else if (!QFile::copy(file, staged)) {
            throw BackupError(u"Cannot copy the backup set to "_s + staged + u'.');
        }
        QFile(staged).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                     QFile::ReadOther);
        {
            // The check connection lives only inside this block, so it is closed before the
            // companions are deleted and the file is renamed. CheckIsArchive returns empty text
            // for an archive, and quick_check answers with a single "ok" row on a sound file.
            Tx11AdoConnection check(ConnectionParams{DbBackendKind::SQLite, staged, {}, 0, {}, {}});
            if (!check.Open())
                throw BackupError(u"The backup set does not open as a database: "_s + check.ErrorMessage());
            const QString notArchive = CheckIsArchive(check);
            if (!notArchive.isEmpty())
                throw BackupError(u"The backup set holds no archive: "_s + notArchive);
            try {
                const DbResult r = check.query(u"PRAGMA quick_check"_s);
                if (r.rows.empty() || r.rows.front().value(0).toString() != u"ok"_s)
                    throw BackupError(u"The backup set's database is damaged."_s);
            } catch (const DbError& e) {
                throw BackupError(u"The backup set's database is damaged: "_s + e.message());
            }
        }
        removeSqliteCompanions(staged);
        FileUtil::syncFile(staged);

        // The live archive is touched only from here on, after the staged copy has passed every
        // check; its log is settled and removed before the rename so it cannot be applied to the
        // replacement.
        settleSqlite(archive);
        for (const char16_t* suffix : {u"-wal", u"-shm"}) {
            const QString companion = archive + QString::fromUtf16(suffix);
            if (::unlink(FileUtil::native(companion).constData()) != 0 && errno != ENOENT)
                throw BackupError(FileUtil::errnoText(u"Cannot remove"_s, companion, errno));
        }
        if (::rename(FileUtil::native(staged).constData(), FileUtil::native(archive).constData()) != 0)
            throw BackupError(FileUtil::errnoText(u"Cannot replace"_s, archive, errno));
        FileUtil::syncDirectory(folder);
    } catch (...) {
        QFile::remove(staged);
        removeSqliteCompanions(staged);
        throw;
    }
}

// ---- PostgreSQL ------------------------------------------------------------------------------

QString quotedName(const QString& name)
{
    QString n = name;
    // Doubles each embedded double quote for an SQL identifier: my"db becomes "my""db".
    return u'"' + n.replace(u'"', u"\"\""_s) + u'"';
}

QString quotedText(const QString& text)
{
    QString t = text;
    // Doubles single quotes for an SQL string literal: it's becomes 'it''s'.
    return u'\'' + t.replace(u'\'', u"''"_s) + u'\'';
}

// A connection string naming one database, for the --dbname of the client programs (a plain name
// holding "=" would be read as a connection string of its own).
QString dbnameArgument(const QString& name)
{
    QString n = name;
    // Backslashes are escaped before quotes so the added ones are not doubled again; a database
    // named it's becomes --dbname=dbname='it\'s'.
    n.replace(u'\\', u"\\\\"_s).replace(u'\'', u"\\'"_s);
    return u"--dbname=dbname='"_s + n + u'\'';
}

QStringList connectionArguments(const ConnectionParams& p)
{
    // --no-password keeps the client from prompting and blocking; the password goes in through
    // PGPASSWORD in runClient. Host, port and user left out fall back to the client's own
    // defaults.
    QStringList args{u"--no-password"_s};
    if (!p.host.isEmpty())
        args << u"--host="_s + p.host;
    if (p.port > 0)
        args << u"--port="_s + QString::number(p.port);
    if (!p.user.isEmpty())
        args << u"--username="_s + p.user;
    return args;
}

void runClient(const QString& program, const QStringList& args, const ConnectionParams& p,
               const QString& what, const CancelCheck& cancelled)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!p.password.isEmpty())
        env.insert(u"PGPASSWORD"_s, p.password);
    // Limits each connection attempt of the client to 10 seconds.
    env.insert(u"PGCONNECT_TIMEOUT"_s, u"10"_s);
    process.setProcessEnvironment(env);
    // Standard output is discarded; standard error stays readable for the failure message.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, args);
    if (!process.waitForStarted(30'000))
        throw BackupError(u"Cannot start "_s + program + u": "_s + process.errorString());
    // Waits in 200 ms slices so the cancel check is asked about five times a second; on cancel the
    // client is killed and given up to 10 seconds to end before BackupCancelled is thrown.
    while (process.state() != QProcess::NotRunning) {
        if (process.waitForFinished(200))
            break;
        if (cancelled && cancelled()) {
            process.kill();
            process.waitForFinished(10'000);
            throw BackupCancelled();
        }
    }
    // A crash or any nonzero exit code counts as failure; the client's standard error, cut to 2000
    // characters, becomes the detail.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QString detail = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        if (detail.size() > 2000)
            detail = detail.left(2000) + u" …"_s;
        throw BackupError(what + u" failed ("_s + QFileInfo(program).fileName() + u" exit code "_s +
                          QString::number(process.exitCode()) + u"): "_s + detail);
    }
}

// A connection to the server's maintenance database, for work on whole databases.
std::unique_ptr<Tx11AdoConnection> openServer(const ConnectionParams& database)
{
    auto admin = std::make_unique<Tx11AdoConnection>();
    QString error;
    // Tries postgres, then template1; if both fail, the first failure's message is the one
    // reported.
    for (const char16_t* maintenanceDb : {u"postgres", u"template1"}) {
        ConnectionParams p = database;
        p.database = QString::fromUtf16(maintenanceDb);
        admin->setParams(p);
        if (admin->Open())
            return admin;
        if (error.isEmpty())
            error = admin->ErrorMessage();
    }
    throw BackupError(u"Cannot reach the PostgreSQL server: "_s + error);
}

void takePostgres(const ConnectionParams& database, const QString& file, const CancelCheck& cancelled)
{
    // Any older file is removed first, and a partial one is removed again when the dump fails or
    // is cancelled; pg_restore reads the custom format.
    QFile::remove(file);
    QStringList args = connectionArguments(database);
    args << u"--format=custom"_s << u"--file="_s + file << dbnameArgument(database.database);
    try {
        runClient(DatabaseSnapshot::postgresProgram(u"pg_dump"_s, database), args, database,
                  u"The backup of database "_s + database.database, cancelled);
    } catch (...) {
        QFile::remove(file);
        throw;
    }
}

void dropDatabase(Tx11AdoConnection& admin, const QString& name)
{
    // A failed drop is only logged, so that cleaning up never replaces the error that is being
    // rethrown.
    if (!admin.Exec(u"DROP DATABASE IF EXISTS "_s + quotedName(name) + u" WITH (FORCE)"_s))
        LogAdd(u"Restore: the database "_s + name + u" could not be removed: "_s + admin.ErrorMessage());
}

void restorePostgres(const ConnectionParams& database, const QString& file)
{
    const std::unique_ptr<Tx11AdoConnection> server = openServer(database);
    Tx11AdoConnection& admin = *server;
    const QString target = database.database;
    const QString staged = FileUtil::temporaryName(u"vx_restore_"_s).replace(u'-', u'_');
    const QString replaced = FileUtil::temporaryName(u"vx_replaced_"_s).replace(u'-', u'_');

    // The new database takes the encoding and locale of the one it replaces.
    QString create = u"CREATE DATABASE "_s + quotedName(staged) + u" TEMPLATE template0"_s;
    bool targetExists = false;
    try {
        const DbResult r =
            admin.query(u"SELECT pg_encoding_to_char(encoding), datcollate, datctype FROM pg_database "
                        u"WHERE datname = ?"_s,
                        {target});
        if (!r.rows.empty()) {
            // targetExists also decides later whether other sessions are ended, whether the old
            // database is renamed aside, and whether it is dropped.
            targetExists = true;
            const QVariantList& row = r.rows.front();
            create += u" ENCODING "_s + quotedText(row.value(0).toString()) + u" LC_COLLATE "_s +
                      quotedText(row.value(1).toString()) + u" LC_CTYPE "_s +
                      quotedText(row.value(2).toString());
        } else {
            create += u" ENCODING 'UTF8'"_s;
        }
    } catch (const DbError& e) {
        throw BackupError(u"Cannot read the database list: "_s + e.message());
    }
    if (!admin.Exec(create))
        throw BackupError(u"Cannot create the database to restore into: "_s + admin.ErrorMessage());

    try {
        ConnectionParams stagedParams = database;
        stagedParams.database = staged;
        QStringList args = connectionArguments(database);
        // --exit-on-error stops at the first failed statement and --no-owner leaves the restored
        // objects to the connecting user. The empty cancel check lets the restore always run to
        // its end.
        args << u"--exit-on-error"_s << u"--no-owner"_s << dbnameArgument(staged) << file;
        runClient(DatabaseSnapshot::postgresProgram(u"pg_restore"_s, admin.params()), args, database,
                  u"The restore into database "_s + staged, {});
        {
            Tx11AdoConnection check(stagedParams);
            if (!check.Open())
                throw BackupError(u"The restored database does not open: "_s + check.ErrorMessage());
            const QString notArchive = CheckIsArchive(check);
            if (!notArchive.isEmpty())
                throw BackupError(u"The backup set holds no archive: "_s + notArchive);
        }

        // The swap is one transaction: either the restored database carries the archive's name, or
        // nothing has changed. Sessions still on the archive are ended first (a rename needs the
        // database to itself); one that slips back in is ended on the next attempt.
        QString swapError;
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (attempt > 0)
                QThread::msleep(200);
            if (targetExists)
                admin.Exec(u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ? "
                           u"AND pid <> pg_backend_pid()"_s,
                           {target});
            const bool swapped = admin.Transaction([&] {
                if (targetExists)
                    admin.query(u"ALTER DATABASE "_s + quotedName(target) + u" RENAME TO "_s +
                                quotedName(replaced));
                admin.query(u"ALTER DATABASE "_s + quotedName(staged) + u" RENAME TO "_s +
                            quotedName(target));
            });
            if (swapped) {
                swapError.clear();
                break;
            }
            swapError = admin.ErrorMessage();
        }
        // swapError holds the last attempt's message and is cleared by a success, so it is
        // non-empty only when all five attempts failed.
        if (!swapError.isEmpty())
            throw BackupError(u"Cannot put the restored database in place: "_s + swapError);
    } catch (...) {
        dropDatabase(admin, staged);
        throw;
    }
    // The old database is dropped only after a successful swap; if the drop fails it is logged and
    // the restore still counts as done.
    if (targetExists)
        dropDatabase(admin, replaced);
}

} // namespace

namespace DatabaseSnapshot {

void take(const ConnectionParams& database, const QString& file, const CancelCheck& cancelled)
{
    // For SQLite this is the only cancel check; the PostgreSQL path goes on checking while pg_dump
    // runs.
    throwIfCancelled(cancelled);
    if (database.backend == DbBackendKind::SQLite)
        takeSqlite(database, file);
    else
        takePostgres(database, file, cancelled);
}

void restore(const ConnectionParams& database, const QString& file)
{
    if (database.backend == DbBackendKind::SQLite)
        restoreSqlite(database, file);
    else
        restorePostgres(database, file);
}

QString databaseLabel(const ConnectionParams& database)
{
    // For SQLite only the file name is shown: /srv/a/archive.db gives archive.db.
    return database.backend == DbBackendKind::SQLite ? QFileInfo(database.database).fileName()
                                                     : database.database;
}

QString postgresProgram(const QString& name, const ConnectionParams& server)
{
    Tx11AdoConnection connection(server);
    if (connection.Open()) {
        try {
            const DbResult r = connection.query(u"SHOW server_version_num"_s);
            // server_version_num is, for example, 160002 for 16.2; dividing by 10000 gives 16 and
            // the path /usr/lib/postgresql/16/bin/ followed by the name.
            const int major = r.rows.empty() ? 0 : r.rows.front().value(0).toString().toInt() / 10000;
            const QString path = u"/usr/lib/postgresql/%1/bin/"_s.arg(major) + name;
            if (major > 0 && QFileInfo(path).isExecutable())
                return path;
        } catch (const DbError&) {
        }
    }
    // When the server cannot be reached, its version cannot be read, or that program is not
    // executable, the bare name is returned and QProcess looks it up on the search path.
    return name;
}

} // namespace DatabaseSnapshot
