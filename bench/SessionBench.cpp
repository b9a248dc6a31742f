// Many sessions against a VellumexServer process on loopback (the server is its own process, so
// its memory, descriptors and threads are its own), on SQLite and on PostgreSQL:
//
// 1. idle sessions: the server's resident memory before and after --sessions sessions log in and
//    stay idle, per session;
// 2. the mixed workload: --sessions sessions, each on its own thread, for --seconds: the document
//    list of a folder, a keyword search, a document's properties, a small add and a copy-out for
//    preview, chosen at random with a pause of up to --think-ms between calls. Every call must
//    succeed; the figures are the latencies per kind of call (p50, p99) and the server's resident
//    memory, open descriptors and threads, sampled while it runs;
// 3. rounds: --rounds times, --round-sessions sessions run the workload for --round-seconds and
//    leave; the server's resident memory after each round against its start.
//
//   session_bench [--sessions 500] [--seconds 600] [--think-ms 2000] [--rounds 3]
//                 [--round-sessions 300] [--round-seconds 30] [--backend sqlite|postgresql|both]
//                 [--pg "host=... port=... user=..."] [--dir /tmp]

#include "BenchServer.h"
#include "ClientDataSet.h"
#include "ClientSession.h"
#include "DocumentTransfer.h"
#include "ProgramPaths.h"
#include "Tx11AdoConnection.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// Listed documents are numbered 100001..102000 by fill, 2,000 in all.
constexpr int kFolders = 20;          // folders 2..21 under the root, 100 listed documents each
constexpr int kListedPerFolder = 100; // rows without files, for lists and searches
// Added through the server into folder 1 by runBackend before any session starts.
constexpr int kStoredDocuments = 40;  // real documents in the root, for copy-outs

// One reading of a process: resident memory in MiB, open descriptors, and threads.
struct Sample
{
    double mb = 0;
    qsizetype fds = 0;
    qint64 threads = 0;
};

// Reads Linux /proc for the given process. VmRSS there is in kB, so dividing by 1024 gives MiB,
// and the descriptor count is the number of entries in /proc/<pid>/fd.
Sample sample(qint64 pid)
{
    return {
        procStatus(pid, "VmRSS:") / 1024.0,
        qsizetype(QDir(u"/proc/%1/fd"_s.arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size()),
        procStatus(pid, "Threads:")};
}

// Each byte is the low eight bits of one generator draw, so a given seed always yields the same
// content.
QByteArray randomBytes(std::mt19937& rng, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(rng());
    return bytes;
}

// Rows for the lists and searches, written straight into the archive (they need no files).
void fill(const ConnectionParams& database)
{
    // Any failure here ends the whole program, since no figure would mean anything without these
    // rows.
    Tx11AdoConnection c(database);
    if (!c.Open()) {
        std::fprintf(stderr, "%s\n", qPrintable(c.ErrorMessage()));
        std::exit(1);
    }
    const QString series = u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "_s;
    // 2,000 documents, spread evenly: document 100000 + i goes to folder i % 20 + 2. For example,
    // i = 1 gives folder 3 and i = 20 gives folder 2. Each folder ends with exactly 100, which the
    // list check in runSession requires.
    const int documents = kFolders * kListedPerFolder;
    const bool ok = c.Transaction([&] {
        c.query(u"INSERT INTO Folders (Folder_id, Parent_id, Caption) "_s + series.arg(kFolders) +
                u"SELECT i + 1, 1, 'Folder ' || i FROM n"_s);
        // The cross join gives each of the 20 folders a row for user 1 and one for user 2, 40
        // rows. The sessions' filter "User_Id in (2,1)" matches these rows.
        c.query(u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) "_s + series.arg(kFolders) +
                u"SELECT u.id, n.i + 1, 0 FROM n CROSS JOIN (SELECT 1 AS id UNION ALL SELECT 2) u"_s);
        c.query(
            u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_type, Doc_ver, Class_id, User_id) "_s +
            series.arg(documents) +
            u"SELECT 100000 + i, i % %1 + 2, 'report ' || i, 8, 0, 1, 0 FROM n"_s.arg(kFolders));
        c.query(u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id, Date_in) "_s +
                series.arg(documents) +
                u"SELECT i % %1 + 2, 100000 + i, 0, 1000 + i, 2, 20240101 FROM n"_s.arg(kFolders));
        // Keyword kw0..kw49, each on 40 documents; a search draws rng() % 50, so it always names a
        // keyword that exists.
        c.query(u"INSERT INTO Keywords (Keyword, Doc_id, Folder_ID) "_s + series.arg(documents) +
                u"SELECT 'kw' || (i % 50), 100000 + i, 0 FROM n"_s);
    });
    if (!ok) {
        std::fprintf(stderr, "setup failed: %s\n", qPrintable(c.ErrorMessage()));
        std::exit(1);
    }
}

