// Times the two heaviest provider queries on both database backends: the document list of a
// folder of 10,000 documents, and a keyword-and-name search over 200,000 documents with 1,000,000
// keyword rows. "Cold" is the first run on a fresh connection (the engine's own caches empty; the
// operating system's file cache is not dropped); "warm" is the median of the next ten runs.
//
//   provider_bench [--pg "host=127.0.0.1 port=55432 user=postgres"] [--keep]

#include "ArchiveBuilder.h"
#include "Tx11AdoConnection.h"
#include "Tx11ProviderList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Document i goes to folder i % 20 + 1, so the 200,000 documents fall evenly over 20 folders,
// 10,000 each.
constexpr int kDocuments = 200'000;
constexpr int kListFolder = 5;     // holds 10,000 of them
constexpr int kKeywordsPerDoc = 5; // 1,000,000 keyword rows

// Folder 5 receives the documents with i % 20 == 4, that is 4, 24, 44 and so on. The user list
// names both users that fill grants access to every folder.
const QString kListParams = u"(Doc_Store.Folder_id = 5) and (SecFolderDoc.User_Id in (2,1))"_s;
// Every name is 'report ' followed by its id, so the name filter keeps only documents whose id
// begins with the digit 1. Combined with the keyword match, it keeps those documents that also
// carry kw12345.
const QString kSearchParams =
    u"Where (  [Keywords].[Keyword] in ('kw12345' ) ) and ( ([Doc_Store].[Doc_name] "
    u"like '%report 1%' ) ) And(SecFolderDoc.User_Id in (2,1))"_s;

// Builds the whole archive inside one transaction. Any failing statement ends the process,
// printing the error and the statement text, so a partly built archive is not measured.
void fill(Tx11AdoConnection& c)
{
    const auto run = [&](const QString& sql) {
        if (!c.Exec(sql)) {
            std::fprintf(stderr, "setup failed: %s\n%s\n", qPrintable(c.ErrorMessage()), qPrintable(sql));
            std::exit(1);
        }
    };
    // A recursive CTE yielding i = 1 up to %1. Each bulk insert puts it in front of its SELECT, so
    // the database generates the rows itself rather than receiving them one statement at a time.
    const QString series = u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "_s;
    const bool ok = c.Transaction([&] {
        CreateArchiveSchema(c);
        InsertFileTypes(c);
        run(u"INSERT INTO secUsers (User_id, Parent_id, User_name) VALUES (1, 0, 'Admins'), (2, 1, 'Admin')"_s);
        // 20 folders; folder 5 gets every 20th document, 10,000 in all.
        run(u"INSERT INTO Folders (Folder_id, Parent_id, Caption) "_s + series.arg(20) +
            u"SELECT i, 1, 'Folder ' || i FROM n"_s);
        // One security row per folder and user, 2 × 20 = 40 rows, all with Doc_ID 0.
        run(u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) "_s + series.arg(20) +
            u"SELECT u.id, n.i, 0 FROM n CROSS JOIN (SELECT 1 AS id UNION ALL SELECT 2) u"_s);
        run(u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_type, Doc_ver, Class_id, User_id) "_s +
            series.arg(kDocuments) + u"SELECT i, i % 20 + 1, 'report ' || i, 8, 0, 1, 0 FROM n"_s);
        // One version row per document, in the same folder that its Doc_Store row uses.
        run(u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id, Date_in) "_s +
            series.arg(kDocuments) + u"SELECT i % 20 + 1, i, 0, 1000 + i, 2, 20240101 FROM n"_s);
        // Row i belongs to document (i - 1) / 5 + 1, so rows 1 to 5 go to document 1. Because 7
        // and 100003 share no factor, the keyword runs through 100,003 distinct values, and each
        // value appears nine or ten times among the 1,000,000 rows.
        run(u"INSERT INTO Keywords (Keyword, Doc_id, Folder_ID) "_s +
            series.arg(kDocuments * kKeywordsPerDoc) +
            u"SELECT 'kw' || ((i * 7) % 100003), (i - 1) / 5 + 1, 0 FROM n"_s);
    });
    if (!ok) {
        std::fprintf(stderr, "setup failed: %s\n", qPrintable(c.ErrorMessage()));
        std::exit(1);
    }
    // Refreshes the planner statistics after the bulk load, so the timed queries are planned
    // against the real row counts.
    c.Exec(u"ANALYZE"_s);
}

struct Timing
{
    double coldMs = 0;
    double warmMs = 0;
    size_t rows = 0;
};

