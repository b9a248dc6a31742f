// Backup and restore times of an archive of 100,000 documents on both database backends, against the
// engines' own plain copies made in the same run (SQLite: cp of the database file; PostgreSQL:
// pg_dump -Fc and pg_restore run by hand), and the day zip of a storage folder of 5 GB of
// incompressible files against `zip -0 -r` of the same folder.
//
//   backup_bench [--pg "host=127.0.0.1 port=55432 user=postgres"] [--documents N] [--zip-gb G]
//                [--repeat N] [--dir /tmp] [--skip-db] [--skip-zip]
//
// Every figure is wall-clock time. The storage folder is made under --dir and removed at the end.

#include "ArchiveBuilder.h"
#include "BackUpRestoreSQLServer.h"
#include "DatabaseSnapshot.h"
#include "StorageZip.h"
#include "Tx11AdoConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every failure in this benchmark ends here with exit code 1, so a run either prints all of its
// figures or stops at the first error.
[[noreturn]] void die(const QString& text)
{
    std::fprintf(stderr, "backup_bench: %s\n", qPrintable(text));
    std::exit(1);
}

void fill(Tx11AdoConnection& c, int documents)
{
    // A failing statement stops the benchmark and prints the driver's message followed by the SQL
    // text.
    const auto run = [&](const QString& sql) {
        if (!c.Exec(sql))
            die(c.ErrorMessage() + u'\n' + sql);
    };
    // A recursive CTE that yields i = 1 to %1. It is put in front of each INSERT ... SELECT, so
    // the rows are generated inside the database in one statement; series.arg(3) yields 1, 2, 3.
    const QString series = u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "_s;
    // The schema, the reference rows and the generated rows are written in one transaction; if the
    // transaction fails, its error ends the run.
    const bool ok = c.Transaction([&] {
        CreateArchiveSchema(c);
        InsertFileTypes(c);
        InsertStartingTemplates(c);
        run(u"INSERT INTO secUsers (User_id, Parent_id, User_name) VALUES (1, 0, 'Admins'), (2, 1, 'Admin')"_s);
        run(u"INSERT INTO Folders (Folder_id, Parent_id, Caption, Map) "_s + series.arg(100) +
            u"SELECT i, 1, 'Folder ' || i, 'MAP' || i FROM n"_s);
        // i % 100 + 1 spreads the documents over folders 1 to 100: document 1 goes to folder 2,
        // document 99 to folder 100 and document 100 to folder 1.
        run(u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_type, Doc_ver, Class_id, User_id, "
            u"Remarks, "
            u"Doc_path) "_s +
            series.arg(documents) +
            u"SELECT i, i % 100 + 1, 'report ' || i || '.pdf', 8, 1, 1, 0, 'remark of document ' || i, "
            u"'C:/scans/report ' || i || '.pdf' FROM n"_s);
        // One version per document, with numbers that vary by row; for document 2 the size is 1002
        // and Doc_CRC is 2 * 7919 % 1000003 = 15838.
        run(u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id, Date_in, Doc_map, Doc_CRC) "_s +
            series.arg(documents) +
            u"SELECT i % 100 + 1, i, 1, 1000 + i, 2, 20240101, 'F' || i, i * 7919 % 1000003 FROM n"_s);
        // Three keyword rows per document: (i - 1) / 3 + 1 maps i = 1, 2, 3 to document 1 and i =
        // 4, 5, 6 to document 2, and i = 1 gives the keyword kw7.
        run(u"INSERT INTO Keywords (Keyword, Doc_id, Folder_ID) "_s + series.arg(documents * 3) +
            u"SELECT 'kw' || ((i * 7) % 100003), (i - 1) / 3 + 1, 0 FROM n"_s);
    });
    if (!ok)
        die(c.ErrorMessage());
}

