// Times the answer to "which folders may this user view" on both database backends, at 10,000
// folders and 200 principals (10 groups, 190 users), with about 80,000 permission rows: every group
// assigned to 30% of the folders, every user holding rows of its own in 2% of them (a quarter of
// those of two zero masks, which hide the group's row) and some document rows. The set comes from
// one query (TFolderDocSecurity::ViewableFolders); the baseline is what a provider would do
// without it: ask UserCanViewFolder for each folder, measured in the same run. Both answers are
// compared for every user of the baseline.
//
//   permission_bench [--pg "host=127.0.0.1 port=55432 user=postgres"] [--keep]

#include "ArchiveBuilder.h"
#include "TFolderDocSecurity.h"
#include "Tx11AdoConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Folders get ids 1 to kFolders.
constexpr int kFolders = 10'000;
// Ids 1 to kGroups are groups (Parent_id 0); ids kGroups+1 to kPrincipals are users.
constexpr int kGroups = 10;
constexpr int kPrincipals = 200;
// Users given the per-folder baseline, which costs kFolders calls each.
constexpr int kBaselineUsers = 3;

// Builds the schema and all permission rows in one transaction; any failing statement prints its
// SQL and exits the process.
void fill(Tx11AdoConnection& c)
{
    const auto run = [&](const QString& sql) {
        if (!c.Exec(sql)) {
            std::fprintf(stderr, "setup failed: %s\n%s\n", qPrintable(c.ErrorMessage()), qPrintable(sql));
            std::exit(1);
        }
    };
    // A recursive CTE yielding 1 to %1, accepted by both SQLite and PostgreSQL, and put in front
    // of each INSERT … SELECT.
    const QString series = u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "_s;
    const bool ok = c.Transaction([&] {
        CreateArchiveSchema(c);
        run(u"INSERT INTO secUsers (User_id, Parent_id, User_name, Features, Folder_perm, Doc_perm) "_s +
            series.arg(kGroups) + u"SELECT i, 0, 'Group ' || i, 0, 31, 255 FROM n"_s);
        // Users are dealt out round-robin over the ten groups. For example, i=1 becomes User_id 11
        // with Parent_id 2.
        run(u"INSERT INTO secUsers (User_id, Parent_id, User_name, Features, Folder_perm, Doc_perm) "_s +
            series.arg(kPrincipals - kGroups) +
            u"SELECT i + %1, i % %1 + 1, 'User ' || i, 0, 1, 3 FROM n"_s.arg(kGroups));
        // Ten children per parent: folders 1–10 have parent 0, and folders 11–20 have parent 1.
        run(u"INSERT INTO Folders (Folder_id, Parent_id, Caption) "_s + series.arg(kFolders) +
            u"SELECT i, (i - 1) / 10, 'Folder ' || i FROM n"_s);
        // For each group, three of the ten residues of (7i+13g)%10 qualify, so 3,000 folders each
        // and 30,000 rows in all, with full masks and Doc_ID 0.
        run(u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID, Folder_perm, Doc_perm) "_s +
            series.arg(kFolders) +
            u"SELECT g.User_id, n.i, 0, 31, 255 FROM n CROSS JOIN (SELECT User_id FROM secUsers WHERE "
            u"Parent_id = 0) g "
            u"WHERE (n.i * 7 + g.User_id * 13) % 10 < 3"_s);
        // For each user, exactly 200 folders qualify, since 31 and 50 share no factor; 190 users
        // give 38,000 rows. Because 31i+17u is even, i+u is even, so (i+u)%4 alternates between 0
        // and 2. That gives half of each user's rows zero masks.
        run(u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID, Folder_perm, Doc_perm) "_s +
            series.arg(kFolders) +
            u"SELECT u.User_id, n.i, 0, CASE WHEN (n.i + u.User_id) % 4 = 0 THEN 0 ELSE 1 END, "
            u"CASE WHEN (n.i + u.User_id) % 4 = 0 THEN 0 ELSE 2 END "
            u"FROM n CROSS JOIN (SELECT User_id FROM secUsers WHERE Parent_id > 0) u "
            u"WHERE (n.i * 31 + u.User_id * 17) % 50 = 0"_s);
        // Since 11 and 200 share no factor, each user gets exactly 50 document rows, 9,500 in all.
        // Doc_ID i+100000 keeps these ids apart from the folder rows with Doc_ID 0.
        run(u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID, Folder_perm, Doc_perm) "_s +
            series.arg(kFolders) +
            u"SELECT u.User_id, n.i, n.i + 100000, 1, 1 FROM n CROSS JOIN (SELECT User_id FROM secUsers "
            u"WHERE Parent_id > 0) u WHERE (n.i * 11 + u.User_id) % 200 = 0"_s);
    });
    if (!ok) {
        std::fprintf(stderr, "setup failed: %s\n", qPrintable(c.ErrorMessage()));
        std::exit(1);
    }
    // Refreshes planner statistics after the bulk load; the result is not checked.
    c.Exec(u"ANALYZE"_s);
}

