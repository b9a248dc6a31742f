/*
 * Tests extraction from end to end. Plain-text decoding is checked across encodings, including
 * UTF-16 found without a mark. The file also covers PDF text layers, OCR of generated scans in
 * PNG, PDF and multi-page TIFF, stopping OCR part way, parallel workers, unreadable and text-less
 * files, office conversion and the child-process runner. Each test builds its fixtures on the spot
 * in its own Files directory, rendering them with QPainter onto a QImage or QPdfWriter, or with
 * Leptonica for TIFF. It then passes the path and an extension to ExtractText and checks the
 * outcome, reason, page count and normalised words. Pages in the extracted text are split on form
 * feeds.
 */
#include "TextExtractor.h"
#include "ChildProcess.h"
#include "OcrReader.h"
#include "PlainTextDecoder.h"
#include "TextNormaliser.h"

#include <gtest/gtest.h>

#include <leptonica/allheaders.h>

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace {

using Outcome = ExtractedText::Outcome;

// Owns a QTemporaryDir, so every fixture a test writes or names lies in a directory removed with
// the Files object; each test makes its own, so names never collide between tests.
class Files
{
public:
    // Writes the bytes under name and returns the full path. A failed open is recorded as a test
    // failure, but the path is still returned and the test goes on.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Only builds a path and creates nothing. It is used for files a writer such as QPdfWriter or
    // QImage::save fills later, and for a file that must stay missing.
    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Tests compare normalised words rather than raw text. As the expected words show, NormaliseWords
// lowercases Latin and folds Arabic letter forms, for example ة to ه, ئ to ي and أ to ا.
QStringList wordsOf(const ExtractedText& extracted)
{
    return NormaliseWords(extracted.text);
}

// Builds fixture bytes in a named encoding, so each code page can be tested from the same QString.
QByteArray encoded(const char* encoding, const QString& text)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

// ---- plain text -------------------------------------------------------------------------------

const QString kArabic = QStringLiteral("الكتاب في المكتبة، من هو؟ Report 2024");

// The name serves both PrintTo and the instantiation's name generator, so failures and test names
// show the encoding instead of raw bytes.
struct PlainCase
{
    const char* name;
    QByteArray bytes;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the byte
// dump of the QByteArray.
void PrintTo(const PlainCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlainTextTest : public testing::TestWithParam<PlainCase>
{
};

// Each encoding must decode to exactly kArabic, including its Latin word and digits, and count as
// one page. The upper-case "TXT" requires the extension to be matched regardless of case.
TEST_P(PlainTextTest, ReadsTheText)
{
    Files files;
    const ExtractedText extracted =
        ExtractText(files.write(QStringLiteral("doc"), GetParam().bytes), u"TXT"_qs);
    EXPECT_EQ(extracted.outcome, Outcome::Text) << extracted.reason.toStdString();
    EXPECT_EQ(extracted.text, kArabic);
    EXPECT_EQ(extracted.pages, 1);
}

// The mark cases prepend the byte-order mark by hand. Because the decoded text must equal kArabic
// exactly, the decoder must drop the mark rather than keep it as a character.
INSTANTIATE_TEST_SUITE_P(
    Encodings, PlainTextTest,
    testing::Values(PlainCase{"Utf8", kArabic.toUtf8()},
                    PlainCase{"Utf8WithBom", "\xEF\xBB\xBF" + kArabic.toUtf8()},
                    PlainCase{"Utf16LittleEndian", "\xFF\xFE" + encoded("UTF-16LE", kArabic)},
                    PlainCase{"Utf16BigEndian", "\xFE\xFF" + encoded("UTF-16BE", kArabic)},
                    PlainCase{"Utf16LittleEndianWithoutMark", encoded("UTF-16LE", kArabic)},
                    PlainCase{"Utf16BigEndianWithoutMark", encoded("UTF-16BE", kArabic)},
                    PlainCase{"Windows1256", encoded("windows-1256", kArabic)},
                    PlainCase{"Iso88596", encoded("ISO-8859-6", kArabic)}),
    [](const auto& info) { return std::string(info.param.name); });

// The two Arabic code pages share most of their letters; which one a file is written in shows only
// in a few byte ranges and in what the other reading makes of the letters.
TEST(PlainTextDecoder, TellsTheArabicCodePagesApart)
{
    // The encoding is both what the text is written in and the name decoded.encoding must report,
    // compared as C strings.
    struct Case
    {
        const char* name;
        QString text;
        const char* encoding;
    };
    const Case cases[] = {
        // ف ق ك sit where ISO-8859-6 has nothing.
        {"Windows1256OwnBytes", u"فقط كتب"_qs, "windows-1256"},
        // Every byte is also an ISO-8859-6 letter; Windows-1256 is the common one.
        {"Windows1256SharedBytes", u"من هو"_qs, "windows-1256"},
        {"Windows1256WithHarakat", u"كَتَبَ الوَلَدُ"_qs, "windows-1256"},
        // ي ه و in ISO-8859-6 are French letters in Windows-1256.
        {"Iso88596", u"هي وهو"_qs, "ISO-8859-6"},
        {"Iso88596WithHarakat", u"كَتَبَ الوَلَدُ"_qs, "ISO-8859-6"},
    };
    // Both the chosen code page and the text read back must match, so a decoder that picks the
    // right page by luck but garbles letters still fails.
    for (const Case& c : cases) {
        const DecodedPlainText decoded = DecodePlainText(encoded(c.encoding, c.text));
        EXPECT_STREQ(decoded.encoding, c.encoding) << c.name;
        EXPECT_EQ(decoded.text, c.text) << c.name;
    }
}

// Without a byte-order mark, UTF-16 shows in its high bytes: few values (0x00 for Latin, 0x06 for
// Arabic) in every other byte. Binary data and 8-bit text with a stray control are not taken for it.
TEST(PlainTextDecoder, RecognisesUtf16WithoutAMark)
{
    // A null encoding marks input that must not be taken for UTF-16; for those cases the decoded
    // text is not checked.
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* encoding; // nullptr: not UTF-16
        QString text;
    };
    // The CRLF ending keeps control characters in the text; in UTF-16 every high byte here is
    // still 0x00.
    const QString english = u"Annual report\r\n"_qs;
    // With no blanks, every character lies in the Arabic block U+0600 to U+06FF, so every high
    // byte is 0x06.
    const QString arabicOnly = u"الوثائق"_qs;
    // The emoji lies outside the Basic Multilingual Plane and encodes as a surrogate pair, which
    // must be accepted as UTF-16.
    const QString outsideTheBmp = u"ملف \U0001F4C4 file"_qs;
    const Case cases[] = {
        {"EnglishLittleEndian", encoded("UTF-16LE", english), "UTF-16LE", english},
        {"EnglishBigEndian", encoded("UTF-16BE", english), "UTF-16BE", english},
        {"ArabicWithoutBlanks", encoded("UTF-16LE", arabicOnly), "UTF-16LE", arabicOnly},
        {"SurrogatePair", encoded("UTF-16BE", outsideTheBmp), "UTF-16BE", outsideTheBmp},
        {"LoneSurrogate",
         encoded("UTF-16LE", english) + QByteArray("\x3D\xD8", 2) + encoded("UTF-16LE", english),
         nullptr,
         {}},
        {"ElfHeader",
         QByteArray("\x7F"
                    "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x3E\0",
                    20),
         nullptr,
         {}},
        {"TextWithEscapes", QByteArray("\x1B[1mbold\x1B[0m and plain text\n"), nullptr, {}},
    };
    // Cases with an encoding must match both the name and the text; the rest only must not be read
    // as UTF-16.
    for (const Case& c : cases) {
        const DecodedPlainText decoded = DecodePlainText(c.bytes);
        if (c.encoding) {
            EXPECT_STREQ(decoded.encoding, c.encoding) << c.name;
            EXPECT_EQ(decoded.text, c.text) << c.name;
        } else {
            // Only the prefix of the reported encoding is checked, so any 8-bit reading, or a
            // verdict of binary, passes for these cases.
            EXPECT_FALSE(QByteArrayView(decoded.encoding).startsWith("UTF-16")) << c.name;
        }
    }
}

// Only the beginning of a very long file is read; a character cut there is not invalid UTF-8,
// while a whole file that ends in half a character is not UTF-8.
TEST(PlainTextDecoder, CutCharacterOnlyAtTheEndOfAPart)
{
    // نص is two letters of two UTF-8 bytes each. Dropping the last byte leaves a whole ن and half
    // of ص.
    const QByteArray cut = u"نص"_qs.toUtf8().chopped(1);
    // With false, the bytes are a part cut from a longer file; the trailing half character is
    // dropped, leaving ن.
    EXPECT_STREQ(DecodePlainText(cut, false).encoding, "UTF-8");
    EXPECT_EQ(DecodePlainText(cut, false).text, u"ن"_qs);
    // With true, the same bytes are the whole file, so the half character at the end rules UTF-8
    // out.
    EXPECT_STRNE(DecodePlainText(cut, true).encoding, "UTF-8");
}

TEST(PlainText, EmptyAndBinaryFiles)
{
    Files files;
    // A zero-length file is NoText with its own reason, not Unreadable.
    const ExtractedText empty = ExtractText(files.write(u"empty"_qs, {}), u"txt"_qs);
    EXPECT_EQ(empty.outcome, Outcome::NoText);
    EXPECT_EQ(empty.reason, u"the file is empty"_qs);
    // A single NUL in otherwise printable bytes makes the file Unreadable as binary.
    const ExtractedText binary = ExtractText(files.write(u"binary"_qs, QByteArray("ab\0cd", 5)), u"txt"_qs);
    EXPECT_EQ(binary.outcome, Outcome::Unreadable);
    EXPECT_EQ(binary.reason, u"the file holds binary data, not text"_qs);
    // Even-length binary with NUL pairs is no UTF-16 either.
    const ExtractedText header =
        ExtractText(files.write(u"header"_qs, QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)), u"txt"_qs);
    EXPECT_EQ(header.outcome, Outcome::Unreadable);
}

// ---- PDF text layers and scans ----------------------------------------------------------------

QFont font(const char* family, int pointSize)
{
    // Point size, not pixel size, so the height in pixels follows the paint device's resolution.
    // For example, 16 pt on a 300 dpi device is 16 × 300 / 72 ≈ 67 pixels per em.
    QFont f(QString::fromLatin1(family));
    f.setPointSize(pointSize);
    return f;
}

// A page of a clean 300 dpi scan: one Arabic and one English line in black on white.
QImage scannedPage(const QString& arabic, const QString& english)
{
    // 2480 pixels is the width of an A4 page at 300 dpi (8.27 in × 300).
    QImage image(2480, 900, QImage::Format_Grayscale8);
    // 11811 dots per metre is 300 dpi (300 / 0.0254). QPainter also uses it to turn the font point
    // sizes into pixels, so the text is drawn at scan size.
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.setFont(font("Noto Sans Arabic", 16));
    // The Arabic line is right-aligned in the upper box and the English line left-aligned in a
    // separate lower box, so each forms its own text line.
    painter.drawText(QRect(150, 100, 2180, 300), Qt::AlignRight | Qt::AlignVCenter, arabic);
    painter.setFont(font("DejaVu Sans", 14));
    painter.drawText(QRect(150, 450, 2180, 300), Qt::AlignLeft | Qt::AlignVCenter, english);
    return image;
}

// Both tests check these through expectScanWords, which looks for one word from each line.
const QString kScanArabic = u"الوثائق الرسمية للمدرسة"_qs;
const QString kScanEnglish = u"Official documents of the school"_qs;

TEST(Pdf, ReadsAnArabicTextLayerPageByPage)
{
    Files files;
    const QString path = files.path(u"layer.pdf"_qs);
    {
        QPdfWriter writer(path);
        // At 300 dpi, the rectangles below are in device pixels, so the page is about 2480 pixels
        // wide.
        writer.setResolution(300);
        QPainter painter(&writer);
        // DejaVu writes the lam-alef ligatures as presentation forms (Qt's PDFs lose Noto Naskh's).
        painter.setFont(font("DejaVu Sans", 16));
        painter.drawText(QRect(100, 100, 2000, 200), Qt::AlignRight, u"التقرير السنوي للأرشيف"_qs);
        painter.setFont(font("DejaVu Sans", 14));
        painter.drawText(QRect(100, 400, 2000, 200), Qt::AlignLeft, u"Annual archive report"_qs);
        // The second page must come back as a second page count and a second form-feed-separated
        // part.
        writer.newPage();
        painter.setFont(font("DejaVu Sans", 16));
        painter.drawText(QRect(100, 100, 2000, 200), Qt::AlignRight, u"الصفحة الثانية"_qs);
    }
    const ExtractedText extracted = ExtractText(path, u"pdf"_qs);
    ASSERT_EQ(extracted.outcome, Outcome::Text) << extracted.reason.toStdString();
    EXPECT_EQ(extracted.pages, 2);
    const QStringList pages = extracted.text.split(u'\f');
    ASSERT_EQ(pages.size(), 2);
    const QStringList first = NormaliseWords(pages[0]);
    // Expected in normalised form: للأرشيف becomes للارشيف and Latin words are lowercased.
    for (const QString& word : {u"التقرير"_qs, u"السنوي"_qs, u"للارشيف"_qs, u"annual"_qs, u"report"_qs})
        EXPECT_TRUE(first.contains(word)) << word.toStdString() << " in " << first.join(u' ').toStdString();
    EXPECT_EQ(NormaliseWords(pages[1]), (QStringList{u"الصفحه"_qs, u"الثانيه"_qs}));
    // U+202B is the right-to-left embedding control, which extraction must strip from the text
    // layer.
    EXPECT_FALSE(extracted.text.contains(QChar(0x202B))) << "the embeddings poppler puts around Arabic runs";
}

// ASSERT here returns only from this helper, so the calling test goes on with its later checks.
// الوثائق is expected as الوثايق after normalising.
void expectScanWords(const ExtractedText& extracted)
{
    ASSERT_EQ(extracted.outcome, Outcome::Text) << extracted.reason.toStdString();
    const QStringList words = wordsOf(extracted);
    EXPECT_TRUE(words.contains(u"الوثايق"_qs)) << words.join(u' ').toStdString();
    EXPECT_TRUE(words.contains(u"documents"_qs)) << words.join(u' ').toStdString();
}

TEST(Ocr, ReadsAGeneratedScan)
{
    Files files;
    const QString path = files.path(u"scan.png"_qs);
    ASSERT_TRUE(scannedPage(kScanArabic, kScanEnglish).save(path));
    const ExtractedText extracted = ExtractText(path, u"png"_qs);
    expectScanWords(extracted);
    EXPECT_EQ(extracted.pages, 1);
    // Neither the right-to-left nor the left-to-right mark may be left in OCR output.
    EXPECT_FALSE(extracted.text.contains(QChar(0x200F)));
    EXPECT_FALSE(extracted.text.contains(QChar(0x200E)));
}

// Bilingual papers mix the scripts within a line too: every word of such lines is read, whichever
// script the line is mostly in.
TEST(Ocr, ReadsLinesThatMixTheScripts)
{
    Files files;
    const QString path = files.path(u"mixed.png"_qs);
    ASSERT_TRUE(
        scannedPage(u"تقرير الميزانية Annual Budget للعام"_qs, u"Contract signed with شركة الأمل today"_qs)
            .save(path));
    const ExtractedText extracted = ExtractText(path, u"png"_qs);
    ASSERT_EQ(extracted.outcome, Outcome::Text) << extracted.reason.toStdString();
    const QStringList words = wordsOf(extracted);
    for (const QString& word : {u"تقرير"_qs, u"الميزانيه"_qs, u"annual"_qs, u"budget"_qs, u"contract"_qs,
                                u"signed"_qs, u"شركه"_qs, u"الامل"_qs, u"today"_qs})
        EXPECT_TRUE(words.contains(word)) << word.toStdString() << " in " << words.join(u' ').toStdString();
}

// The page holds only an image and no text, so extraction must fall back to OCR for it.
TEST(Ocr, ReadsAPdfPageWithoutATextLayer)
{
    Files files;
    const QString path = files.path(u"scan.pdf"_qs);
    {
        QPdfWriter writer(path);
        writer.setResolution(300);
        QPainter painter(&writer);
        // At the writer's 300 dpi, each image pixel takes one device pixel, so the scan keeps its
        // size on the page.
        painter.drawImage(QPoint(0, 0), scannedPage(kScanArabic, kScanEnglish));
    }
    const ExtractedText extracted = ExtractText(path, u"pdf"_qs);
    expectScanWords(extracted);
    EXPECT_EQ(extracted.pages, 1);
}

TEST(Ocr, ReadsEveryPageOfATiff)
{
    Files files;
    const QString path = files.path(u"scan.tif"_qs);
    const QByteArray name = QFile::encodeName(path);
    const QImage pages[] = {scannedPage(kScanArabic, u"First page"_qs),
                            scannedPage(u"الصفحة الثانية"_qs, kScanEnglish)};
    // Qt saves each page as PNG, and Leptonica reads it back and writes it as a TIFF page. Mode
    // "w" creates the file and "a" appends a page; 0 is success.
    for (int i = 0; i < 2; ++i) {
        const QString png = files.path(QStringLiteral("page%1.png").arg(i));
        ASSERT_TRUE(pages[i].save(png));
        Pix* pix = pixRead(QFile::encodeName(png).constData());
        ASSERT_NE(pix, nullptr);
        EXPECT_EQ(pixWriteTiff(name.constData(), pix, IFF_TIFF_ZIP, i == 0 ? "w" : "a"), 0);
        pixDestroy(&pix);
    }
    const ExtractedText extracted = ExtractText(path, u"tif"_qs);
    expectScanWords(extracted);
    EXPECT_EQ(extracted.pages, 2);
    // value(1) gives an empty string when there is no second page, so the check fails cleanly
    // instead of reading out of range.
    const QStringList second = NormaliseWords(extracted.text.split(u'\f').value(1));
    EXPECT_TRUE(second.contains(u"الثانيه"_qs)) << second.join(u' ').toStdString();
}

// A server that stops does not wait for the page in hand: OCR gives it up at once, and no further
// page is read.
TEST(Ocr, StopsThePageInHandWhenAsked)
{
    Files files;
    const QString path = files.path(u"scan.tif"_qs);
    const QByteArray name = QFile::encodeName(path);
    const QString png = files.path(u"page.png"_qs);
    ASSERT_TRUE(scannedPage(kScanArabic, kScanEnglish).save(png));
    Pix* pix = pixRead(QFile::encodeName(png).constData());
    ASSERT_NE(pix, nullptr);
    // Three identical pages, so a full read is easy to tell from a stopped one by the page count.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pixWriteTiff(name.constData(), pix, IFF_TIFF_ZIP, i == 0 ? "w" : "a"), 0);
    pixDestroy(&pix);

    std::atomic<bool> stop{false};
    // Registers the flag OCR watches. It must be cleared before the second extraction, because the
    // flag is still true then and that run would stop at once.
    OcrReader::stopWhen(&stop);
    // The flag turns true 100 ms in, while OCR of the first page is expected to be running.
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
    });
    const ExtractedText extracted = ExtractText(path, u"tif"_qs);
    stopper.join();
    OcrReader::stopWhen(nullptr);
    // Read to its end, the first page alone gives both lines' words (ReadsEveryPageOfATiff).
    EXPECT_NE(extracted.outcome, Outcome::Text) << extracted.text.toStdString();
    // At most the page in hand may be counted, never a later one.
    EXPECT_LE(extracted.pages, 1);

    // With the flag cleared, the same file reads fully, so stopping left nothing behind that
    // spoils later reads.
    const ExtractedText again = ExtractText(path, u"tif"_qs);
    expectScanWords(again);
    EXPECT_EQ(again.pages, 3);
}

