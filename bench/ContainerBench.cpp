// Measures the stored-file container against gzip on one mixed file, whole runs only: the figures
// that matter are what a user waits for when archiving or opening a large document.
//
//   container_bench [--size-mb N] [--threads N] [--repeat N] [--dir PATH]

#include "MixedFile.h"
#include "TDGCompressor.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Options
{
    qint64 sizeMb = 200;
    int threads = 0;
    int repeat = 1;
    QString dir = u"/tmp"_s;
};

// Runs one step `repeat` times and keeps the fastest, in seconds.
double timeBest(int repeat, const std::function<bool()>& step)
{
    double best = -1;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!step())
            return -1;
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        best = best < 0 ? seconds : std::min(best, seconds);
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
            o.sizeMb = std::max<qint64>(1, value.toLongLong());
        else if (key == u"--threads")
            o.threads = value.toInt();
        else if (key == u"--repeat")
            o.repeat = std::max(1, value.toInt());
        else if (key == u"--dir")
            o.dir = value;
    }
    return o;
}

double mbps(qint64 bytes, double seconds)
{
    return seconds > 0 ? double(bytes) / 1e6 / seconds : 0;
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
        return 2;
    }

    TDGCompressor compressor;
    if (options.threads > 0)
        compressor.setThreadCount(options.threads);
    QString error;
    const double tdgPack = timeBest(options.repeat, [&] {
        try {
            compressor.CompressFile(plain, packed);
            return true;
        } catch (const ContainerError& e) {
            error = QString::fromUtf8(e.what());
            return false;
        }
    });
    const double tdgUnpack = timeBest(options.repeat, [&] {
        try {
            compressor.DecompressFile(packed, back);
            return true;
        } catch (const ContainerError& e) {
            error = QString::fromUtf8(e.what());
            return false;
        }
    });
    const double gzPack = timeBest(options.repeat, [&] { return runGzip({u"-6"_s, u"-c"_s, plain}, gz); });
    const double gzUnpack = timeBest(options.repeat, [&] { return runGzip({u"-d"_s, u"-c"_s, gz}, gzBack); });
    if (tdgPack < 0 || tdgUnpack < 0 || gzPack < 0 || gzUnpack < 0) {
        std::fprintf(stderr, "a step failed: %s\n", qPrintable(error.isEmpty() ? u"gzip"_s : error));
        return 2;
    }
    const bool tdgIntact = sameContents(plain, back);
    const bool gzIntact = sameContents(plain, gzBack);

    const qint64 tdgSize = QFileInfo(packed).size();
    const qint64 gzSize = QFileInfo(gz).size();
    const double packSpeedup = gzPack / tdgPack;
    const double unpackSpeedup = gzUnpack / tdgUnpack;
    const double sizeRatio = double(tdgSize) / double(gzSize);

    std::printf("threads: %d, runs per step: %d (fastest kept), input %lld bytes\n\n",
                compressor.threadCount(), options.repeat, static_cast<long long>(size));
    std::printf("%-22s %10s %10s %14s %8s\n", "", "pack MB/s", "unpack MB/s", "packed bytes", "of input");
    std::printf("%-22s %10.1f %10.1f %14lld %7.2f%%\n", "TDGCompressor", mbps(size, tdgPack),
                mbps(size, tdgUnpack), static_cast<long long>(tdgSize),
                100.0 * double(tdgSize) / double(size));
    std::printf("%-22s %10.1f %10.1f %14lld %7.2f%%\n", "gzip -6 / gzip -d", mbps(size, gzPack),
                mbps(size, gzUnpack), static_cast<long long>(gzSize), 100.0 * double(gzSize) / double(size));
    std::printf("\ncompression speed: %.2fx gzip -6 (target >= 4x)   %s\n", packSpeedup,
                packSpeedup >= 4 ? "met" : "MISSED");
    std::printf("compressed size:   %.4f of gzip -6 (target <= 1.05) %s\n", sizeRatio,
                sizeRatio <= 1.05 ? "met" : "MISSED");
    std::printf("expansion speed:   %.2fx gzip -d (target >= 3x)   %s\n", unpackSpeedup,
                unpackSpeedup >= 3 ? "met" : "MISSED");
    std::printf("round trips intact: container %s, gzip %s\n", tdgIntact ? "yes" : "NO",
                gzIntact ? "yes" : "NO");
    return tdgIntact && gzIntact ? 0 : 1;
}
