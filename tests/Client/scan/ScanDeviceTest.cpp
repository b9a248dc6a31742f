/*
 * Tests scanner access against the SANE test backend: listing devices, recalling a saved choice,
 * reading and refusing options, blocking scans through ScanTest::scan, and the event-driven
 * ScanJob with its per-page signal, cancellation and open failures. Device faults are triggered
 * through extra backend options. Each scan writes into its own temporary folder, so a count of the
 * files on disk shows whether anything partial was left behind.
 */
#include "ScanDevice.h"
#include "SaneLibrary.h"
#include "ScanJob.h"
#include "ScanTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList filesIn(const QString& folder)
{
    // Sorted by name, so comparisons with expected lists do not depend on the order in which files
    // were made.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Runs the event loop until the job has finished (or a bound passes).
ScanOutcome waitFor(ScanJob& job)
{
    ScanOutcome outcome;
    bool done = false;
    QObject::connect(&job, &ScanJob::finished, [&](const ScanOutcome& o) {
        outcome = o;
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    // Events are processed in slices of up to 50 ms so the finished signal can be delivered; after
    // 60 s the loop gives up and returns a default outcome along with a failed expectation.
    while (!done && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(done) << "the scan did not end";
    return outcome;
}

} // namespace

TEST(ScanDevice, ListsOnlyTheTestBackendsDevices)
{
    QString error;
    const QList<ScannerInfo> scanners = ListScanners(&error);
    // Exactly the two test devices must be listed, in that order; the error text is printed only
    // if the count is wrong.
    ASSERT_EQ(scanners.size(), 2) << error.toStdString();
    EXPECT_EQ(scanners[0].name, u"test:0"_s);
    EXPECT_EQ(scanners[1].name, u"test:1"_s);
    // label() ends with the device name in parentheses.
    EXPECT_TRUE(scanners[0].label().endsWith(u"(test:0)"_s));
}

TEST(ScanDevice, RemembersAScannerByItsName)
{
    // The saved name is tried first. A name match wins over the saved index, and a full label text
    // ending in (name) also matches. The index is used only when no name was kept, and only if it
    // lies within the list.
    const QList<ScannerInfo> now = {{u"epson:usb:2"_s, u"Epson"_s, u"DS-530"_s, {}},
                                    {u"test:0"_s, u"Noname"_s, u"tester"_s, {}}};
    struct Case
    {
        const char* what;
        QString name;
        int index;
        int expected;
    } cases[] = {
        {"a device that moved is found where it is now", u"test:0"_s, 0, 1},
        {"settings that kept the product text", u"Epson DS-530 (epson:usb:2)"_s, 1, 0},
        {"a gone device is not replaced by its old position", u"genesys:usb:1"_s, 0, -1},
        {"no name kept: the position", QString(), 1, 1},
        {"no name and a position past the list", QString(), 2, -1},
        {"nothing chosen", QString(), -1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindScanner(now, c.name, c.index), c.expected) << c.what;
}

TEST(ScanDevice, ReadsTheMainOptionsFromTheDevice)
{
    QString error;
    auto device = ScanDevice::open(u"test:0"_s, &error);
    ASSERT_TRUE(device) << error.toStdString();
    const DeviceOptions o = device->options();
    // The test device offers two sources; matchSource maps a lower-case word onto the device's own
    // source text.
    EXPECT_EQ(o.sources, (QStringList{u"Flatbed"_s, u"Automatic Document Feeder"_s}));
    EXPECT_EQ(ScanDevice::matchSource(o.sources, u"feeder"_s), u"Automatic Document Feeder"_s);
    EXPECT_EQ(ScanDevice::matchSource(o.sources, u"flatbed"_s), u"Flatbed"_s);
    EXPECT_EQ(o.modes, (QStringList{u"Gray"_s, u"Color"_s}));
    EXPECT_TRUE(o.lineartByDepth); // the test device does line art as 1-bit grey
    // 300 is among the offered resolutions, and 1200 is the highest.
    EXPECT_TRUE(o.resolutions.contains(300));
    EXPECT_EQ(o.maxResolution, 1200);
    // Its scan area is 200 mm square: A4 does not fit, A6 does.
    EXPECT_FALSE(o.pageSizes.contains(u"A4"_s));
    EXPECT_TRUE(o.pageSizes.contains(u"A6"_s));
    // Maximum, the whole scan area, comes last in the list.
    EXPECT_EQ(o.pageSizes.last(), u"Maximum"_s);
}

TEST(ScanDevice, RefusesWhatTheDeviceDoesNotOffer)
{
    auto device = ScanDevice::open(u"test:0"_s, nullptr);
    ASSERT_TRUE(device);
    struct Case
    {
        const char* what;
        ScanSettings settings;
        const char* inMessage;
    } cases[] = {
        {"a source it lacks", {u"transparency"_s, ScanColour::Default, 0, {}, {}}, "no such source"},
        {"a page size larger than its area", {{}, ScanColour::Default, 0, u"A4"_s, {}}, "does not fit"},
        {"an option it lacks", {{}, ScanColour::Default, 0, {}, {{u"lamp"_s, u"on"_s}}}, "no such option"},
    };
    // Each setting the device cannot honour makes apply return false with a message giving the
    // reason: an unknown source, a page size larger than the scan area, or an extra option the
    // device lacks.
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(device->apply(c.settings, &error)) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.inMessage))) << c.what << ": " << error.toStdString();
    }
    // Opening an unknown backend gives a null pointer rather than throwing.
    EXPECT_EQ(ScanDevice::open(u"nosuch:0"_s, nullptr), nullptr);
}