// Kinds is the count of call kinds and sizes the per-kind arrays; it is never drawn as a call.
enum Kind
{
    List,
    Search,
    Properties,
    Add,
    CopyOut,
    Kinds
};
// Indexed by Kind, so the order must follow the enum.
const char* const kKindNames[Kinds] = {"list", "search", "properties", "add", "copy-out"};

// One session's figures, merged into a total for a run under a lock.
struct Tally
{
    std::vector<double> ms[Kinds];
    std::vector<double> loginMs;
    int failed[Kinds] = {};
    QStringList reasons;
    int sessionsFailed = 0;

    // Concatenates latencies and failure counts. Reasons stop at ten in all: with seven already
    // kept, only the first three of o's are added.
    void merge(Tally&& o)
    {
        for (int k = 0; k < Kinds; ++k) {
            ms[k].insert(ms[k].end(), o.ms[k].begin(), o.ms[k].end());
            failed[k] += o.failed[k];
        }
        loginMs.insert(loginMs.end(), o.loginMs.begin(), o.loginMs.end());
        if (reasons.size() < 10)
            reasons += o.reasons.mid(0, 10 - reasons.size());
        sessionsFailed += o.sessionsFailed;
    }
};

// The calls finished since the sampler last looked, for latencies over time.
struct Recent
{
    std::mutex mutex;
    std::vector<double> ms;
    int failed = 0;
};

// Holds the server by reference, so copies in runSessions all use the same server. stored is
// filled before sessions start and only read by them.
struct Workload
{
    const BenchServer& server;
    QString scratch;
    std::vector<qint32> stored; // documents with files, in folder 1
    int thinkMs = 2000;
    Recent* recent = nullptr;
};