// Wall-clock time of `work`, converted from nanoseconds to seconds.
double secondsOf(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

// Standard output is discarded and standard error goes to this process's stderr. The wait has no
// time limit, and a failed start, a crash or a nonzero exit code ends the benchmark.
void runProcess(const QString& program, const QStringList& args, const QString& workingDirectory = {})
{
    QProcess p;
    if (!workingDirectory.isEmpty())
        p.setWorkingDirectory(workingDirectory);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        die(program + u' ' + args.join(u' ') + u" failed"_s);
}

// --no-password stops pg_dump and pg_restore from prompting. Host, port and user are passed only
// when they are set; otherwise the tools' own defaults apply.
QStringList pgArguments(const ConnectionParams& p)
{
    QStringList args{u"--no-password"_s};
    if (!p.host.isEmpty())
        args << u"--host="_s + p.host;
    if (p.port > 0)
        args << u"--port="_s + QString::number(p.port);
    if (!p.user.isEmpty())
        args << u"--username="_s + p.user;
    return args;
}

// Opens a new connection, so the count reads the database as the restores left it.
qint64 countDocuments(const ConnectionParams& params)
{
    Tx11AdoConnection c(params);
    if (!c.Open())
        die(c.ErrorMessage());
    return c.DCount(u"Doc_Store"_s);
}

// The fastest run. `runs` always has at least one entry, because main makes repeat at least 1.
double best(const std::vector<double>& runs)
{
    return *std::min_element(runs.begin(), runs.end());
}

void benchDatabase(const char* name, const ConnectionParams& params, const QString& folder, int documents,
                   int repeat, const std::function<double()>& plainBackup,
                   const std::function<double()>& plainRestore)
{
    // The setup time covers creating the schema and generating every row.
    QElapsedTimer setup;
    setup.start();
    {
        Tx11AdoConnection c(params);
        if (!c.Open())
            die(c.ErrorMessage());
        fill(c, documents);
    }
    std::printf("%s: archive of %d documents (%d versions, %d keywords) built in %.1f s\n", name, documents,
                documents, documents * 3, setup.elapsed() / 1000.0);

    // The month file is removed first, so its printed size covers only the sets that this run's
    // `repeat` backups wrote.
    const QString monthFile = folder + u"/202403.bak"_s;
    QFile::remove(monthFile);
    BackUpRestoreSQLServer server(params);
    std::vector<double> backups, restores, plainBackups, plainRestores;
    // In each repeat the archive backup and the plain backup run one after the other.
    for (int i = 0; i < repeat; ++i) {
        backups.push_back(secondsOf([&] {
            if (!server.SQLServerDBBackup(monthFile))
                die(server.errorMessage());
        }));
        plainBackups.push_back(plainBackup());
    }
    // The size printed for a set is taken from the last backup.
    const BackupSetInfo set = server.lastSet();
    for (int i = 0; i < repeat; ++i) {
        restores.push_back(secondsOf([&] {
            // Every restore reads the same month file that the backup loop wrote.
            if (!server.RestoreSQLDataBase(monthFile, 1))
                die(server.errorMessage());
        }));
        plainRestores.push_back(plainRestore());
    }
    // After the restores, Doc_Store must hold exactly `documents` rows; otherwise the run stops
    // before any figure is printed.
    if (countDocuments(params) != documents)
        die(u"the restored archive does not hold every document"_s);
    std::printf(
        "%-10s backup  %7.2f s (set of %.1f MB; month file %.1f MB after %d sets)   plain copy %7.2f s\n",
        name, best(backups), set.size / 1e6, QFile(monthFile).size() / 1e6, repeat, best(plainBackups));
    std::printf("%-10s restore %7.2f s                                               plain restore %7.2f s\n",
                name, best(restores), best(plainRestores));
    QFile::remove(monthFile);
}

// Incompressible content from a fast generator: what compressed containers look like to zip.
void makeStorage(const QString& storage, qint64 totalBytes)
{
    // 1,000,000-byte files spread over 50 folders. The fixed seed gives the same content on every
    // run.
    constexpr qint64 kFileSize = 1'000'000;
    constexpr int kFolders = 50;
    std::mt19937_64 random(20240301);
    // One extra word makes 1,000,008 bytes of room; only the first kFileSize bytes are written.
    std::vector<quint64> buffer(kFileSize / 8 + 1);
    // Integer division drops any remainder: 5.0015e9 bytes gives 5001 files.
    const qint64 files = totalBytes / kFileSize;
    for (qint64 i = 0; i < files; ++i) {
        // The folder is i % 50 and the file is i, each as 32 uppercase hex digits with leading
        // zeros, so file 51 lands in folder 0…01 under the name 0…33.
        const QString dir = storage + u"/%1"_s.arg(i % kFolders, 32, 16, QChar(u'0')).toUpper();
        // The first 50 files visit each folder once, so a folder only needs creating there; with
        // fewer than 50 files, only that many folders are made.
        if (i < kFolders && !QDir().mkpath(dir))
            die(u"cannot create "_s + dir);
        // The buffer is refilled for every file, so no two files share content.
        for (quint64& word : buffer)
            word = random();
        QFile f(dir + u"/%1"_s.arg(i, 32, 16, QChar(u'0')).toUpper());
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(reinterpret_cast<const char*>(buffer.data()), kFileSize) != kFileSize)
            die(u"cannot write "_s + f.fileName());
    }
}