TEST(ScanDevice, ScansOnePageFromTheFlatbedAndABatchFromTheFeeder)
{
    QTemporaryDir folder;
    QStringList pages;
    ScanOutcome flatbed = ScanTest::scan(ScanTest::smallColourPages(), folder.path(), &pages);
    EXPECT_EQ(flatbed.status, ScanOutcome::Done) << flatbed.message.toStdString();
    ASSERT_EQ(pages.size(), 1);
    QImageReader reader(pages[0]);
    EXPECT_EQ(reader.format(), "bmp");
    // 50 mm at 75 dpi is 50 / 25.4 × 75 ≈ 147.6 and 30 mm is ≈ 88.6, so the expected size shows
    // the fractions dropped.
    const QImage image = reader.read();
    EXPECT_EQ(image.size(), QSize(147, 88)); // 50 × 30 mm at 75 dpi
    EXPECT_FALSE(image.isGrayscale());
    // dotsPerMeterX times 0.0254 converts back to dots per inch.
    EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 75, 0.5);

    // The test feeder holds ten sheets; a batch ends cleanly when it is empty, numbering on.
    ScanOutcome feeder = ScanTest::scan(ScanTest::smallColourPages(u"feeder"_s), folder.path(), &pages);
    // Running out of sheets is reported as FeederEmpty, not as a failure, with all ten pages
    // counted.
    EXPECT_EQ(feeder.status, ScanOutcome::FeederEmpty) << feeder.message.toStdString();
    EXPECT_EQ(feeder.pages, 10);
    ASSERT_EQ(pages.size(), 11);
    // File numbering continues from the flatbed page, so the eleventh file is picture10.bmp.
    EXPECT_TRUE(pages.last().endsWith(u"picture10.bmp"_s));
    EXPECT_EQ(filesIn(folder.path()).size(), 11); // no partial files

    // A limit stops the batch early.
    QTemporaryDir limited;
    QStringList three;
    // The last argument caps the batch at three pages; stopping at the cap reports Done rather
    // than FeederEmpty.
    EXPECT_EQ(ScanTest::scan(ScanTest::smallColourPages(u"feeder"_s), limited.path(), &three, 3).status,
              ScanOutcome::Done);
    EXPECT_EQ(three.size(), 3);
}

