/*
 * Turns a stored file into searchable text, choosing the reader by the lowercased extension: text
 * files are decoded, image files are read by OCR one page at a time, PDFs are read from their text
 * layer with OCR for pages that have no words, and office files are converted to PDF by an outside
 * converter and then read as PDFs. Each reader feeds its pages to a PageText, which clips the text
 * at the size limit, records failed pages and limit notes, and picks the outcome. The page loops
 * check OcrReader::stopRequested between pages. Failures come back as an ExtractedText with a
 * reason, and ExtractText turns exceptions into one too.
 */
#include "TextExtractor.h"

#include "ChildProcess.h"
#include "OcrReader.h"
#include "PixPtr.h"
#include "PlainTextDecoder.h"
#include "TextWorkFolder.h"

#include <leptonica/allheaders.h>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

// Bounds that keep one file from holding a worker for ever or filling the index.
constexpr qint64 kMaxFileBytes = qint64(1) << 30;        // larger files are not read at all
// Larger text files are read only up to this size, and the decoder is told the bytes are
// incomplete so a character cut at the end is not taken for bad UTF-8.
constexpr qint64 kMaxPlainTextBytes = qint64(64) << 20;  // the first 64 MiB of a text file
// PageText counts one extra character per page for the form feed that joins pages.
constexpr qsizetype kMaxTextChars = qsizetype(16) << 20; // text kept for one file
constexpr int kMaxPdfPages = 5000;                       // pages read from one PDF
constexpr int kMaxOcrPages = 500;                        // pages read by OCR from one file
// An image file page over this size fails, while a PDF page is rendered at a lower dpi to fit
// under it.
constexpr qint64 kMaxImagePixels = 100'000'000;          // larger pages are rendered smaller
constexpr int kRenderDpi = 300;
constexpr int kOfficeTimeoutMs = 180'000;

using Outcome = ExtractedText::Outcome;

// Has no text and zero pages; the reason says what went wrong.
ExtractedText unreadable(const QString& reason)
{
    return {Outcome::Unreadable, {}, 0, reason};
}

ExtractedText noText(const QString& reason, int pages = 0)
{
    return {Outcome::NoText, {}, pages, reason};
}

// A text of only spaces, punctuation or marks counts as having no words, so a PDF page like that
// is sent to OCR instead.
bool hasWords(const QString& text)
{
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            return true;
    }
    return false;
}