void benchZip(const QString& base, double gigabytes, int repeat)
{
    const QString storage = base + u"/storage"_s;
    // --zip-gb 5 gives 5e9 bytes, which is 5000 files.
    const qint64 total = qint64(gigabytes * 1e9);
    const double made = secondsOf([&] { makeStorage(storage, total); });
    std::printf("storage folder of %.2f GB (%lld files of 1 MB in 50 folders) written in %.1f s\n",
                total / 1e9, total / 1'000'000, made);
    std::vector<double> ours, zip;
    qint64 ourSize = 0, zipSize = 0;
    for (int i = 0; i < repeat; ++i) {
        // Each run deletes its archive after reading the size, so the next run starts with no
        // existing file.
        const QString dayFile = base + u"/20240301.Zip"_s;
        const QString plain = base + u"/plain.zip"_s;
        ours.push_back(secondsOf([&] { StorageZip::zipFolder(storage, dayFile); }));
        ourSize = QFile(dayFile).size();
        QFile::remove(dayFile);
        zip.push_back(secondsOf([&] {
            // zip runs inside the storage folder on ".", so the entries have relative paths; -0
            // only stores the files and -q silences the listing. The output file sits in `base`,
            // outside the folder being zipped.
            runProcess(u"zip"_s, {u"-0"_s, u"-r"_s, u"-q"_s, plain, u"."_s}, storage);
        }));
        zipSize = QFile(plain).size();
        QFile::remove(plain);
        std::printf("  run %d: day zip %.1f s, zip -0 -r %.1f s\n", i + 1, ours.back(), zip.back());
    }
    // Throughput is the total size over the fastest run; the archive sizes come from the last run.
    std::printf("day zip   %7.1f s  %6.0f MB/s  %.3f GB\n", best(ours), total / 1e6 / best(ours),
                ourSize / 1e9);
    std::printf("zip -0 -r %7.1f s  %6.0f MB/s  %.3f GB\n", best(zip), total / 1e6 / best(zip),
                zipSize / 1e9);
    // A ratio below 1 means the day zip was faster than zip -0.
    std::printf("day zip time / zip -0 time: %.2f\n", best(ours) / best(zip));
}