// Opens its own connection, so the first SetParams meets empty engine caches. The process exits if
// the connection cannot be opened or the cold run reports an error.
Timing measure(const ConnectionParams& params, const QString& provider, const QString& text)
{
    Tx11AdoConnection c(params);
    if (!c.Open()) {
        std::fprintf(stderr, "%s\n", qPrintable(c.ErrorMessage()));
        std::exit(1);
    }
    Tx11ProviderList list(c);
    Timing t;
    QElapsedTimer timer;
    timer.start();
    // The cold figure is the whole first SetParams call on the fresh connection.
    const QString error = list.SetParams(provider, text);
    t.coldMs = timer.nsecsElapsed() / 1e6;
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(provider), qPrintable(error));
        std::exit(1);
    }
    // The row count comes from the result of the cold run.
    t.rows = list.find(provider)->rows().rows.size();
    std::vector<double> runs;
    for (int i = 0; i < 10; ++i) {
        timer.restart();
        list.SetParams(provider, text);
        runs.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    // The ten runs are sorted, so index 5 is the sixth value, the upper of the two middle ones.
    t.warmMs = runs[runs.size() / 2];
    return t;
}

void report(const char* backend, const ConnectionParams& params)
{
    // Each call to measure opens a new connection, so the DocList and Doc_Search cold figures each
    // start from a fresh connection.
    const Timing list = measure(params, u"DocList"_s, kListParams);
    const Timing search = measure(params, u"Doc_Search"_s, kSearchParams);
    std::printf(
        "%-10s DocList (10,000 docs)         cold %7.1f ms  warm %7.1f ms  rows %zu   target < 100 ms\n",
        backend, list.coldMs, list.warmMs, list.rows);
    std::printf(
        "%-10s Doc_Search (200k docs, 1M kw) cold %7.1f ms  warm %7.1f ms  rows %zu   target < 300 ms\n",
        backend, search.coldMs, search.warmMs, search.rows);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The environment variable is the default; a --pg argument overrides it.
    QString pg = qEnvironmentVariable("VELLUMEX_TEST_PG");
    // i > 0 skips the program name, and i + 1 < size requires a value after the flag.
    if (const qsizetype i = args.indexOf(u"--pg"_s); i > 0 && i + 1 < args.size())
        pg = args.at(i + 1);

    QTemporaryDir dir;
    // With --keep the SQLite file outlives the run.
    dir.setAutoRemove(!args.contains(u"--keep"_s));
    QElapsedTimer setup;
    setup.start();
    ConnectionParams sqlite{DbBackendKind::SQLite, dir.filePath(u"bench.vxdb"_s), {}, 0, {}, {}};
    {
        // The building connection lives only in this block, so it is closed before report opens
        // the measuring connections.
        Tx11AdoConnection c(sqlite);
        c.Open();
        fill(c);
    }
    // The file size is read after the building connection has closed.
    std::printf("SQLite archive %s built in %.1f s (%.0f MB)\n", qPrintable(sqlite.database),
                setup.elapsed() / 1000.0, QFile(sqlite.database).size() / 1e6);
    report("SQLite", sqlite);

    if (pg.isEmpty()) {
        std::printf("PostgreSQL skipped: give --pg or set VELLUMEX_TEST_PG\n");
        return 0;
    }
    // The admin connection uses whatever database the keyword string names and is used only to
    // drop and create the benchmark database.
    ConnectionParams server = ConnectionParams::fromKeywords(pg);
    Tx11AdoConnection admin(server);
    if (!admin.Open()) {
        std::fprintf(stderr, "%s\n", qPrintable(admin.ErrorMessage()));
        return 1;
    }
    admin.Exec(u"DROP DATABASE IF EXISTS vx_provider_bench"_s);
    // Built from template0, so the new database starts empty and takes the UTF8 encoding given
    // here.
    admin.Exec(u"CREATE DATABASE vx_provider_bench TEMPLATE template0 ENCODING 'UTF8'"_s);
    ConnectionParams postgres = server;
    postgres.database = u"vx_provider_bench"_s;
    setup.restart();
    {
        Tx11AdoConnection c(postgres);
        c.Open();
        fill(c);
    }
    std::printf("PostgreSQL archive built in %.1f s\n", setup.elapsed() / 1000.0);
    report("PostgreSQL", postgres);
    // Without --keep the benchmark database is dropped; admin is still connected elsewhere, so the
    // drop can proceed.
    if (!args.contains(u"--keep"_s))
        admin.Exec(u"DROP DATABASE IF EXISTS vx_provider_bench"_s);
    return 0;
}