// One session's life: log in, then calls at random until the deadline.
Tally runSession(const Workload& w, int index, std::chrono::steady_clock::time_point deadline,
                 std::atomic<int>* loggedIn = nullptr)
{
    Tally tally;
    // A seed per session index: index 0 gives 17 and index 1 gives 7936. A session's call sequence
    // is therefore the same on every run, and rounds use indices from 1000 upward to differ from
    // the mixed run.
    std::mt19937 rng(quint32(index) * 7919u + 17u);
    QElapsedTimer loginTime;
    loginTime.start();
    QString loginError;
    const auto session = w.server.login(&loginError);
    tally.loginMs.push_back(loginTime.nsecsElapsed() / 1e6);
    // Counts attempts, failed ones included; the sampler prints it as sessions in.
    if (loggedIn)
        ++*loggedIn;
    if (!session) {
        ++tally.sessionsFailed;
        tally.reasons.append(u"login: "_s + loginError);
        return tally;
    }
    DocumentTransfer transfer(*session);
    const qint32 me = session->currentUser().User_id;
    // Each session's own folder, so concurrent sessions never write the same file name.
    const QString folder = w.scratch + u"/s%1"_s.arg(index);
    QDir().mkpath(folder);
    int added = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        // pick 0..99 gives the mix: 0–34 list (35%), 35–54 search (20%), 55–74 properties (20%),
        // 75–87 add (13%) and 88–99 copy-out (12%).
        const int pick = int(rng() % 100);
        const Kind kind = pick < 35   ? List
                          : pick < 55 ? Search
                          : pick < 75 ? Properties
                          : pick < 88 ? Add
                                      : CopyOut;
        QString why;
        QElapsedTimer t;
        t.start();
        try {
            switch (kind) {
            case List: {
                ClientDataSet list(session->connection(), u"DocList"_s);
                list.setParams(u"(Doc_Store.Folder_id = %1) and (SecFolderDoc.User_Id in (2,1))"_s.arg(
                    2 + int(rng() % kFolders)));
                // A wrong row count also counts as a failure: the "list: " prefix makes why
                // non-empty even when errorText is empty.
                if (!list.open() || list.recordCount() != kListedPerFolder)
                    why = u"list: "_s + list.errorText();
                break;
            }
            case Search: {
                ClientDataSet found(session->connection(), u"Doc_Search"_s);
                found.setParams(
                    u"Where ( [Keywords].[Keyword] in ('kw%1') ) And(SecFolderDoc.User_Id in (2,1))"_s.arg(
                        rng() % 50));
                if (!found.open() || found.recordCount() == 0)
                    why = u"search: "_s + found.errorText();
                break;
            }
            case Properties: {
                qint32 docFolder = 0, classId = 0, folderClassId = 0;
                QString remark, className, folderClassName, keywords, classData, folderClassData;
                // stored always holds 40 documents here, so the modulo has a non-zero divisor.
                const qint32 doc = w.stored[rng() % w.stored.size()];
                // Only whether the call succeeds matters; the values it returns are discarded.
                if (!session->admin().GetFolderDocProp(1, doc, me, docFolder, remark, classId, className,
                                                       folderClassId, folderClassName, keywords, classData,
                                                       folderClassData))
                    why = u"properties: "_s + session->admin().ErrorMessage();
                break;
            }
            case Add: {
                // The running counter gives every added file a new name within the session.
                const QString file = folder + u"/add-%1.bin"_s.arg(added++);
                QFile out(file);
                // Between 4,096 and 16,383 bytes, so adds vary in size.
                const QByteArray bytes = randomBytes(rng, 4096 + qsizetype(rng() % 12288));
                if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
                    why = u"add: cannot write the file"_s;
                    break;
                }
                out.close();
                t.restart(); // the call, not writing the file
                const DocumentTransfer::Added done = transfer.addFile(1, file);
                if (done.docId <= 0)
                    why = u"add: "_s + done.error;
                QFile::remove(file);
                break;
            }
            case CopyOut: {
                const qint32 doc = w.stored[rng() % w.stored.size()];
                // copyOut writes its error into why on failure. On success the copy is removed and
                // why cleared, so nothing it wrote there counts as a failure.
                const QString path = transfer.copyOut(1, doc, u"copy-%1"_s.arg(doc), folder, true, &why);
                if (path.isEmpty())
                    why = u"copy-out: "_s + why;
                else
                    QFile::remove(path), why.clear();
                break;
            }
            case Kinds:
                break;
            }
        } catch (const std::exception& e) {
            why = QString::fromUtf8(e.what());
        }
        // Failed calls are timed too, so their latencies are in the percentiles.
        tally.ms[kind].push_back(t.nsecsElapsed() / 1e6);
        if (w.recent) {
            const std::lock_guard lock(w.recent->mutex);
            w.recent->ms.push_back(tally.ms[kind].back());
            w.recent->failed += why.isEmpty() ? 0 : 1;
        }
        if (!why.isEmpty()) {
            ++tally.failed[kind];
            // At most three reasons per session, which keeps the merged list bounded before merge
            // trims it to ten.
            if (tally.reasons.size() < 3)
                tally.reasons.append(why);
        }
        // A pause drawn uniformly from 0 to thinkMs - 1; a think time of 0 means back-to-back
        // calls and avoids a modulo by zero.
        if (w.thinkMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(rng() % quint32(w.thinkMs)));
    }
    QDir(folder).removeRecursively();
    return tally;
}