QString option(const QStringList& args, const QString& name, const QString& fallback)
{
    const qsizetype i = args.indexOf(name);
    // i > 0 skips the program name. A flag that is missing, or that is the last argument with no
    // value after it, gives the fallback.
    return i > 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The --pg flag takes precedence over VELLUMEX_TEST_PG; if both are empty, PostgreSQL is
    // skipped.
    const QString pg = option(args, u"--pg"_s, qEnvironmentVariable("VELLUMEX_TEST_PG"));
    const int documents = option(args, u"--documents"_s, u"100000"_s).toInt();
    const double gigabytes = option(args, u"--zip-gb"_s, u"5"_s).toDouble();
    const int repeat = std::max(1, option(args, u"--repeat"_s, u"2"_s).toInt());
    // QTemporaryDir replaces XXXXXX with a unique suffix and removes the folder with everything in
    // it when main returns.
    QTemporaryDir dir(option(args, u"--dir"_s, u"/tmp"_s) + u"/vx-backup-bench-XXXXXX"_s);
    if (!dir.isValid())
        die(u"cannot make a folder under --dir"_s);

    if (!args.contains(u"--skip-db"_s)) {
        const ConnectionParams sqlite{DbBackendKind::SQLite, dir.filePath(u"bench.vxdb"_s), {}, 0, {}, {}};
        const QString copy = dir.filePath(u"plain-copy.vxdb"_s);
        benchDatabase(
            "SQLite", sqlite, dir.path(), documents, repeat,
            [&] {
                // The plain backup removes the previous copy first. The plain restore copies into
                // a separate ".plain" file, so the benchmark database is left as the restores made
                // it.
                QFile::remove(copy);
                return secondsOf([&] { runProcess(u"cp"_s, {sqlite.database, copy}); });
            },
            [&] { return secondsOf([&] {
                      runProcess(u"cp"_s, {copy, sqlite.database + u".plain"_s});
                  }); });

        if (pg.isEmpty()) {
            std::printf("PostgreSQL skipped: give --pg or set VELLUMEX_TEST_PG\n");
        } else {
            const ConnectionParams server = ConnectionParams::fromKeywords(pg);
            Tx11AdoConnection admin(server);
            if (!admin.Open())
                die(admin.ErrorMessage());
            // Leftovers from an earlier run are dropped; WITH (FORCE) ends any sessions still
            // connected to them.
            for (const char* db : {"vx_backup_bench", "vx_backup_bench_plain"})
                admin.Exec(u"DROP DATABASE IF EXISTS "_s + QString::fromLatin1(db) + u" WITH (FORCE)"_s);
            admin.Exec(u"CREATE DATABASE vx_backup_bench TEMPLATE template0 ENCODING 'UTF8'"_s);
            // The benchmark uses a copy of the parameters pointed at the new database, while
            // `admin` stays on the database given in --pg.
            ConnectionParams postgres = server;
            postgres.database = u"vx_backup_bench"_s;
            const QString dump = dir.filePath(u"plain.dump"_s);
            benchDatabase(
                "PostgreSQL", postgres, dir.path(), documents, repeat,
                [&] {
                    return secondsOf([&] {
                        // pg_dump writes its custom format to `dump`; the program path comes from
                        // DatabaseSnapshot::postgresProgram.
                        runProcess(DatabaseSnapshot::postgresProgram(u"pg_dump"_s, postgres),
                                   pgArguments(postgres) << u"--format=custom"_s << u"--file="_s + dump
                                                         << u"--dbname=vx_backup_bench"_s);
                    });
                },
                [&] {
                    // Dropping the restore target happens outside the timer; creating it and
                    // running pg_restore are timed together.
                    admin.Exec(u"DROP DATABASE IF EXISTS vx_backup_bench_plain WITH (FORCE)"_s);
                    return secondsOf([&] {
                        admin.Exec(
                            u"CREATE DATABASE vx_backup_bench_plain TEMPLATE template0 ENCODING 'UTF8'"_s);
                        runProcess(DatabaseSnapshot::postgresProgram(u"pg_restore"_s, postgres),
                                   pgArguments(postgres) << u"--exit-on-error"_s << u"--no-owner"_s
                                                         << u"--dbname=vx_backup_bench_plain"_s << dump);
                    });
                });
            // Both benchmark databases are dropped once the figures are printed.
            for (const char* db : {"vx_backup_bench", "vx_backup_bench_plain"})
                admin.Exec(u"DROP DATABASE IF EXISTS "_s + QString::fromLatin1(db) + u" WITH (FORCE)"_s);
        }
    }
    if (!args.contains(u"--skip-zip"_s))
        benchZip(dir.path(), gigabytes, repeat);
    return 0;
}