// LRM, RLM, the Arabic letter mark, the embeddings and overrides U+202A to U+202E, and the
// isolates U+2066 to U+2069.
bool isBidiControl(char16_t c)
{
    return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Collects the pages of one file, keeps count of the limits reached and of the pages that failed,
// and decides the outcome.
class PageText
{
public:
    bool full() const { return m_chars >= kMaxTextChars; }

    // Once the limit is reached, later pages are dropped without a trace, so the page count stops
    // growing too.
    void add(QString page)
    {
        if (full())
            return;
        // A form feed only ever separates pages (poppler ends every page's text with one).
        page.replace(QChar(u'\f'), QChar(u'\n'));
        // Poppler wraps right-to-left runs in embeddings and Tesseract marks runs with LRM/RLM: the
        // text is in logical order already, and the marks would only show up in snippets.
        page.removeIf([](QChar c) { return isBidiControl(c.unicode()); });
        // When the page is not full there is at least one character left. For example, with 10
        // characters left, a 25-character page is cut to 10, m_chars goes past the limit by one,
        // and full() becomes true.
        m_pages.append(page.left(kMaxTextChars - m_chars));
        // The +1 stands for the form feed that finish() puts between pages.
        m_chars += m_pages.last().size() + 1;
    }

    // Only the first failure's reason is kept. The empty entry keeps later pages in their place
    // among the form feeds and counts the page in the total.
    void failed(int pageNumber, const QString& why)
    {
        if (m_firstFailure.isEmpty())
            m_firstFailure = QStringLiteral("page %1: %2").arg(pageNumber).arg(why);
        ++m_failures;
        m_pages.append(QString());
    }

    void note(const QString& limit) { m_notes.append(limit); }

    ExtractedText finish(const QString& nothingFound) const
    {
        // The page count includes failed pages and pages added empty.
        ExtractedText result{Outcome::Text, m_pages.join(QChar(u'\f')), int(m_pages.size()), {}};
        QStringList notes = m_notes;
        // The failure summary comes first among the notes, and the truncation note comes last.
        if (m_failures > 0)
            notes.prepend(QStringLiteral("%1 of %2 pages could not be read (%3)")
                              .arg(m_failures)
                              .arg(m_pages.size())
                              .arg(m_firstFailure));
        if (full())
            notes.append(QStringLiteral("text beyond %1 characters was left out").arg(kMaxTextChars));
        result.reason = notes.join(QStringLiteral("; "));
        // When no letter or digit was found, any failed page makes the file Unreadable, with the
        // notes as the reason. Otherwise it is NoText, and the caller's message goes before the
        // notes.
        if (!hasWords(result.text)) {
            result.text.clear();
            if (m_failures > 0)
                result.outcome = Outcome::Unreadable;
            else {
                result.outcome = Outcome::NoText;
                result.reason =
                    notes.isEmpty() ? nothingFound : nothingFound + QStringLiteral("; ") + result.reason;
            }
        }
        return result;
    }

private:
    QStringList m_pages;
    qsizetype m_chars = 0;
    int m_failures = 0;
    QString m_firstFailure;
    QStringList m_notes;
};

// ---- plain text -------------------------------------------------------------------------------

ExtractedText extractPlainText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(QStringLiteral("the file could not be opened: %1").arg(file.errorString()));
    const qint64 size = file.size();
    // Reads at most the limit; anything beyond it stays unread.
    const QByteArray bytes = file.read(kMaxPlainTextBytes);
    // Fewer bytes than the file size (capped at the limit) means the read failed partway.
    if (bytes.size() < std::min(size, kMaxPlainTextBytes))
        return unreadable(QStringLiteral("the file could not be read: %1").arg(file.errorString()));
    // An empty file still counts as one page.
    if (bytes.isEmpty())
        return noText(QStringLiteral("the file is empty"), 1);
    const bool complete = size <= kMaxPlainTextBytes;
    const DecodedPlainText decoded = DecodePlainText(bytes, complete);
    // Only a UTF-16 reading may contain NUL bytes. In any other reading they mean binary data.
    if (!QByteArrayView(decoded.encoding).startsWith("UTF-16") && bytes.contains('\0'))
        return unreadable(QStringLiteral("the file holds binary data, not text"));

    PageText pages;
    pages.add(decoded.text);
    if (!complete)
        pages.note(QStringLiteral("only the first %1 MiB were read").arg(kMaxPlainTextBytes >> 20));
    ExtractedText result = pages.finish(QStringLiteral("the file holds no words"));
    // A text file always counts as one page.
    result.pages = 1;
    return result;
}

// ---- images and OCR ---------------------------------------------------------------------------