// The queue's workers extract at the same time, each thread with its own OCR engine.
TEST(Workers, ExtractAtOnce)
{
    Files files;
    const QString scan = files.path(u"scan.png"_qs);
    ASSERT_TRUE(scannedPage(kScanArabic, kScanEnglish).save(scan));
    const QString layer = files.path(u"layer.pdf"_qs);
    {
        QPdfWriter writer(layer);
        QPainter painter(&writer);
        painter.setFont(font("DejaVu Sans", 16));
        painter.drawText(QRect(100, 100, 2000, 200), Qt::AlignRight, u"سجل الموظفين"_qs);
    }
    // A single-threaded reading is the reference each worker's text layer must equal.
    const QString expectedLayer = ExtractText(layer, u"pdf"_qs).text;
    ASSERT_FALSE(expectedLayer.isEmpty());

    ExtractedText scans[2];
    QString layers[2];
    std::thread workers[2];
    for (int w = 0; w < 2; ++w) {
        // Each thread writes only its own slot and captures w by value. The arrays are read only
        // after both joins.
        workers[w] = std::thread([&, w] {
            layers[w] = ExtractText(layer, u"pdf"_qs).text;
            scans[w] = ExtractText(scan, u"png"_qs);
        });
    }
    for (auto& worker : workers)
        worker.join();
    for (int w = 0; w < 2; ++w) {
        expectScanWords(scans[w]);
        EXPECT_EQ(layers[w], expectedLayer);
    }
}

