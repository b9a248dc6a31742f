// Measures the stored-file container against gzip on one mixed file, whole runs only: the figures
// that matter are what a user waits for when archiving or opening a large document.
//
//   container_bench [--size-mb 200] [--threads N] [--repeat N] [--dir PATH] [--e2e-mib N]
//
// With --e2e-mib, a mixed file of that many MiB is also added end to end through a VellumexServer
// process on loopback (SQLite) the way the client adds a file (CRC-32, DocExists, compressed while
// it streams, checked, stored and flushed by the server, rows committed) and copied out again
// (read by the server, streamed, expanded and written by the client, flushed), against gzip -6
// and gzip -d on the same file in the same run. Every step prints its wall time and the
// processor time (user + system) it cost.

#include "BenchServer.h"
#include "ClientSession.h"
#include "DocumentTransfer.h"
#include "MixedFile.h"
#include "TDGCompressor.h"
#include "TdocAdminClient.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Options
{
    qint64 sizeMb = 200;
    int threads = 0;
    int repeat = 1;
    qint64 e2eMib = 0;
    QString dir = u"/tmp"_s;
};

// Processor time (user + system) of this process, of its waited-for children, or of another
// process (from /proc), in seconds.
double cpuOf(int who)
{
    rusage r{};
    getrusage(who, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

double cpuOfProcess(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// One timed step: its wall time and the processor time it cost, the fastest run kept.
struct Timing
{
    double wall = -1;
    double cpu = 0;
    double serverCpu = 0; // the part of cpu the server process spent
};

// Runs one step `repeat` times and keeps the fastest. The processor time counted is this process's,
// its children's (gzip) and, when given, the server process's.
Timing timeBest(int repeat, const std::function<bool(int run)>& step, qint64 serverPid = 0)
{
    Timing best;
    for (int i = 0; i < repeat; ++i) {
        const double serverBefore = cpuOfProcess(serverPid);
        const double cpuBefore = cpuOf(RUSAGE_SELF) + cpuOf(RUSAGE_CHILDREN) + serverBefore;
        QElapsedTimer timer;
        timer.start();
        if (!step(i))
            return {};
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const double server = cpuOfProcess(serverPid);
        const double cpu = cpuOf(RUSAGE_SELF) + cpuOf(RUSAGE_CHILDREN) + server - cpuBefore;
        if (best.wall < 0 || seconds < best.wall)
            best = {seconds, cpu, server - serverBefore};
    }
    return best;
}

Options parseOptions(const QStringList& args)
{
    Options o;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const QString& key = args[i];
        const QString& value = args[i + 1];
        if (key == u"--size-mb")
            o.sizeMb = std::max<qint64>(0, value.toLongLong()); // 0 skips the file runs
        else if (key == u"--threads")
            o.threads = value.toInt();
        else if (key == u"--repeat")
            o.repeat = std::max(1, value.toInt());
        else if (key == u"--e2e-mib")
            o.e2eMib = std::max<qint64>(0, value.toLongLong());
        else if (key == u"--dir")
            o.dir = value;
    }
    return o;
}

double mbps(qint64 bytes, double seconds)
{
    return seconds > 0 ? double(bytes) / 1e6 / seconds : 0;
}

void printLoad()
{
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}

const char* verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// The whole-file container against gzip; false when a step failed or a round trip differs.
bool fileRuns(const Options& options, const QTemporaryDir& dir)
{
    const QString plain = dir.filePath(u"mixed.bin"_s);
    const QString packed = dir.filePath(u"mixed.tdg"_s);
    const QString gz = dir.filePath(u"mixed.gz"_s);
    const QString back = dir.filePath(u"back.bin"_s);
    const QString gzBack = dir.filePath(u"back-gzip.bin"_s);

    const qint64 size = options.sizeMb * 1'000'000;
    std::printf("building %lld MB mixed file (text / executables and libraries / random) in %s\n",
                static_cast<long long>(size / 1'000'000), qPrintable(dir.path()));
    if (!makeMixedFile(plain, size)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(plain));
        return false;
    }

    TDGCompressor compressor;
    if (options.threads > 0)
        compressor.setThreadCount(options.threads);
    QString error;
    const auto guarded = [&error](const std::function<void()>& run) {
        try {
            run();
            return true;
        } catch (const ContainerError& e) {
            error = QString::fromUtf8(e.what());
            return false;
        }
    };
    printLoad();
    const Timing tdgPack = timeBest(
        options.repeat, [&](int) { return guarded([&] { compressor.CompressFile(plain, packed); }); });
    const Timing tdgUnpack = timeBest(
        options.repeat, [&](int) { return guarded([&] { compressor.DecompressFile(packed, back); }); });
    const Timing gzPack = timeBest(options.repeat, [&](int) {
        return runGzip({u"-6"_s, u"-c"_s, plain}, gz);
    });
    const Timing gzUnpack = timeBest(options.repeat, [&](int) {
        return runGzip({u"-d"_s, u"-c"_s, gz}, gzBack);
    });
    printLoad();
    if (tdgPack.wall < 0 || tdgUnpack.wall < 0 || gzPack.wall < 0 || gzUnpack.wall < 0) {
        std::fprintf(stderr, "a step failed: %s\n", qPrintable(error.isEmpty() ? u"gzip"_s : error));
        return false;
    }
    const bool tdgIntact = sameContents(plain, back);
    const bool gzIntact = sameContents(plain, gzBack);
    const qint64 tdgSize = QFileInfo(packed).size();
    const qint64 gzSize = QFileInfo(gz).size();
    for (const QString& f : {plain, packed, gz, back, gzBack})
        QFile::remove(f);
    const double packSpeedup = gzPack.wall / tdgPack.wall;
    const double unpackSpeedup = gzUnpack.wall / tdgUnpack.wall;
    const double sizeRatio = double(tdgSize) / double(gzSize);

    std::printf("threads: %d, runs per step: %d (fastest kept), input %lld bytes\n\n",
                compressor.threadCount(), options.repeat, static_cast<long long>(size));
    std::printf("%-20s %10s %8s %11s %8s %14s %8s\n", "", "pack MB/s", "cpu s", "unpack MB/s", "cpu s",
                "packed bytes", "of input");
    std::printf("%-20s %10.1f %8.2f %11.1f %8.2f %14lld %7.2f%%\n", "TDGCompressor", mbps(size, tdgPack.wall),
                tdgPack.cpu, mbps(size, tdgUnpack.wall), tdgUnpack.cpu, static_cast<long long>(tdgSize),
                100.0 * double(tdgSize) / double(size));
    std::printf("%-20s %10.1f %8.2f %11.1f %8.2f %14lld %7.2f%%\n", "gzip -6 / gzip -d",
                mbps(size, gzPack.wall), gzPack.cpu, mbps(size, gzUnpack.wall), gzUnpack.cpu,
                static_cast<long long>(gzSize), 100.0 * double(gzSize) / double(size));
    std::printf("\ncompression speed: %.2fx gzip -6 (target >= 7x)   %s\n", packSpeedup,
                verdict(packSpeedup >= 7));
    std::printf("compressed size:   %.4f of gzip -6 (target <= 1.05) %s\n", sizeRatio,
                verdict(sizeRatio <= 1.05));
    std::printf("expansion speed:   %.2fx gzip -d (target >= 3x)   %s\n", unpackSpeedup,
                verdict(unpackSpeedup >= 3));
    std::printf("round trips intact: container %s, gzip %s\n", tdgIntact ? "yes" : "NO",
                gzIntact ? "yes" : "NO");
    return tdgIntact && gzIntact;
}

// Marks the file's last bytes with the run number, so that every add is new content to the archive.
bool markRun(const QString& path, int run)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(f.size() - 16))
        return false;
    const QByteArray mark = QByteArray::number(run).rightJustified(16, '#');
    return f.write(mark) == mark.size();
}

