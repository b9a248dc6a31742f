/*
 * Tests turning scanned page files into output documents: one multi-page PDF, one multi-frame
 * TIFF, or one image file per page in a chosen format. The suite scans once, a flatbed page and a
 * three-page feeder batch, into a shared temporary folder kept for every test. Each test gets its
 * own empty output folder, so listing it reveals any temporary or partial file left behind. Page
 * counts, sizes and order are checked with outside tools through ScanTest helpers.
 */
#include "ScanOutput.h"
#include "ScanTestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// One flatbed page and a feeder batch of three, scanned once for the whole suite.
class ScanOutputTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new QTemporaryDir;
        ASSERT_TRUE(ScanTest::scan(ScanTest::smallColourPages(), s_folder->path(), &s_one).ok());
        // The feeder batch is written to its own subfolder and capped at three pages.
        ASSERT_TRUE(ScanTest::scan(ScanTest::smallColourPages(u"feeder"_s), s_folder->filePath(u"feeder"_s),
                                   &s_three, 3)
                        .ok());
        ASSERT_EQ(s_three.size(), 3);
    }
    static void TearDownTestSuite()
    {
        // Deleting the folder removes the scanned pages after the last test.
        delete s_folder;
        s_folder = nullptr;
    }

    QString target(const QString& name) const { return m_out.filePath(name); }
    QStringList outputFiles() const { return QDir(m_out.path()).entryList(QDir::Files, QDir::Name); }

    // Held by pointer so the folder lives from suite setup to suite teardown rather than for a
    // single test.
    static inline QTemporaryDir* s_folder = nullptr;
    static inline QStringList s_one;
    static inline QStringList s_three;
    // Created anew for each test, so every test starts with an empty output folder.
    QTemporaryDir m_out;
};

} // namespace

TEST_F(ScanOutputTest, WritesOnePdfOfA4PagesInScanOrder)
{
    struct Case
    {
        const char* what;
        QStringList* pages;
        ScanOutput::PdfOptions options;
        QSizeF size;
    } cases[] = {
        {"one page, portrait", &s_one, {false, false, 80}, {595.276, 841.89}},
        {"three pages, landscape", &s_three, {true, false, 80}, {841.89, 595.276}},
        {"three pages, stretched", &s_three, {false, true, 30}, {595.276, 841.89}},
    };
    // A4 is 210 by 297 mm, which is 595.276 by 841.89 points; the landscape case swaps them and
    // the stretched case stays portrait. Each case writes the same name, so every write must
    // replace the file left by the one before.
    for (const Case& c : cases) {
        const QString pdf = target(u"scan.pdf"_s);
        QString error;
        ASSERT_TRUE(ScanOutput::writePdf(*c.pages, pdf, c.options, &error)) << c.what << error.toStdString();
        EXPECT_EQ(ScanTest::pdfPages(pdf), c.pages->size()) << c.what;
        const QSizeF size = ScanTest::pdfPageSize(pdf);
        EXPECT_NEAR(size.width(), c.size.width(), 1) << c.what;
        EXPECT_NEAR(size.height(), c.size.height(), 1) << c.what;
        // Only the final file may remain; a temporary file from writing would show up here.
        EXPECT_EQ(outputFiles(), QStringList{u"scan.pdf"_s}) << c.what << ": a temporary file was left";
    }
}

TEST_F(ScanOutputTest, KeepsThePagesInScanOrder)
{
    // Pages told apart by their widths; pdfimages lists each page's image with its page number.
    QTemporaryDir folder;
    QStringList pages;
    for (int i = 0; i < 3; ++i) {
        const QString page = folder.filePath(u"picture%1.bmp"_s.arg(i));
        // Each page is scaled to its own width, 100, 110 or 120, so its place in the PDF can be
        // told from its image.
        ASSERT_TRUE(QImage(s_three[i]).scaled(100 + 10 * i, 50).save(page));
        pages.append(page);
    }
    const QString pdf = target(u"scan.pdf"_s);
    ASSERT_TRUE(ScanOutput::writePdf(pages, pdf, {}, nullptr));
    const QStringList lines =
        ScanTest::run(u"pdfimages"_s, {u"-list"_s, pdf}).split(u'\n', Qt::SkipEmptyParts);
    QStringList widths;
    // mid(2) skips the listing's two header lines; in each row, field 0 is the page number and
    // field 3 the image width.
    for (const QString& line : lines.mid(2)) {
        const QStringList f = line.simplified().split(u' ');
        widths.append(f[0] + u':' + f[3]);
    }
    EXPECT_EQ(widths, (QStringList{u"1:100"_s, u"2:110"_s, u"3:120"_s}));
}