// ---- files that cannot be read ----------------------------------------------------------------

TEST(Unreadable, GivesTheReason)
{
    // A valid PNG is made first, so the truncated case can be cut from real image bytes.
    Files files;
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString png = files.path(u"whole.png"_qs);
    ASSERT_TRUE(image.save(png));
    QFile whole(png);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray pngBytes = whole.readAll();

    struct Case
    {
        const char* name;
        QString path;
        const char* extension;
        QString reason;
    };
    // Reasons are compared as exact strings. A damaged page of an image is reported per page as "1
    // of 1", while bytes that are no image at all get a reason for the whole file.
    const Case cases[] = {
        {"CorruptPdf", files.write(u"corrupt.pdf"_qs, "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R"),
         "pdf", u"not a readable PDF file (damaged, or not a PDF)"_qs},
        {"TruncatedPng", files.write(u"cut.png"_qs, pngBytes.left(pngBytes.size() / 2)), "png",
         u"1 of 1 pages could not be read (page 1: the image is damaged or cut short)"_qs},
        {"NotAnImage", files.write(u"text.png"_qs, "just some words"), "png",
         u"not a readable image (damaged, or of a kind that cannot be read)"_qs},
        {"Missing", files.path(u"missing.pdf"_qs), "pdf", u"the file is missing"_qs},
    };
    for (const Case& c : cases) {
        const ExtractedText extracted = ExtractText(c.path, QString::fromLatin1(c.extension));
        EXPECT_EQ(extracted.outcome, Outcome::Unreadable) << c.name;
        EXPECT_EQ(extracted.reason, c.reason) << c.name;
        // An unreadable file must give no partial text.
        EXPECT_TRUE(extracted.text.isEmpty()) << c.name;
    }
}