// A file added end to end through a server process and copied out again, against gzip.
bool endToEndRuns(const Options& options, const QTemporaryDir& dir)
{
    const QString plain = dir.filePath(u"big.bin"_s);
    const QString gz = dir.filePath(u"big.gz"_s);
    const QString gzBack = dir.filePath(u"big-gzip.bin"_s);
    const QString copies = dir.filePath(u"copies"_s);
    const qint64 size = options.e2eMib << 20;
    std::printf("\nbuilding %lld MiB mixed file for the end-to-end runs\n",
                static_cast<long long>(options.e2eMib));
    if (!makeMixedFile(plain, size)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(plain));
        return false;
    }
    BenchServer server(dir.filePath(u"server"_s),
                       ConnectionParams{DbBackendKind::SQLite, dir.filePath(u"bench.vxdb"_s), {}, 0, {}, {}});
    QString error;
    if (!server.start()) {
        std::fprintf(stderr, "the server did not start\n");
        return false;
    }
    const std::unique_ptr<ClientSession> session = server.login(&error);
    if (!session) {
        std::fprintf(stderr, "login: %s\n", qPrintable(error));
        return false;
    }

    printLoad();
    qint32 docId = 0;
    const Timing add = timeBest(
        options.repeat,
        [&](int run) {
            if (!markRun(plain, run))
                return false;
            const DocumentTransfer::Added added = DocumentTransfer(*session).addFile(1, plain);
            error = added.error;
            docId = added.docId;
            return docId > 0;
        },
        server.pid());
    if (add.wall < 0) {
        std::fprintf(stderr, "add: %s\n", qPrintable(error));
        return false;
    }
    QString copied;
    const Timing copyOut = timeBest(
        options.repeat,
        [&](int) {
            QDir(copies).removeRecursively();
            copied = DocumentTransfer(*session).copyOut(1, docId, u"big.bin"_s, copies, true, &error);
            return !copied.isEmpty();
        },
        server.pid());
    if (copyOut.wall < 0) {
        std::fprintf(stderr, "copy-out: %s\n", qPrintable(error));
        return false;
    }
    const bool intact = sameContents(plain, copied);
    QDir(copies).removeRecursively();
    const Timing gzPack = timeBest(options.repeat, [&](int) {
        return runGzip({u"-6"_s, u"-c"_s, plain}, gz);
    });
    const Timing gzUnpack = timeBest(options.repeat, [&](int) {
        return runGzip({u"-d"_s, u"-c"_s, gz}, gzBack);
    });
    printLoad();
    if (gzPack.wall < 0 || gzUnpack.wall < 0) {
        std::fprintf(stderr, "gzip failed\n");
        return false;
    }
    for (const QString& f : {plain, gz, gzBack})
        QFile::remove(f);

    const double mb = double(size) / 1e6;
    std::printf("%lld MiB, client and server process together, runs per step: %d (fastest kept)\n\n",
                static_cast<long long>(options.e2eMib), options.repeat);
    std::printf("%-36s %8s %8s %8s %9s\n", "", "wall s", "MB/s", "cpu s", "server s");
    std::printf("%-36s %8.2f %8.1f %8.2f %9.2f\n", "add (CRC-32, compress, send, store)", add.wall,
                mb / add.wall, add.cpu, add.serverCpu);
    std::printf("%-36s %8.2f %8.1f %8.2f %9.2f\n", "copy-out (send, expand, write)", copyOut.wall,
                mb / copyOut.wall, copyOut.cpu, copyOut.serverCpu);
    std::printf("%-36s %8.2f %8.1f %8.2f\n", "gzip -6", gzPack.wall, mb / gzPack.wall, gzPack.cpu);
    std::printf("%-36s %8.2f %8.1f %8.2f\n", "gzip -d", gzUnpack.wall, mb / gzUnpack.wall, gzUnpack.cpu);
    const double addRatio = add.wall / gzPack.wall;
    const double copyRatio = copyOut.wall / gzUnpack.wall;
    std::printf("\nadd:      %.3f of gzip -6's time (target <= 0.15) %s\n", addRatio,
                verdict(addRatio <= 0.15));
    std::printf("copy-out: %.3f of gzip -d's time (target <= 0.25) %s\n", copyRatio,
                verdict(copyRatio <= 0.25));
    std::printf("copy intact: %s\n", intact ? "yes" : "NO");
    return intact;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(QCoreApplication::arguments());

    QTemporaryDir dir(options.dir + u"/container-bench-XXXXXX"_s);
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a work folder in %s\n", qPrintable(options.dir));
        return 2;
    }
    bool ok = options.sizeMb <= 0 || fileRuns(options, dir);
    if (options.e2eMib > 0)
        ok = endToEndRuns(options, dir) && ok;
    return ok ? 0 : 1;
}
