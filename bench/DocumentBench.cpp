// Documents through a real server process on loopback, on SQLite and PostgreSQL:
//   - import: 10,000 files of 4–64 KB into one folder, in batches as vellumex-cli import sends
//     them (DocAddNewBatch: one transaction per batch) or one by one with the client's add steps
//     (CRC-32, DocExists, compression on the fly, DocAddNew), against the same files written
//     durably (write, fdatasync, rename, directory fsync) with no archive at all, just before and
//     just after;
//   - DocList of that folder and a keyword search over it, as a client opens them;
//   - several clients uploading and downloading 1 GiB files at once, with the server's peak
//     resident memory (VmHWM) over that phase.
// The server runs as its own process (VellumexServer serve), so its memory is its own.
//
//   document_bench [--files 10000] [--jobs 1] [--batch-kb 1024] [--big-mib 1024] [--uploads 2] [--downloads
//   2]
//                  [--backend sqlite|postgresql|both] [--pg "host=... port=... user=..."] [--dir /tmp]
//
// PostgreSQL comes from --pg or VELLUMEX_TEST_PG (scripts/pg-test-server.sh); without either only
// SQLite runs. Everything is made in a temporary folder under --dir and removed at the end.

#include "BenchServer.h"
#include "ClientDataSet.h"
#include "ClientSession.h"
#include "DocSearchText.h"
#include "DocumentTransfer.h"
#include "FolderImport.h"
#include "MixedFile.h"
#include "ProgramPaths.h"
#include "TDGCompressor.h"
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
#include <fcntl.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

double seconds(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e9;
}

// Files of 4 to 64 KB: lines of words with runs of random bytes between them, about as
// compressible as office documents.
QStringList makeFiles(const QString& folder, int count)
{
    QDir().mkpath(folder);
    QRandomGenerator random(20261212);
    QList<QByteArray> words;
    for (int i = 0; i < 4000; ++i) {
        QByteArray w;
        for (int n = 2 + int(random.bounded(8)); n > 0; --n)
            w += char('a' + random.bounded(26));
        words.append(w);
    }
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const qsizetype size = 4096 + qsizetype(random.bounded(60 * 1024 + 1));
        QByteArray bytes;
        bytes.reserve(size + 256);
        while (bytes.size() < size) {
            if (random.bounded(10) < 3) {
                for (int b = 0; b < 64; ++b)
                    bytes += char(random.generate());
            } else {
                for (int w = 0; w < 12; ++w)
                    bytes += words[random.bounded(int(words.size()))] + ' ';
                bytes += '\n';
            }
        }
        bytes.truncate(size);
        const QString path = folder + u"/doc%1.txt"_s.arg(i, 5, 10, QChar(u'0'));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        files.append(path);
    }
    return files;
}

// The cost of making the same files durable one by one, as the server must: the baseline.
double durableWrites(const QStringList& files, const QString& folder)
{
    QDir().mkpath(folder);
    QElapsedTimer t;
    t.start();
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    int n = 0;
    for (const QString& file : files) {
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        const QByteArray part = QFile::encodeName(folder + u"/%1.part"_s.arg(n));
        const QByteArray done = QFile::encodeName(folder + u"/%1"_s.arg(n++));
        const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
            std::perror("write");
        ::fdatasync(fd);
        ::close(fd);
        ::rename(part.constData(), done.constData());
        ::fsync(dir);
    }
    ::close(dir);
    const double rate = files.size() / seconds(t);
    QDir(folder).removeRecursively();
    return rate;
}

// CPU seconds (user and system) of this process, and of another one from /proc.
double ownCpu()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

double processCpu(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Opens a provider the way a client does and returns the time in ms and the rows.
std::pair<double, int> openProvider(ClientSession& session, const QString& name, const QString& params)
{
    QElapsedTimer t;
    t.start();
    ClientDataSet rows(session.connection(), name);
    rows.setParams(params);
    if (!rows.open())
        std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(rows.errorText()));
    return {t.nsecsElapsed() / 1e6, rows.recordCount()};
}

void timeProvider(ClientSession& session, const char* label, const QString& name, const QString& params)
{
    const auto [cold, rows] = openProvider(session, name, params);
    std::vector<double> warm;
    for (int i = 0; i < 9; ++i)
        warm.push_back(openProvider(session, name, params).first);
    std::sort(warm.begin(), warm.end());
    std::printf("  %-34s %6d rows   first %8.1f ms   median %8.1f ms\n", label, rows, cold,
                warm[warm.size() / 2]);
}