TEST(NoText, KindsWithoutText)
{
    Files files;
    const QString path = files.write(u"data"_qs, "abc");
    // The extension alone decides here: .zip is not read at all, whatever the file holds.
    const ExtractedText zip = ExtractText(path, u"zip"_qs);
    EXPECT_EQ(zip.outcome, Outcome::NoText);
    EXPECT_EQ(zip.reason, u"no text is read from files of type .zip"_qs);

    QImage blank(600, 400, QImage::Format_Grayscale8);
    blank.fill(Qt::white);
    const QString png = files.path(u"blank.png"_qs);
    ASSERT_TRUE(blank.save(png));
    // OCR runs on the blank page but finds nothing, which is NoText rather than Unreadable.
    const ExtractedText empty = ExtractText(png, u"png"_qs);
    EXPECT_EQ(empty.outcome, Outcome::NoText);
    EXPECT_EQ(empty.reason, u"OCR found no text in the image"_qs);
}

// Office files go through a converter only when one is installed; without it they are NoText with
// a reason the administrator can act on.
TEST(Office, ConvertsOrSaysNoConverter)
{
    Files files;
    const QString rtf =
        files.write(u"letter"_qs, "{\\rtf1\\ansi{\\fonttbl\\f0 Arial;}\\f0 Quarterly budget letter\\par}");
    const ExtractedText extracted = ExtractText(rtf, u"rtf"_qs);
    // Either outcome passes, depending on whether a converter is installed on the machine. Only
    // the reason for the no-converter case is checked.
    if (extracted.outcome == Outcome::NoText) {
        EXPECT_EQ(extracted.reason, u"no office converter installed"_qs);
        return;
    }
    ASSERT_EQ(extracted.outcome, Outcome::Text) << extracted.reason.toStdString();
    EXPECT_TRUE(wordsOf(extracted).contains(u"budget"_qs));
}