Tally runSessions(const Workload& w, int sessions, int firstIndex, std::chrono::seconds length, qint64 pid,
                  bool report)
{
    std::atomic<int> loggedIn{0};
    std::mutex mutex;
    Tally all;
    // Logging in takes a while for hundreds of sessions (one password check per core at a time):
    // the clock of each session's work starts when it is in.
    const auto deadline = std::chrono::steady_clock::now() + length;
    Recent recent;
    // A copy that carries the sampler's Recent, leaving the caller's Workload untouched.
    Workload sampled = w;
    sampled.recent = &recent;
    std::vector<std::thread> threads;
    for (int i = 0; i < sessions; ++i) {
        // Only i is captured by value; every other capture lives in this function until all
        // threads are joined.
        threads.emplace_back([&, i] {
            Tally mine = runSession(sampled, firstIndex + i, deadline, &loggedIn);
            std::lock_guard lock(mutex);
            all.merge(std::move(mine));
        });
    }
    QElapsedTimer t;
    t.start();
    // A tenth of the run, at least one second: 600 s gives a line every 60 s, 30 s every 3 s, and
    // 5 s every second.
    const auto every =
        std::max<qint64>(1000, std::chrono::duration_cast<std::chrono::milliseconds>(length).count() / 10);
    std::atomic<bool> done{false};
    std::thread sampler([&] {
        qint64 next = every;
        while (!done) {
            // Short sleeps let the sampler notice done within about 100 ms once the sessions end.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (report && t.elapsed() >= next) {
                const Sample s = sample(pid);
                std::vector<double> ms;
                int failed = 0;
                {
                    const std::lock_guard lock(recent.mutex);
                    ms.swap(recent.ms);
                    std::swap(failed, recent.failed);
                }
                std::sort(ms.begin(), ms.end());
                const double p50 = ms.empty() ? 0 : ms[ms.size() / 2];
                // The p99 index is size * 0.99 rounded down, capped at the last element: 250 calls
                // give index 247, and a single call gives index 0.
                const double p99 = ms.empty() ? 0 : ms[std::min(ms.size() - 1, size_t(ms.size() * 0.99))];
                std::printf(
                    "  %5.0f s  sessions in %3d   %6zu calls (%d failed)  p50 %7.1f ms  p99 %8.1f ms   "
                    "resident %7.1f MB   descriptors %4lld   threads %3lld\n",
                    t.elapsed() / 1000.0, loggedIn.load(), ms.size(), failed, p50, p99, s.mb,
                    static_cast<long long>(s.fds), static_cast<long long>(s.threads));
                next += every;
            }
        }
    });
    for (std::thread& th : threads)
        th.join();
    // Set only after every session thread has joined, so the sampler runs for the whole workload.
    done = true;
    sampler.join();
    return all;
}

// Sorts the latency vectors in place, which is why the Tally is taken by non-const reference.
void printTally(Tally& t)
{
    int total = 0, failed = 0;
    for (int k = 0; k < Kinds; ++k) {
        std::vector<double>& v = t.ms[k];
        std::sort(v.begin(), v.end());
        total += int(v.size());
        failed += t.failed[k];
        if (v.empty())
            continue;
        std::printf("  %-10s %7zu calls  %4d failed   p50 %8.1f ms   p99 %8.1f ms\n", kKindNames[k], v.size(),
                    t.failed[k], v[v.size() / 2], v[std::min(v.size() - 1, size_t(v.size() * 0.99))]);
    }
    std::printf("  %d calls, %d failed, %d session(s) could not log in\n", total, failed, t.sessionsFailed);
    if (std::vector<double>& v = t.loginMs; !v.empty()) {
        std::sort(v.begin(), v.end());
        // The element at fraction q of the sorted logins, rounded down and capped: 500 logins give
        // at(0.9) = v[450].
        const auto at = [&](double q) {
            return v[std::min(v.size() - 1, size_t(double(v.size()) * q))];
        };
        std::printf(
            "  logins (all at once): shortest %.0f ms, p10 %.0f ms, p50 %.0f ms, p90 %.0f ms, p99 %.0f ms, "
            "longest %.0f ms\n",
            v.front(), at(0.1), at(0.5), at(0.9), at(0.99), v.back());
    }
    for (const QString& r : t.reasons)
        std::printf("    e.g. %s\n", qPrintable(r));
}

