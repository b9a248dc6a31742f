// The scanning commands in-process, on SANE's test backend: the device list, scanning into each
// output kind, and scanning three pages into the archive and copying them back out.

#include "InProcessCli.h"
#include "RemoteFixture.h"
#include "SaneTestBackend.h"
#include "ScanTestSupport.h"

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every run reads the same test device settings.
Ran runScanCli(const QStringList& arguments)
{
    UseSaneTestBackend("test-picture \"Color pattern\"\n");
    return runCli(arguments);
}

class ScanCommands : public RemoteArchive
{
protected:
    Ran asAdmin(const QStringList& command)
    {
        UseSaneTestBackend("test-picture \"Color pattern\"\n");
        return runAsAdmin(m_host->port(), command);
    }
};

VELLUMEX_ON_BOTH_BACKENDS(ScanCommands);

// Small pages: 75 dpi from the test backend's default 80 × 100 mm area.
const QStringList kSmall{u"--resolution"_s, u"75"_s, u"--mode"_s, u"color"_s};

} // namespace

TEST(ScanCli, ListsTheDevicesWithoutAServer)
{
    const Ran listed = runScanCli({u"scanners"_s});
    EXPECT_EQ(listed.code, 0) << listed.err.toStdString();
    const QStringList lines = listed.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << listed.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(u"test:0\tNoname frontend-tester\t"_s)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(u"test:1\t"_s));
}

