/*
 * Tests the in-place page tools on a freshly scanned page file. Rotating, flipping and resizing
 * must rewrite the file itself, and a refused change must leave its bytes untouched. The tests
 * also check that two feeder batches merge into duplex sheet order and that the label reader finds
 * a Code 39 serial on a page image. The fixture scans one small colour page into a temporary
 * folder and keeps the decoded image as the reference.
 */
#include "PageFiles.h"
#include "LabelReader.h"
#include "ScanTestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A scanned colour page in a fresh folder.
class PageFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Setup stops the test if the scan fails or does not yield exactly one page.
        ASSERT_TRUE(ScanTest::scan(ScanTest::smallColourPages(), m_folder.path(), &m_pages).ok());
        ASSERT_EQ(m_pages.size(), 1);
        m_page = m_pages[0];
        // Decoded once before any tool runs; each check compares against this copy.
        m_original = QImage(m_page);
    }

    // Reads the file again on each call, so checks see what the tool wrote.
    QImage onDisk() const { return QImage(m_page); }

    QTemporaryDir m_folder;
    QStringList m_pages;
    QString m_page;
    QImage m_original;
};

} // namespace

TEST_F(PageFilesTest, EachToolChangesTheFileOnDisk)
{
    const QSize size = m_original.size();
    ASSERT_TRUE(PageFiles::rotate(m_page, PageFiles::Turn::Right));
    EXPECT_EQ(onDisk().size(), size.transposed());
    // The top left corner moved to the top right.
    EXPECT_EQ(onDisk().pixel(size.height() - 1, 0), m_original.pixel(0, 0));
    ASSERT_TRUE(PageFiles::rotate(m_page, PageFiles::Turn::Left));
    EXPECT_EQ(onDisk(), m_original);

    // flip(true) mirrors left to right, moving (0, 0) to (width − 1, 0); the following flip(false)
    // mirrors top to bottom, carrying it on to the bottom right corner.
    ASSERT_TRUE(PageFiles::flip(m_page, true));
    EXPECT_EQ(onDisk().pixel(size.width() - 1, 0), m_original.pixel(0, 0));
    ASSERT_TRUE(PageFiles::flip(m_page, false));
    EXPECT_EQ(onDisk().pixel(size.width() - 1, size.height() - 1), m_original.pixel(0, 0));

    ASSERT_TRUE(PageFiles::resize(m_page, 460, 640));
    EXPECT_EQ(onDisk().size(), QSize(460, 640));
    EXPECT_NEAR(onDisk().dotsPerMeterX() * 0.0254, 75, 0.5); // the page keeps its resolution
}

TEST_F(PageFilesTest, FourRightTurnsRestoreThePage)
{
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(PageFiles::rotate(m_page, PageFiles::Turn::Right));
    EXPECT_EQ(onDisk(), m_original);
}

TEST_F(PageFilesTest, AFailedToolLeavesThePageAsItWas)
{
    QFile file(m_page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    QString error;
    EXPECT_FALSE(PageFiles::resize(m_page, 0, 640, &error));
    EXPECT_FALSE(error.isEmpty());
    // Too large a height is refused too, and the byte comparison after both calls shows neither
    // call touched the file.
    EXPECT_FALSE(PageFiles::resize(m_page, 460, 10000, &error));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_FALSE(PageFiles::rotate(m_folder.filePath(u"missing.bmp"_s), PageFiles::Turn::Left, &error));
    EXPECT_TRUE(error.startsWith(m_folder.filePath(u"missing.bmp"_s)));
}

TEST(PageFiles, InterleavesTwoFeederBatchesForDuplex)
{
    using L = QStringList;
    // The back batch arrives last sheet first, so it is reversed before alternating with the front
    // pages.
    EXPECT_EQ(PageFiles::interleaveDuplex(L{u"f1"_s, u"f2"_s, u"f3"_s}, L{u"b3"_s, u"b2"_s, u"b1"_s}),
              (L{u"f1"_s, u"b1"_s, u"f2"_s, u"b2"_s, u"f3"_s, u"b3"_s}));
    EXPECT_EQ(PageFiles::interleaveDuplex(L{u"f1"_s}, L{u"b1"_s}), (L{u"f1"_s, u"b1"_s}));
    EXPECT_TRUE(PageFiles::interleaveDuplex(L{u"f1"_s, u"f2"_s}, L{u"b1"_s}).isEmpty()); // a sheet missed
}

TEST(LabelReader, FindsTheCode39LabelOfAPage)
{
    EXPECT_EQ(ReadLabel(ScanTest::pageWithLabel(u"20417"_s)), u"20417"_s);
    QImage blank(800, 600, QImage::Format_Grayscale8);
    blank.fill(255);
    EXPECT_EQ(ReadLabel(blank), QString());
    EXPECT_EQ(ReadLabel(QImage()), QString());
}