// ---- outside programs -------------------------------------------------------------------------

bool processGone(pid_t pid)
{
    // Signal 0 only tests whether the process exists.
    if (kill(pid, 0) != 0)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A killed process stays in the table as a zombie until reaped. State Z in /proc/pid/stat
    // counts as gone, as does a stat file that cannot be opened.
    return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
}

TEST(ChildProcess, EndsWithinItsTime)
{
    // The exit code of a program that ends normally must come back unchanged.
    const auto finished = RunChildProcess(u"/bin/sh"_qs, {u"-c"_qs, u"exit 3"_qs}, 10'000);
    EXPECT_EQ(finished.outcome, ChildProcessResult::Outcome::Finished);
    EXPECT_EQ(finished.exitCode, 3);

    // A program that cannot be started is NotStarted, not Finished with an error code.
    EXPECT_EQ(RunChildProcess(u"/nonexistent/soffice"_qs, {}, 10'000).outcome,
              ChildProcessResult::Outcome::NotStarted);

    // A program that hangs is killed together with the helper it started.
    Files files;
    const QString pidFile = files.path(u"helper.pid"_qs);
    // The shell starts sleep 60 in the background, writes its pid to the file and waits. After
    // 1000 ms the run must time out, and the helper must die too, not only the shell.
    const auto hung = RunChildProcess(
        u"/bin/sh"_qs, {u"-c"_qs, QStringLiteral("sleep 60 & echo $! > %1; wait").arg(pidFile)}, 1'000);
    EXPECT_EQ(hung.outcome, ChildProcessResult::Outcome::TimedOut);
    QFile helper(pidFile);
    ASSERT_TRUE(helper.open(QIODevice::ReadOnly));
    const pid_t helperPid = helper.readAll().trimmed().toInt();
    ASSERT_GT(helperPid, 0);
    // Polls for up to 50 × 20 ms = 1 s, since the helper may take a moment to disappear after
    // being killed.
    for (int i = 0; i < 50 && !processGone(helperPid); ++i)
        usleep(20'000);
    EXPECT_TRUE(processGone(helperPid));
}

} // namespace