TEST_F(ScanOutputTest, WritesOneTiffFramePerPage)
{
    for (QStringList* pages : {&s_one, &s_three}) {
        // The upper-case extension is kept exactly as given, as the file listing below shows.
        const QString tiff = target(u"scan.TIFF"_s);
        QString error;
        ASSERT_TRUE(ScanOutput::writeTiff(*pages, tiff, &error)) << error.toStdString();
        EXPECT_EQ(ScanTest::tiffFrames(tiff), pages->size());
        EXPECT_EQ(outputFiles(), QStringList{u"scan.TIFF"_s});
    }
}

TEST_F(ScanOutputTest, WritesEachPageAsAnImageOfTheChosenType)
{
    struct Case
    {
        ScanOutput::ImageType type;
        const char* format;
    } cases[] = {
        {ScanOutput::ImageType::Jpeg, "jpeg"}, {ScanOutput::ImageType::Gif, "gif"},
        {ScanOutput::ImageType::Bmp, "bmp"},   {ScanOutput::ImageType::Tiff, "tiff"},
        {ScanOutput::ImageType::Png, "png"},
    };
    const QImage first(s_three[0]);
    for (const Case& c : cases) {
        const QString name = ScanOutput::typeName(c.type);
        QString error;
        // The page index and the type's extension are added to the given base, giving scan0, scan1
        // and scan2, and the paths come back in page order; 75 is the quality.
        const QStringList written = ScanOutput::writeImages(s_three, target(u"scan"_s), c.type, 75, &error);
        ASSERT_EQ(written.size(), 3) << c.format << ' ' << error.toStdString();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(written[i], target(u"scan%1.%2"_s.arg(i).arg(name)));
            // TIFF files are measured by ScanTest::tiffSize instead of QImageReader, so the rest
            // of the loop is skipped for them.
            if (c.type == ScanOutput::ImageType::Tiff) {
                EXPECT_EQ(ScanTest::tiffSize(written[i]), first.size());
                continue;
            }
            QImageReader reader(written[i]);
            EXPECT_EQ(reader.format(), c.format);
            EXPECT_EQ(reader.size(), first.size()) << c.format;
        }
    }
}

TEST_F(ScanOutputTest, TheCompressionBoxIsTheJpegQuality)
{
    const QStringList low =
        ScanOutput::writeImages(s_one, target(u"low"_s), ScanOutput::ImageType::Jpeg, 10, nullptr);
    const QStringList high =
        ScanOutput::writeImages(s_one, target(u"high"_s), ScanOutput::ImageType::Jpeg, 95, nullptr);
    ASSERT_EQ(low.size(), 1);
    ASSERT_EQ(high.size(), 1);
    // At quality 10 the JPEG must be less than half the size of the one at 95, which shows the
    // number reaches the encoder as its quality.
    EXPECT_LT(QFile(low[0]).size() * 2, QFile(high[0]).size());
}

TEST_F(ScanOutputTest, AFailedWriteLeavesNothingBehind)
{
    QString error;
    const QString pdf = target(u"scan.pdf"_s);
    QStringList withMissing = s_three;
    // gone.bmp never exists, so each writer fails partway through the list.
    withMissing.append(m_out.filePath(u"gone.bmp"_s));
    EXPECT_FALSE(ScanOutput::writePdf(withMissing, pdf, {}, &error));
    EXPECT_FALSE(ScanOutput::writeTiff(withMissing, target(u"scan.tiff"_s), &error));
    EXPECT_TRUE(
        ScanOutput::writeImages(withMissing, target(u"scan"_s), ScanOutput::ImageType::Png, 80, &error)
            .isEmpty());
    EXPECT_TRUE(error.contains(u"gone.bmp"_s)) << error.toStdString();
    // After the three failures the output folder must hold nothing, not even part of an output.
    EXPECT_TRUE(outputFiles().isEmpty()) << outputFiles().join(u' ').toStdString();

    // A target in a folder that does not exist, and an empty page list, are refused as well.
    EXPECT_FALSE(ScanOutput::writePdf(s_one, u"/nonexistent/folder/scan.pdf"_s, {}, &error));
    EXPECT_FALSE(ScanOutput::writePdf({}, pdf, {}, &error));
}