class NullDevice final : public QIODevice
{
public:
    NullDevice() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override { return size; }
};

void runBackend(const QString& label, const QString& work, const ConnectionParams& database,
                const QStringList& files, const QCommandLineParser& p)
{
    std::printf("\n%s\n", qPrintable(label));
    BenchServer server(work + u"/server"_s, database);
    if (!server.start())
        return;
    std::printf("  server pid %lld, resident after start %lld kB\n", static_cast<long long>(server.pid()),
                static_cast<long long>(procStatus(server.pid(), "VmRSS:")));

    // Import with J sessions at once: in batches stored in one transaction each (FolderImport, as
    // vellumex-cli import runs it), or file by file with the files dealt out in turn. The baseline
    // of durable writes is measured again just before and just after, on the same disk.
    const int jobs = std::max(1, p.value(u"jobs"_s).toInt());
    const qint64 batchKb = p.value(u"batch-kb"_s).toLongLong();
    std::vector<std::unique_ptr<ClientSession>> sessions;
    for (int j = 0; j < jobs; ++j) {
        QString error;
        sessions.push_back(server.login(&error));
        if (!sessions.back()) {
            std::fprintf(stderr, "cannot log in: %s\n", qPrintable(error));
            return;
        }
    }
    const double baselineBefore = durableWrites(files, work + u"/baseline"_s);
    std::atomic<int> refused{0};
    const double clientCpu = ownCpu();
    const double serverCpu = processCpu(server.pid());
    QElapsedTimer t;
    t.start();
    std::vector<std::thread> threads;
    if (batchKb > 0) {
        ClientConnectionSettings settings;
        settings.type = TConnectionType::coNetwork;
        settings.host = u"127.0.0.1"_s;
        settings.tcpPort = server.port();
        FolderImport import(*sessions.front(), settings, {u"admin"_s, u"bench-pw"_s}, jobs);
        import.setBatchLimits(batchKb * 1024, 128, std::max<qint64>(8 << 20, batchKb * 1024));
        const FolderImport::Summary summary = import.run(1, QFileInfo(files.front()).absolutePath());
        refused = int(summary.failed.size() + summary.duplicates.size());
        if (!summary.failed.empty())
            std::fprintf(stderr, "  not added: %s\n", qPrintable(summary.failed.front().reason));
    } else {
        for (int j = 0; j < jobs; ++j) {
            threads.emplace_back([&, j] {
                DocumentTransfer transfer(*sessions[size_t(j)]);
                for (qsizetype i = j; i < files.size(); i += jobs) {
                    const DocumentTransfer::Added added = transfer.addFile(1, files.at(i));
                    if (added.docId == 0 && refused++ == 0)
                        std::fprintf(stderr, "  not added: %s\n", qPrintable(added.error));
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    const double importSeconds = seconds(t);
    const double clientCpuUsed = ownCpu() - clientCpu;
    const double serverCpuUsed = processCpu(server.pid()) - serverCpu;
    const double baselineAfter = durableWrites(files, work + u"/baseline"_s);
    const double rate = (files.size() - refused) / importSeconds;
    std::printf("  import %lld files, %d session(s), %s %8.0f documents/s   (%.1f s, %d not added)\n",
                static_cast<long long>(files.size()), jobs, batchKb > 0 ? "in batches" : "one by one", rate,
                importSeconds, refused.load());
    std::printf("  baseline, durable writes just before / after %8.0f / %.0f files/s: import at %.2f× "
                "their mean\n",
                baselineBefore, baselineAfter, rate / ((baselineBefore + baselineAfter) / 2));
    std::printf("  CPU per document: client %.2f ms, server %.2f ms\n",
                clientCpuUsed * 1e3 / double(files.size()), serverCpuUsed * 1e3 / double(files.size()));

    // The same files again: every one is found by DocExists and never sent, so this is the cost of
    // the checksum and the duplicate check alone.
    {
        const double clientBefore = ownCpu();
        const double serverBefore = processCpu(server.pid());
        DocumentTransfer transfer(*sessions.front());
        const qsizetype sample = std::min<qsizetype>(files.size(), 2000);
        t.restart();
        qsizetype found = 0;
        for (qsizetype i = 0; i < sample; ++i)
            found += transfer.addFile(1, files.at(i)).existingFolder.isEmpty() ? 0 : 1;
        std::printf(
            "  the first %lld again, all refused        %8.0f documents/s   (%lld found; CPU per document: "
            "client %.2f ms, server %.2f ms)\n",
            static_cast<long long>(sample), sample / seconds(t), static_cast<long long>(found),
            (ownCpu() - clientBefore) * 1e3 / double(sample),
            (processCpu(server.pid()) - serverBefore) * 1e3 / double(sample));
    }

    ClientSession& session = *sessions.front();
    timeProvider(session, "DocList of the folder", u"DocList"_s, u"(Doc_Store.Folder_id =1)"_s);
    {
        // One keyword in 500 per document, so a keyword finds 20 of them.
        ConnectionParams direct = database;
        Tx11AdoConnection c(direct);
        if (!c.Open() ||
            !c.Exec(u"INSERT INTO Keywords (Keyword, Doc_id, Folder_ID) "
                    u"SELECT 'kw' || CAST(Doc_id % 500 AS TEXT), Doc_id, Folder_id FROM Doc_Store"_s))
            std::fprintf(stderr, "keywords: %s\n", qPrintable(c.ErrorMessage()));
    }
    DocSearchCriteria criteria;
    criteria.keywords = u"kw123"_s;
    const TzSecUserInfo& user = session.currentUser();
    timeProvider(session, "keyword search (Doc_Search)", u"Doc_Search"_s,
                 BuildDocSearchText(criteria, user.User_id, user.Parent_ID));

    const qint64 bigMiB = p.value(u"big-mib"_s).toLongLong();
    if (bigMiB <= 0)
        return;
    const QString big = work + u"/big.bin"_s;
    const QString container = work + u"/big.vx"_s;
    if (!QFile::exists(container)) {
        if (!makeMixedFile(big, bigMiB << 20)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(big));
            return;
        }
        TDGCompressor().CompressFile(big, container);
    }
    const qint64 containerSize = QFileInfo(container).size();
    const double mb = double(bigMiB << 20) / 1e6;

    // One document the client's way end to end: CRC-32, compressing while sending, stored; then
    // copied out again (received and expanded into a folder). The same file through gzip and cp.
    t.restart();
    const DocumentTransfer::Added first = DocumentTransfer(session).addFile(1, big);
    const double addSeconds = seconds(t);
    if (first.docId == 0) {
        std::fprintf(stderr, "big add: %s\n", qPrintable(first.error));
        return;
    }
    const QString out = work + u"/copied"_s;
    QString error;
    t.restart();
    const QString copied = DocumentTransfer(session).copyOut(1, first.docId, u"big.bin"_s, out, true, &error);
    const double copySeconds = seconds(t);
    if (copied.isEmpty() || !sameContents(big, copied)) {
        std::fprintf(stderr, "big copy-out: %s\n", copied.isEmpty() ? qPrintable(error) : "content differs");
        return;
    }
    QFile::remove(copied);
    const QString gz = work + u"/big.gz"_s;
    const QString gunzipped = work + u"/big.gunzipped"_s;
    const QString copiedByCp = work + u"/big.cp"_s;
    t.restart();
    const bool gzipOk = runGzip({u"-6"_s, u"-c"_s, big}, gz);
    const double gzipSeconds = seconds(t);
    t.restart();
    const bool gunzipOk = runGzip({u"-d"_s, u"-c"_s, gz}, gunzipped);
    const double gunzipSeconds = seconds(t);
    t.restart();
    const bool cpOk = QProcess::execute(u"cp"_s, {big, copiedByCp}) == 0;
    const double cpSeconds = seconds(t);
    for (const QString& f : {gz, gunzipped, copiedByCp})
        QFile::remove(f);
    std::printf("  one %lld MiB mixed file: add %.1f s (%.0f MB/s), copy-out %.1f s (%.0f MB/s)\n",
                static_cast<long long>(bigMiB), addSeconds, mb / addSeconds, copySeconds, mb / copySeconds);
    if (gzipOk && gunzipOk && cpOk) {
        std::printf("  the same file: gzip -6 %.1f s, gzip -d %.1f s, cp %.1f s\n", gzipSeconds,
                    gunzipSeconds, cpSeconds);
        std::printf("  add / gzip -6 = %.2f (target <= 0.5), copy-out / gzip -d = %.2f (target <= 1.5), "
                    "add / cp = %.1f, copy-out / cp = %.1f\n",
                    addSeconds / gzipSeconds, copySeconds / gunzipSeconds, addSeconds / cpSeconds,
                    copySeconds / cpSeconds);
    } else {
        std::fprintf(stderr, "gzip or cp failed\n");
    }

    const int uploads = p.value(u"uploads"_s).toInt();
    const int downloads = p.value(u"downloads"_s).toInt();
    std::vector<std::unique_ptr<ClientSession>> movers;
    for (int i = 0; i < uploads + downloads; ++i)
        movers.push_back(server.login());
    QFile clear(u"/proc/%1/clear_refs"_s.arg(server.pid()));
    const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    const qint64 before = procStatus(server.pid(), "VmRSS:");
    std::atomic<qint64> moved{0};
    threads.clear();
    t.restart();
    for (int i = 0; i < uploads + downloads; ++i) {
        threads.emplace_back([&, i] {
            DocumentTransfer transfer(*movers[size_t(i)]);
            const qint32 user = movers[size_t(i)]->currentUser().User_id;
            if (i < uploads) {
                QFile in(container);
                in.open(QIODevice::ReadOnly);
                if (transfer.DocAddNew(u"big%1.bin"_s.arg(i), {}, 1, qint32(bigMiB << 20), i + 1, user, in) >
                    0)
                    moved += containerSize;
            } else {
                NullDevice sink;
                qint32 index = -1;
                if (transfer.DocCopyOutForPreview(1, first.docId, user, {}, index, sink)) {
                    moved += containerSize;
                    movers[size_t(i)]->admin().FreeFileList(index);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const double moveSeconds = seconds(t);
    std::printf("  %d uploads + %d downloads of %lld MiB  %8.0f MB/s together   (%.1f s)\n", uploads,
                downloads, static_cast<long long>(bigMiB), moved / 1e6 / moveSeconds, moveSeconds);
    std::printf("  server resident before %lld kB, peak during %lld kB%s\n", static_cast<long long>(before),
                static_cast<long long>(procStatus(server.pid(), "VmHWM:")),
                reset ? "" : " (peak since start: clear_refs not writable)");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures show as they come, also into a file
    QCommandLineParser p;
    p.addOptions({
        {u"files"_s, u"Files to import."_s, u"n"_s, u"10000"_s},
        {u"jobs"_s, u"Sessions importing at once."_s, u"n"_s, u"1"_s},
        {u"batch-kb"_s, u"Import files up to this size in batches (0: one by one)."_s, u"kb"_s, u"1024"_s},
        {u"big-mib"_s, u"Size of the large file in MiB (0 skips that phase)."_s, u"n"_s, u"1024"_s},
        {u"uploads"_s, u"Large uploads at once."_s, u"n"_s, u"2"_s},
        {u"downloads"_s, u"Large downloads at once."_s, u"n"_s, u"2"_s},
        {u"backend"_s, u"sqlite, postgresql or both."_s, u"name"_s, u"both"_s},
        {u"pg"_s, u"The PostgreSQL server (keyword form)."_s, u"keywords"_s},
        {u"dir"_s, u"Where the temporary folder goes."_s, u"path"_s, u"/tmp"_s},
    });
    p.addHelpOption();
    p.process(app);
    QTemporaryDir work(p.value(u"dir"_s) + u"/vellumex-document-bench-XXXXXX"_s);
    SetProgramPaths(ProgramPaths::inFolder(work.path(), u"DocumentBench"_s));

    const int count = p.value(u"files"_s).toInt();
    const QStringList files = makeFiles(work.path() + u"/files"_s, count);
    qint64 bytes = 0;
    for (const QString& f : files)
        bytes += QFileInfo(f).size();
    std::printf("%d files, %.1f MB in all\n", count, bytes / 1e6);
    std::printf("baseline: the same files written durably %8.0f files/s\n",
                durableWrites(files, work.path() + u"/baseline"_s));

    const QString backend = p.value(u"backend"_s);
    if (backend != u"postgresql"_s) {
        const ConnectionParams sqlite{DbBackendKind::SQLite, work.path() + u"/bench.vxdb"_s, {}, 0, {}, {}};
        runBackend(u"SQLite (WAL, synchronous=FULL)"_s, work.path() + u"/sqlite"_s, sqlite, files, p);
    }
    const QString pg = p.isSet(u"pg"_s) ? p.value(u"pg"_s) : qEnvironmentVariable("VELLUMEX_TEST_PG");
    if (backend != u"sqlite"_s && !pg.isEmpty()) {
        ConnectionParams database = ConnectionParams::fromKeywords(pg);
        database.database = u"vxbench_%1"_s.arg(QCoreApplication::applicationPid());
        runBackend(u"PostgreSQL"_s, work.path() + u"/postgresql"_s, database, files, p);
    }
    return 0;
}