// Sorts a copy. For an even count it returns the upper of the two middle values; the vector must
// not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(const char* backend, const ConnectionParams& params)
{
    Tx11AdoConnection c(params);
    if (!c.Open()) {
        std::fprintf(stderr, "%s\n", qPrintable(c.ErrorMessage()));
        std::exit(1);
    }
    TFolderDocSecurity engine(c);
    const qint64 rows = c.DCount(u"SecFolderDoc"_s);

    QElapsedTimer timer;
    timer.start();
    // The first query, for user 11, is timed alone as the cold figure before the loop below asks
    // again.
    engine.ViewableFolders(kGroups + 1);
    const double coldMs = timer.nsecsElapsed() / 1e6;

    std::vector<double> perUser;
    qint64 visible = 0;
    QElapsedTimer all;
    all.start();
    // Covers groups and users alike (ids 1–200), collecting per-call times for the median and max,
    // and the total.
    for (int user = 1; user <= kPrincipals; ++user) {
        timer.restart();
        visible += engine.ViewableFolders(user).size();
        perUser.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double allMs = all.nsecsElapsed() / 1e6;

    std::vector<double> baseline;
    for (int k = 0; k < kBaselineUsers; ++k) {
        // Users 11, 48 and 85, all of them users rather than groups.
        const int user = kGroups + 1 + k * 37;
        QSet<qint32> oneByOne;
        timer.restart();
        for (int folder = 1; folder <= kFolders; ++folder) {
            if (engine.UserCanViewFolder(user, folder, 0))
                oneByOne.insert(folder);
        }
        baseline.push_back(timer.nsecsElapsed() / 1e6);
        // Any mismatch exits with failure, so timings are printed only when both answers agree for
        // every baseline user.
        if (oneByOne != engine.ViewableFolders(user)) {
            std::fprintf(stderr, "%s: the set query and the one-folder rule disagree for user %d\n", backend,
                         user);
            std::exit(1);
        }
    }

    std::printf("%-10s %lld permission rows; %.0f folders visible per principal on average\n", backend,
                static_cast<long long>(rows), double(visible) / kPrincipals);
    std::printf("%-10s ViewableFolders      cold %7.2f ms  median %7.2f ms  max %7.2f ms  all %d principals "
                "%8.1f ms\n",
                backend, coldMs, median(perUser), *std::max_element(perUser.begin(), perUser.end()),
                kPrincipals, allMs);
    // The ratio divides the median time for one user's 10,000 single checks by the median set
    // query over all principals.
    std::printf("%-10s baseline: %d x UserCanViewFolder  median %8.1f ms per user  (%.0fx the set query)\n",
                backend, kFolders, median(baseline), median(baseline) / median(perUser));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString pg = qEnvironmentVariable("VELLUMEX_TEST_PG");
    // An explicit --pg overrides the environment variable; i > 0 skips the program name.
    if (const qsizetype i = args.indexOf(u"--pg"_s); i > 0 && i + 1 < args.size())
        pg = args.at(i + 1);

    QTemporaryDir dir;
    // --keep leaves the temporary folder, and the SQLite file in it, in place.
    dir.setAutoRemove(!args.contains(u"--keep"_s));
    QElapsedTimer setup;
    setup.start();
    const ConnectionParams sqlite{DbBackendKind::SQLite, dir.filePath(u"bench.vxdb"_s), {}, 0, {}, {}};
    {
        Tx11AdoConnection c(sqlite);
        // The result is not checked; a failed open shows up as a setup failure in fill, which
        // exits.
        c.Open();
        fill(c);
    }
    std::printf("SQLite archive %s built in %.1f s\n", qPrintable(sqlite.database), setup.elapsed() / 1000.0);
    report("SQLite", sqlite);

    if (pg.isEmpty()) {
        std::printf("PostgreSQL skipped: give --pg or set VELLUMEX_TEST_PG\n");
        return 0;
    }
    const ConnectionParams server = ConnectionParams::fromKeywords(pg);
    Tx11AdoConnection admin(server);
    if (!admin.Open()) {
        std::fprintf(stderr, "%s\n", qPrintable(admin.ErrorMessage()));
        return 1;
    }
    // Recreates the database from scratch each run. The admin connection stays open so the
    // database can be dropped at the end.
    admin.Exec(u"DROP DATABASE IF EXISTS vx_permission_bench"_s);
    // template0 allows the UTF8 encoding to be chosen regardless of the template's own.
    admin.Exec(u"CREATE DATABASE vx_permission_bench TEMPLATE template0 ENCODING 'UTF8'"_s);
    ConnectionParams postgres = server;
    postgres.database = u"vx_permission_bench"_s;
    setup.restart();
    {
        Tx11AdoConnection c(postgres);
        c.Open();
        fill(c);
    }
    std::printf("PostgreSQL archive built in %.1f s\n", setup.elapsed() / 1000.0);
    report("PostgreSQL", postgres);
    // Like the temporary folder, the PostgreSQL database survives when --keep is given.
    if (!args.contains(u"--keep"_s))
        admin.Exec(u"DROP DATABASE IF EXISTS vx_permission_bench"_s);
    return 0;
}