TEST(ScanCli, ScansIntoEachOutputKind)
{
    QTemporaryDir dir;
    struct Case
    {
        const char* what;
        QStringList arguments;
        QStringList files;
    } cases[] = {
        {"one flatbed page as PDF",
         {u"--format"_s, u"pdf"_s, u"--out"_s, dir.filePath(u"one.pdf"_s)},
         {dir.filePath(u"one.pdf"_s)}},
        {"four feeder pages as TIFF",
         {u"--source"_s, u"feeder"_s, u"--pages"_s, u"4"_s, u"--format"_s, u"tiff"_s, u"--out"_s,
          dir.filePath(u"four.tiff"_s)},
         {dir.filePath(u"four.tiff"_s)}},
        {"two flatbed pages as PNG images",
         {u"--source"_s, u"flatbed"_s, u"--pages"_s, u"2"_s, u"--format"_s, u"png"_s, u"--out"_s,
          dir.filePath(u"page.png"_s)},
         {dir.filePath(u"page0.PNG"_s), dir.filePath(u"page1.PNG"_s)}},
        {"a line-art page as JPEG",
         {u"--mode"_s, u"lineart"_s, u"--format"_s, u"jpeg"_s, u"--out"_s, dir.filePath(u"art.jpeg"_s)},
         {dir.filePath(u"art0.JPEG"_s)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ran ran = runScanCli(QStringList{u"scan"_s, u"--device"_s, u"test:0"_s} + kSmall + c.arguments);
        ASSERT_EQ(ran.code, 0) << ran.err.toStdString();
        EXPECT_EQ(ran.out.split(u'\n', Qt::SkipEmptyParts), c.files);
    }
    EXPECT_EQ(ScanTest::pdfPages(dir.filePath(u"one.pdf"_s)), 1);
    EXPECT_EQ(ScanTest::tiffFrames(dir.filePath(u"four.tiff"_s)), 4);
    EXPECT_EQ(QImageReader(dir.filePath(u"page1.PNG"_s)).size(), QSize(236, 295)); // 80 × 100 mm at 75 dpi
}

TEST(ScanCli, RefusesWhatItCannotDo)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(u"x.pdf"_s);
    struct Case
    {
        const char* what;
        QStringList arguments;
        int code;
        QString err;
    } cases[] = {
        {"no format", {u"--out"_s, out}, 2, u"scan needs --format pdf|tiff|jpeg|png and --out FILE."_s},
        {"an unknown format", {u"--format"_s, u"gif"_s, u"--out"_s, out}, 2, u"scan needs --format"_s},
        {"an unknown source",
         {u"--source"_s, u"glass"_s, u"--format"_s, u"pdf"_s, u"--out"_s, out},
         2,
         u"--source is flatbed or feeder."_s},
        {"a device that is not there",
         {u"--device"_s, u"test:7"_s, u"--format"_s, u"pdf"_s, u"--out"_s, out},
         1,
         u"cannot open the scanner test:7: "_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList arguments = QStringList{u"scan"_s} + c.arguments;
        const Ran ran = runScanCli(arguments);
        EXPECT_EQ(ran.code, c.code) << ran.err.toStdString();
        EXPECT_TRUE(ran.err.contains(c.err)) << ran.err.toStdString();
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty()); // nothing was written
}

TEST_P(ScanCommands, ScansThreePagesIntoTheArchiveAndCopiesThemBack)
{
    const Ran made = asAdmin({u"mkdir"_s, u"5"_s, u"Scans"_s});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    const QString folder = made.out.trimmed();

    QTemporaryDir dir;
    // Three feeder pages as one PDF document, and as three PNG documents.
    const Ran pdf = asAdmin(QStringList{u"scan"_s, u"--device"_s, u"test:0"_s, u"--source"_s, u"feeder"_s,
                                        u"--pages"_s, u"3"_s, u"--format"_s, u"pdf"_s, u"--out"_s,
                                        dir.filePath(u"letter.pdf"_s), u"--folder"_s, folder} +
                            kSmall);
    ASSERT_EQ(pdf.code, 0) << pdf.err.toStdString();
    const QStringList added = pdf.out.trimmed().split(u'\t');
    ASSERT_EQ(added.size(), 2) << pdf.out.toStdString();
    EXPECT_EQ(added[1], dir.filePath(u"letter.pdf"_s));

    // One grey page as a PNG document (the test pages are all alike, and the archive refuses
    // content it holds already).
    const Ran png =
        asAdmin({u"scan"_s, u"--device"_s, u"test:0"_s, u"--mode"_s, u"gray"_s, u"--resolution"_s, u"75"_s,
                 u"--format"_s, u"png"_s, u"--out"_s, dir.filePath(u"sheet.png"_s), u"--folder"_s, folder});
    ASSERT_EQ(png.code, 0) << png.err.toStdString();
    EXPECT_TRUE(png.out.endsWith(u"\t"_s + dir.filePath(u"sheet0.PNG"_s) + u"\n"_s)) << png.out.toStdString();

    const Ran listed = asAdmin({u"ls"_s, folder});
    EXPECT_TRUE(listed.out.endsWith(u"2 document(s)\n"_s)) << listed.out.toStdString();

    // Copied back out, the PDF has its three pages and the image its size.
    QTemporaryDir copies;
    const Ran got = asAdmin({u"get"_s, added[0], copies.path()});
    ASSERT_EQ(got.code, 0) << got.err.toStdString();
    const QStringList files = QDir(copies.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(ScanTest::pdfPages(copies.filePath(files[0])), 3);
    const Ran gotPng = asAdmin({u"get"_s, png.out.section(u'\t', 0, 0), copies.path()});
    ASSERT_EQ(gotPng.code, 0) << gotPng.err.toStdString();
    const QStringList pngs = QDir(copies.path()).entryList({u"*.PNG"_s}, QDir::Files);
    ASSERT_EQ(pngs.size(), 1);
    EXPECT_EQ(QImageReader(copies.filePath(pngs[0])).size(), QSize(236, 295));

    // A folder that is not there is refused before any paper is scanned.
    const Ran refused = asAdmin({u"scan"_s, u"--device"_s, u"test:0"_s, u"--format"_s, u"pdf"_s, u"--out"_s,
                                 dir.filePath(u"x.pdf"_s), u"--folder"_s, u"999"_s});
    EXPECT_EQ(refused.code, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(u"x.pdf"_s)));
}
