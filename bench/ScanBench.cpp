// Scanning from SANE's test backend, as the client does it: how long an A4 page at 300 dpi in
// colour takes to become a PDF page once it has arrived, and the client's resident memory through
// a 50-page feeder batch and the PDF written from it.
//
//   cmake --build build-bench --target scan_bench
//   build-bench/bench/scan_bench [--repeat 5] [--pages 50] [--dir /tmp]
//
// The test backend is enabled through a configuration folder of the benchmark's own; its scan area
// is widened to 400 mm so that A4 fits (the backend's default is 200 mm). Its feeder holds ten
// sheets, so the 50 pages arrive as five feeder batches of one scan window's list, each on a job of
// its own, as a user refilling the feeder would scan them.
#include "ScanDevice.h"
#include "ScanJob.h"
#include "ScanOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Resident and peak resident memory of this process in MiB, from /proc/self/status.
double statusMiB(const char* key)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(strlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// CPU time of the calling thread in seconds: the processing itself, whatever else the machine runs.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

ScanSettings a4Colour(const QString& source)
{
    ScanSettings s;
    s.source = source;
    s.colour = ScanColour::Color;
    s.resolution = 300;
    s.pageSize = u"A4"_s;
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir config;
    {
        QFile dll(config.filePath(u"dll.conf"_s));
        QFile test(config.filePath(u"test.conf"_s));
        if (!dll.open(QIODevice::WriteOnly) || !test.open(QIODevice::WriteOnly))
            return 1;
        dll.write("test\n");
        test.write("test-picture \"Color pattern\"\ngeometry_max 400.0\n");
    }
    setenv("SANE_CONFIG_DIR", QFile::encodeName(config.path()).constData(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    int repeat = 5;
    int pages = 50;
    QString dir = QDir::tempPath();
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--repeat"_s)
            repeat = args[i + 1].toInt();
        else if (args[i] == u"--pages"_s)
            pages = args[i + 1].toInt();
        else if (args[i] == u"--dir"_s)
            dir = args[i + 1];
    }
    QTemporaryDir work(dir + u"/scan_bench-XXXXXX"_s);
    const double startRss = statusMiB("VmRSS:");

    // 1. One A4 page at 300 dpi in colour, then its processing into a PDF page.
    QString error;
    auto device = ScanDevice::open(u"test:0"_s, &error);
    if (!device || !device->apply(a4Colour(u"flatbed"_s), &error)) {
        std::fprintf(stderr, "test backend: %s\n", qPrintable(error));
        return 1;
    }
    QStringList page;
    std::atomic_bool cancel = false;
    QElapsedTimer timer;
    timer.start();
    const ScanOutcome one = device->scan(
        work.path(), [](int) { return u"picture0.bmp"_s; }, [&](const QString& p) { page << p; }, cancel);
    const double scanSeconds = timer.nsecsElapsed() / 1e9;
    device.reset();
    if (!one.ok() || page.size() != 1) {
        std::fprintf(stderr, "scan failed: %s\n", qPrintable(one.message));
        return 1;
    }
    const QSize size = QImageReader(page[0]).size();
    std::vector<double> pdfTimes;
    std::vector<double> pdfCpu;
    for (int i = 0; i < repeat; ++i) {
        timer.restart();
        const double cpu = threadCpuSeconds();
        if (!ScanOutput::writePdf(page, work.filePath(u"one.pdf"_s), {}, &error)) {
            std::fprintf(stderr, "PDF: %s\n", qPrintable(error));
            return 1;
        }
        pdfTimes.push_back(timer.nsecsElapsed() / 1e9);
        pdfCpu.push_back(threadCpuSeconds() - cpu);
    }
    std::printf("A4 300 dpi colour page: %dx%d px, %.1f MB as BMP, scanned by the test backend in %.3f s\n",
                size.width(), size.height(), QFile(page[0]).size() / 1e6, scanSeconds);
    std::printf(
        "page -> PDF page (load, JPEG quality 80, QPdfWriter): wall median %.3f s, best %.3f s; CPU median "
        "%.3f s, best %.3f s; of %d; PDF %.2f MB\n",
        median(pdfTimes), *std::min_element(pdfTimes.begin(), pdfTimes.end()), median(pdfCpu),
        *std::min_element(pdfCpu.begin(), pdfCpu.end()), repeat,
        QFile(work.filePath(u"one.pdf"_s)).size() / 1e6);
    QFile::remove(page[0]);

    // 2. A feeder batch of `pages` pages scanned by jobs, as the scan window runs them, then one PDF.
    QStringList batch;
    double peakDuringScan = 0;
    timer.restart();
    while (batch.size() < pages) {
        ScanJob job(u"test:0"_s, a4Colour(u"feeder"_s), work.path(), int(batch.size()),
                    std::min<int>(10, pages - int(batch.size())));
        QEventLoop loop;
        ScanOutcome outcome;
        QObject::connect(&job, &ScanJob::pageScanned, [&](const QString& p) {
            batch << p;
            peakDuringScan = std::max(peakDuringScan, statusMiB("VmRSS:"));
        });
        QObject::connect(&job, &ScanJob::finished, [&](const ScanOutcome& o) {
            outcome = o;
            loop.quit();
        });
        job.start();
        loop.exec();
        if (!outcome.ok()) {
            std::fprintf(stderr, "batch: %s\n", qPrintable(outcome.message));
            return 1;
        }
    }
    const double batchSeconds = timer.nsecsElapsed() / 1e9;
    const double afterScanPeak = statusMiB("VmHWM:");
    timer.restart();
    double peakDuringPdf = 0;
    if (!ScanOutput::writePdf(batch, work.filePath(u"batch.pdf"_s), {}, &error,
                              [&](int) { peakDuringPdf = std::max(peakDuringPdf, statusMiB("VmRSS:")); })) {
        std::fprintf(stderr, "PDF: %s\n", qPrintable(error));
        return 1;
    }
    const double pdfSeconds = timer.nsecsElapsed() / 1e9;
    const double endPeak = statusMiB("VmHWM:");
    std::printf(
        "%d-page feeder batch: scanned in %.1f s (%.2f s a page), PDF of %.1f MB in %.1f s (%.3f s a page)\n",
        pages, batchSeconds, batchSeconds / pages, QFile(work.filePath(u"batch.pdf"_s)).size() / 1e6,
        pdfSeconds, pdfSeconds / pages);
    std::printf(
        "resident memory: start %.1f MiB; sampled peak while scanning %.1f MiB, while writing the PDF %.1f "
        "MiB; process peak after scanning %.1f MiB, at the end %.1f MiB (+%.1f MiB over the start)\n",
        startRss, peakDuringScan, peakDuringPdf, afterScanPeak, endPeak, endPeak - startRss);
    return 0;
}