void quietLeptonica()
{
    static std::once_flag once;
    // call_once silences Leptonica a single time, even when several workers start together.
    std::call_once(once, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

QString tooLarge(qint64 width, qint64 height)
{
    return QStringLiteral("the image is %1 × %2 pixels, more than the %3 million pixels read by OCR")
        .arg(width)
        .arg(height)
        .arg(kMaxImagePixels / 1'000'000);
}

ExtractedText extractImage(const QString& path)
{
    quietLeptonica();
    const QByteArray name = QFile::encodeName(path);
    l_int32 format = 0, width = 0, height = 0, bps = 0, spp = 0, colormap = 0;
    // Only the header is read at first, so the size can be checked before any pixels are loaded.
    if (pixReadHeader(name.constData(), &format, &width, &height, &bps, &spp, &colormap) != 0)
        return unreadable(QStringLiteral("not a readable image (damaged, or of a kind that cannot be read)"));

    int pageCount = 1;
    // Compressed TIFF variants have their own format codes; every TIFF may hold several pages.
    const bool tiff = format == IFF_TIFF || (format >= IFF_TIFF_PACKBITS && format <= IFF_TIFF_JPEG);
    if (tiff) {
        FILE* stream = fopenReadStream(name.constData());
        l_int32 count = 0;
        // The stream is closed on both the failure path and the success path.
        if (!stream || tiffGetCount(stream, &count) != 0 || count < 1) {
            if (stream)
                fclose(stream);
            return unreadable(QStringLiteral("not a readable TIFF image"));
        }
        fclose(stream);
        pageCount = count;
    }

    PageText pages;
    const int readable = std::min(pageCount, kMaxOcrPages);
    // Pages that are never reached because of the text limit or a stop request are not counted as
    // pages.
    for (int index = 0; index < readable && !pages.full() && !OcrReader::stopRequested(); ++index) {
        if (tiff) {
            l_int32 res = 0, cmap = 0, tiffFormat = 0;
            // Each TIFF page has its own size, which replaces the size from the file header. For
            // other formats the first header's size is used.
            if (readHeaderTiff(name.constData(), index, &width, &height, &bps, &spp, &res, &cmap,
                               &tiffFormat) != 0) {
                pages.failed(index + 1, QStringLiteral("the page is damaged"));
                continue;
            }
        }
        // The product is taken in 64 bits because two l_int32 sizes can overflow an int.
        if (qint64(width) * height > kMaxImagePixels) {
            pages.failed(index + 1, tooLarge(width, height));
            continue;
        }
        PixPtr pix(tiff ? pixReadTiff(name.constData(), index) : pixRead(name.constData()));
        if (!pix) {
            pages.failed(index + 1, QStringLiteral("the image is damaged or cut short"));
            continue;
        }
        // The image's own horizontal resolution is passed; it is 0 when the file does not record
        // one.
        const OcrReader::Result read = OcrReader::forThisThread().read(pix.get(), pixGetXRes(pix.get()));
        if (read.ok)
            pages.add(read.text);
        else
            pages.failed(index + 1, read.error);
    }
    if (pageCount > readable)
        pages.note(QStringLiteral("only the first %1 of %2 pages were read").arg(readable).arg(pageCount));
    return pages.finish(QStringLiteral("OCR found no text in the image"));
}

// ---- PDF --------------------------------------------------------------------------------------

void quietPoppler()
{
    static std::once_flag once;
    // The handler ignores every message, so poppler's complaints about damaged files are not
    // printed.
    std::call_once(once,
                   [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

QString fromPoppler(const poppler::ustring& text)
{
    const poppler::byte_array utf8 = text.to_utf8();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// A page without a text layer (a scan) rendered at 300 dpi, or less when that would be too large,
// and read by OCR.
OcrReader::Result ocrPage(const poppler::page& page)
{
    // The page box is measured in points, at 72 points to the inch.
    const poppler::rectf box = page.page_rect();
    double dpi = kRenderDpi;
    // An A4 page is 595 × 842 points; at 300 dpi that is about 2479 × 3508, or 8.7 million pixels,
    // which is kept. A page of 2380 × 3368 points would be about 139 million pixels, and sqrt(100
    // / 139.2) × 300 = 254.3 gives 254 dpi.
    const double pixels = (box.width() / 72.0 * dpi) * (box.height() / 72.0 * dpi);
    if (pixels > double(kMaxImagePixels))
        dpi = std::floor(dpi * std::sqrt(double(kMaxImagePixels) / pixels));
    // Below 10 dpi the page would be too small to read, so it fails instead of being rendered.
    if (dpi < 10)
        return {false, {}, QStringLiteral("the page is too large to render")};
    poppler::page_renderer renderer;
    // One grey byte per pixel is the format readGray takes.
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_render_hint(poppler::page_renderer::antialiasing);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing);
    const poppler::image image = renderer.render_page(&page, dpi, dpi);
    if (!image.is_valid())
        return {false, {}, QStringLiteral("the page could not be rendered")};
    // The row stride is passed apart from the width.
    return OcrReader::forThisThread().readGray(reinterpret_cast<const unsigned char*>(image.const_data()),
                                               image.width(), image.height(), image.bytes_per_row(),
                                               int(dpi));
}

ExtractedText extractPdf(const QString& path)
{
    quietPoppler();
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_file(QFile::encodeName(path).toStdString()));
    if (!document)
        return unreadable(QStringLiteral("not a readable PDF file (damaged, or not a PDF)"));
    // A PDF locked by a password has no pages that can be read.
    if (document->is_locked())
        return unreadable(QStringLiteral("the PDF is protected by a password"));
    const int pageCount = document->pages();
    if (pageCount < 1)
        return noText(QStringLiteral("the PDF has no pages"));

    PageText pages;
    const int readable = std::min(pageCount, kMaxPdfPages);
    int ocrPages = 0;
    for (int index = 0; index < readable && !pages.full() && !OcrReader::stopRequested(); ++index) {
        std::unique_ptr<poppler::page> page(document->create_page(index));
        if (!page) {
            pages.failed(index + 1, QStringLiteral("the page is damaged"));
            continue;
        }
        // Text comes in poppler's non-raw, non-physical layout and is read from the whole page,
        // since an empty rectangle is passed.
        const QString text =
            fromPoppler(page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout));
        if (hasWords(text)) {
            pages.add(text);
            continue;
        }
        // Once the OCR limit is passed, a wordless page is added empty without OCR. The counter
        // keeps rising, so the note below is still written.
        if (++ocrPages > kMaxOcrPages) {
            pages.add(QString());
            continue;
        }
        const OcrReader::Result read = ocrPage(*page);
        if (read.ok)
            pages.add(read.text);
        else
            pages.failed(index + 1, read.error);
    }
    if (pageCount > readable)
        pages.note(QStringLiteral("only the first %1 of %2 pages were read").arg(readable).arg(pageCount));
    if (ocrPages > kMaxOcrPages)
        pages.note(QStringLiteral("only %1 pages without a text layer were read by OCR").arg(kMaxOcrPages));
    // The message names the full page count, even when fewer pages were read.
    return pages.finish(QStringLiteral("no text was found on its %1 pages").arg(pageCount));
}

// ---- office files -----------------------------------------------------------------------------

QString officeConverter()
{
    // Searched on PATH under both names, then at a fixed install path.
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    const QString bundled = QStringLiteral("/usr/lib/libreoffice/program/soffice");
    return QFileInfo(bundled).isExecutable() ? bundled : QString();
}

ExtractedText extractOffice(const QString& path, const QString& extension)
{
    const QString converter = officeConverter();
    if (converter.isEmpty())
        return noText(QStringLiteral("no office converter installed"));
    // The temporary folder is deleted when this function returns, along with the link, the profile
    // and the output.
    QTemporaryDir work(TextWorkTemplate());
    if (!work.isValid())
        return unreadable(QStringLiteral("no temporary folder for the office converter"));
    // The converter picks its import filter by the name's extension; stored files have none.
    const QString input = work.filePath(QStringLiteral("document.") + extension);
    // A symbolic link rather than a copy; the absolute target keeps the link valid even though it
    // lives in another folder.
    if (!QFile::link(QFileInfo(path).absoluteFilePath(), input))
        return unreadable(QStringLiteral("the file could not be handed to the office converter"));
    // Its own profile per run: two conversions sharing one wait for each other or fail.
    const QString profile = QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString();
    const QString outDir = work.filePath(QStringLiteral("out"));
    // The converter is stopped when stopRequested() turns true or when the time limit passes.
    const ChildProcessResult run = RunChildProcess(
        converter,
        {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
         QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"), QStringLiteral("--convert-to"),
         QStringLiteral("pdf"), QStringLiteral("--outdir"), outDir, input},
        kOfficeTimeoutMs, &OcrReader::stopRequested);
    switch (run.outcome) {
    case ChildProcessResult::Outcome::NotStarted:
        return unreadable(QStringLiteral("the office converter %1 could not be started").arg(converter));
    case ChildProcessResult::Outcome::Stopped:
        return unreadable(QStringLiteral("the office converter was stopped"));
    case ChildProcessResult::Outcome::TimedOut:
        return unreadable(
            QStringLiteral("the office converter took longer than %1 seconds").arg(kOfficeTimeoutMs / 1000));
    case ChildProcessResult::Outcome::Finished:
        break;
    }
    const QString pdf = QDir(outDir).filePath(QStringLiteral("document.pdf"));
    // A clean exit is not enough: the converter has to have written document.pdf.
    if (run.exitCode != 0 || !QFileInfo::exists(pdf))
        return unreadable(QStringLiteral("the office converter could not read the file"));
    // The PDF is read with the PDF limits, and its page count is the count for the file.
    return extractPdf(pdf);
}

const QStringList kPlainKinds = {u"txt"_qs, u"text"_qs, u"csv"_qs, u"tsv"_qs, u"log"_qs, u"md"_qs};
const QStringList kImageKinds = {u"png"_qs,  u"jpg"_qs, u"jpeg"_qs, u"tif"_qs,
                                 u"tiff"_qs, u"bmp"_qs, u"gif"_qs,  u"webp"_qs};
const QStringList kOfficeKinds = {u"doc"_qs, u"docx"_qs, u"odt"_qs,  u"xls"_qs, u"xlsx"_qs,
                                  u"ods"_qs, u"ppt"_qs,  u"pptx"_qs, u"odp"_qs, u"rtf"_qs};

} // namespace

ExtractedText ExtractText(const QString& filePath, const QString& extension)
{
    try {
        // The extension may have either case and a leading dot: ".PDF" becomes "pdf".
        QString kind = extension.toLower();
        if (kind.startsWith(u'.'))
            kind.remove(0, 1);
        const QFileInfo info(filePath);
        if (!info.isFile())
            return unreadable(QStringLiteral("the file is missing"));
        // The size limit is checked for every kind, before any reader runs.
        if (info.size() > kMaxFileBytes)
            return noText(QStringLiteral("the file is larger than %1 GiB, the most text is read from")
                              .arg(kMaxFileBytes >> 30));
        if (kPlainKinds.contains(kind))
            return extractPlainText(filePath);
        if (kind == u"pdf")
            return extractPdf(filePath);
        if (kImageKinds.contains(kind))
            return extractImage(filePath);
        if (kOfficeKinds.contains(kind))
            return extractOffice(filePath, kind);
        // Unknown kinds are NoText rather than Unreadable.
        return noText(kind.isEmpty() ? QStringLiteral("no text is read from files without an extension")
                                     : QStringLiteral("no text is read from files of type .%1").arg(kind));
    } catch (const std::bad_alloc&) {
        // bad_alloc is caught before std::exception, because it derives from it.
        return unreadable(QStringLiteral("not enough memory to read the file"));
    } catch (const std::exception& error) {
        return unreadable(QStringLiteral("reading failed: %1").arg(QString::fromLocal8Bit(error.what())));
    }
}

void RestartWithOcrThreadLimit(char** argv)
{
    // If the variable is already set, the process starts normally. This is also the case for the
    // process started again below, so it never restarts a second time.
    if (std::getenv("OMP_THREAD_LIMIT"))
        return;
    setenv("OMP_THREAD_LIMIT", "1", 1);
    // The variable is set before the process image is replaced, so the OpenMP runtime reads it
    // when it starts. execv returns only on failure, and then the process keeps running without
    // the limit.
    execv("/proc/self/exe", argv);
}