TEST(ScanDevice, ScansInEachModeAndReportsDeviceFaults)
{
    struct Case
    {
        const char* what;
        ScanColour colour;
        int depth;
    } cases[] = {
        {"colour", ScanColour::Color, 24},
        {"grey", ScanColour::Gray, 8},
        {"line art", ScanColour::Lineart, 1},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        QStringList pages;
        ScanSettings s = ScanTest::smallColourPages();
        s.colour = c.colour;
        ASSERT_TRUE(ScanTest::scan(s, folder.path(), &pages).ok()) << c.what;
        ASSERT_EQ(pages.size(), 1) << c.what;
        const QImage image(pages[0]);
        // Depth 1 means line art; otherwise isGrayscale tells grey from colour.
        EXPECT_EQ(image.depth() == 1 ? 1 : (image.isGrayscale() ? 8 : 24), c.depth) << c.what;
    }

    struct Fault
    {
        const char* value;
        ScanOutcome::Status status;
    } faults[] = {
        {"SANE_STATUS_JAMMED", ScanOutcome::Failed},
        {"SANE_STATUS_COVER_OPEN", ScanOutcome::Failed},
        {"SANE_STATUS_NO_DOCS", ScanOutcome::NoDocuments},
    };
    for (const Fault& f : faults) {
        QTemporaryDir folder;
        QStringList pages;
        ScanSettings s = ScanTest::smallColourPages(u"feeder"_s);
        // read-return-value makes the device end its reads with the named status: a jam and an
        // open cover give Failed, while the no-documents status gives NoDocuments. In each case no
        // page, not even a partial one, may be kept.
        s.extra.append({u"read-return-value"_s, QString::fromLatin1(f.value)});
        const ScanOutcome outcome = ScanTest::scan(s, folder.path(), &pages);
        EXPECT_EQ(outcome.status, f.status) << f.value;
        EXPECT_FALSE(outcome.message.isEmpty()) << f.value;
        EXPECT_TRUE(pages.isEmpty()) << f.value;
        EXPECT_TRUE(filesIn(folder.path()).isEmpty()) << f.value << ": a page cut short was left";
    }
}

TEST(ScanJob, ReportsPagesAsTheyArriveAndStopsInTheMiddleOfABatch)
{
    QTemporaryDir folder;
    ScanSettings s = ScanTest::smallColourPages(u"feeder"_s);
    // Slow reads, so that the batch is still running when it is cancelled.
    s.extra.append({u"read-delay"_s, u"yes"_s});
    s.extra.append({u"read-delay-duration"_s, u"100000"_s});
    // The last argument is the number of the first file, so pages are named picture4.bmp,
    // picture5.bmp and so on.
    ScanJob job(u"test:0"_s, s, folder.path(), 4);
    QStringList arrived;
    QObject::connect(&job, &ScanJob::pageScanned, [&](const QString& path) {
        arrived.append(path);
        // Cancelling from the pageScanned handler after the second page must stop the batch before
        // a third file is written.
        if (arrived.size() == 2)
            job.cancel();
    });
    job.start();
    // start returns at once with the job running; the outcome arrives later through finished.
    EXPECT_TRUE(job.isRunning());
    const ScanOutcome outcome = waitFor(job);
    EXPECT_EQ(outcome.status, ScanOutcome::Cancelled);
    EXPECT_FALSE(job.isRunning());
    ASSERT_EQ(arrived.size(), 2);
    EXPECT_TRUE(arrived[0].endsWith(u"picture4.bmp"_s));
    EXPECT_EQ(filesIn(folder.path()), (QStringList{u"picture4.bmp"_s, u"picture5.bmp"_s}));

    // The device was released: it opens again at once.
    QString error;
    EXPECT_TRUE(ScanDevice::open(u"test:0"_s, &error)) << error.toStdString();
}

TEST(ScanJob, ReportsADeviceThatCannotBeOpened)
{
    QTemporaryDir folder;
    // test:7 is not a listed device, so opening fails, yet the job still finishes, with Failed and
    // a message prefixed by the device name.
    ScanJob job(u"test:7"_s, {}, folder.path(), 0);
    job.start();
    const ScanOutcome outcome = waitFor(job);
    EXPECT_EQ(outcome.status, ScanOutcome::Failed);
    EXPECT_TRUE(outcome.message.startsWith(u"test:7: "_s)) << outcome.message.toStdString();
}