void runBackend(const char* label, const QString& folder, const ConnectionParams& database,
                const QCommandLineParser& p)
{
    std::printf("== %s\n", label);
    // fill writes straight into the database after the server object is made and before it starts.
    BenchServer server(folder, database);
    fill(database);
    if (!server.start()) {
        std::fprintf(stderr, "the server did not start\n");
        return;
    }
    // stored starts empty and recent null; runSessions supplies its own Recent.
    Workload w{server, folder + u"/scratch"_s, {}, p.value(u"think-ms"_s).toInt()};
    {
        // The documents copy-outs read and properties ask about.
        const auto session = server.login();
        if (!session) {
            std::fprintf(stderr, "cannot log in\n");
            return;
        }
        DocumentTransfer transfer(*session);
        // Seed 1 makes the stored files identical on every run, with sizes from 8,192 to 28,160
        // bytes.
        std::mt19937 rng(1);
        QDir().mkpath(w.scratch);
        for (int i = 0; i < kStoredDocuments; ++i) {
            const QString file = w.scratch + u"/stored-%1.bin"_s.arg(i);
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly))
                return;
            out.write(randomBytes(rng, 8192 + i * 512));
            out.close();
            const DocumentTransfer::Added added = transfer.addFile(1, file);
            if (added.docId <= 0) {
                std::fprintf(stderr, "cannot add: %s\n", qPrintable(added.error));
                return;
            }
            w.stored.push_back(added.docId);
        }
    }
    // A pause before the baseline sample, after the setup session has gone.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const qint64 pid = server.pid();
    const Sample start = sample(pid);
    const int sessions = p.value(u"sessions"_s).toInt();
    std::printf("server at start: resident %.1f MB, %lld descriptors, %lld threads\n", start.mb,
                static_cast<long long>(start.fds), static_cast<long long>(start.threads));

    // 1. Idle sessions.
    {
        std::vector<std::unique_ptr<ClientSession>> idle(static_cast<size_t>(sessions));
        std::vector<std::thread> threads;
        std::atomic<int> failed{0};
        // Sixteen threads log in together. Thread t fills slots t, t + 16, t + 32 and so on, so
        // each slot is written by only one thread and needs no lock.
        for (int t = 0; t < 16; ++t) {
            threads.emplace_back([&, t] {
                for (size_t i = size_t(t); i < idle.size(); i += 16) {
                    idle[i] = server.login();
                    if (!idle[i])
                        ++failed;
                }
            });
        }
        for (std::thread& th : threads)
            th.join();
        // Sampled while every idle session is still logged in; they leave when this scope ends.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const Sample s = sample(pid);
        std::printf("%d idle sessions (%d could not log in): resident %.1f MB (+%.1f MB, %.3f MB a session), "
                    "%lld descriptors, %lld threads\n",
                    sessions, failed.load(), s.mb, s.mb - start.mb, (s.mb - start.mb) / sessions,
                    static_cast<long long>(s.fds), static_cast<long long>(s.threads));
    }
    std::this_thread::sleep_for(std::chrono::seconds(6));
    const Sample afterIdle = sample(pid);
    std::printf("after they left: resident %.1f MB\n", afterIdle.mb);

    // 2. The mixed workload.
    const int seconds = p.value(u"seconds"_s).toInt();
    std::printf("%d sessions, mixed workload for %d s (pause up to %d ms between calls):\n", sessions,
                seconds, w.thinkMs);
    // Session indices 0..sessions-1, with the periodic lines printed.
    Tally mixed = runSessions(w, sessions, 0, std::chrono::seconds(seconds), pid, true);
    printTally(mixed);
    std::this_thread::sleep_for(std::chrono::seconds(6));
    const Sample afterMixed = sample(pid);
    std::printf("after they left: resident %.1f MB, %lld descriptors, %lld threads\n", afterMixed.mb,
                static_cast<long long>(afterMixed.fds), static_cast<long long>(afterMixed.threads));

    // 3. Rounds.
    const int rounds = p.value(u"rounds"_s).toInt();
    const int roundSessions = p.value(u"round-sessions"_s).toInt();
    const int roundSeconds = p.value(u"round-seconds"_s).toInt();
    for (int r = 0; r < rounds; ++r) {
        Tally round =
            runSessions(w, roundSessions, 1000 * (r + 1), std::chrono::seconds(roundSeconds), pid, false);
        int calls = 0, failed = 0;
        for (int k = 0; k < Kinds; ++k)
            calls += int(round.ms[k].size()), failed += round.failed[k];
        std::this_thread::sleep_for(std::chrono::seconds(6));
        const Sample s = sample(pid);
        std::printf(
            "round %d: %d sessions, %d calls, %d failed; after it: resident %.1f MB (%+.1f MB against "
            "the start), %lld descriptors, %lld threads\n",
            r + 1, roundSessions, calls, failed + round.sessionsFailed, s.mb, s.mb - start.mb,
            static_cast<long long>(s.fds), static_cast<long long>(s.threads));
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Line buffering makes each progress line appear as it is printed, even when output goes to a
    // pipe or file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCommandLineParser p;
    p.addOptions({
        {u"sessions"_s, u"Sessions at once."_s, u"n"_s, u"500"_s},
        {u"seconds"_s, u"Length of the mixed workload."_s, u"s"_s, u"600"_s},
        {u"think-ms"_s, u"Longest pause between one session's calls."_s, u"ms"_s, u"2000"_s},
        {u"rounds"_s, u"Rounds of sessions that come and go."_s, u"n"_s, u"3"_s},
        {u"round-sessions"_s, u"Sessions of each round."_s, u"n"_s, u"300"_s},
        {u"round-seconds"_s, u"Length of each round."_s, u"s"_s, u"30"_s},
        {u"backend"_s, u"sqlite, postgresql or both."_s, u"name"_s, u"both"_s},
        {u"pg"_s, u"The PostgreSQL server (keyword form)."_s, u"keywords"_s},
        {u"dir"_s, u"Where the temporary folder goes."_s, u"path"_s, u"/tmp"_s},
    });
    p.addHelpOption();
    p.process(app);
    // The temporary folder under --dir holds both backends' data and is removed when main returns.
    QTemporaryDir work(p.value(u"dir"_s) + u"/vellumex-session-bench-XXXXXX"_s);
    SetProgramPaths(ProgramPaths::inFolder(work.path(), u"SessionBench"_s));
    const QString backend = p.value(u"backend"_s);
    // Any value but postgresql, "both" included, runs SQLite.
    if (backend != u"postgresql"_s) {
        const ConnectionParams sqlite{DbBackendKind::SQLite, work.path() + u"/bench.vxdb"_s, {}, 0, {}, {}};
        runBackend("SQLite", work.path() + u"/sqlite"_s, sqlite, p);
    }
    const QString pg = p.isSet(u"pg"_s) ? p.value(u"pg"_s) : qEnvironmentVariable("VELLUMEX_TEST_PG");
    // Without --pg or VELLUMEX_TEST_PG the PostgreSQL run is skipped without a message.
    if (backend != u"sqlite"_s && !pg.isEmpty()) {
        ConnectionParams database = ConnectionParams::fromKeywords(pg);
        // The process id keeps this run's database apart from others on the same server.
        database.database = u"vxsessions_%1"_s.arg(QCoreApplication::applicationPid());
        runBackend("PostgreSQL", work.path() + u"/postgresql"_s, database, p);
    }
    return 0;
}
