/*
 * Scans from SANE's test backend through ScanDevice and checks the written files with the
 * command-line tools pdfinfo and tiffinfo. scan() opens the device, applies the settings and
 * numbers each new page after those already in the caller's list, so repeated calls can share one
 * list and folder. The inspectors run a tool through run() and pick numbers out of its text output
 * with regular expressions. Because run() returns an empty string on any failure, the inspectors
 * then find no match and fall back to 0 or an empty size. pageWithLabel() renders a Code 39
 * barcode with zint and paints it onto a white page.
 */
#include "ScanTestSupport.h"

#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include <zint.h>

using namespace Qt::Literals::StringLiterals;

namespace ScanTest {

ScanOutcome scan(const ScanSettings& settings, const QString& folder, QStringList* pages, int maxPages)
{
    QString error;
    // "test:0" names the test backend's first device. A failure to open or to apply the settings
    // both become a Failed outcome that carries the error text.
    auto device = ScanDevice::open(u"test:0"_s, &error);
    if (!device) {
        ScanOutcome failed;
        failed.status = ScanOutcome::Failed;
        failed.message = error;
        return failed;
    }
    if (!device->apply(settings, &error)) {
        ScanOutcome failed;
        failed.status = ScanOutcome::Failed;
        failed.message = error;
        return failed;
    }
    // The flag stays false, so nothing in this helper cancels the scan; only maxPages or the
    // device limits it.
    std::atomic_bool cancel = false;
    // The index continues the caller's list. With two pages already in it, page n is written as
    // picture(2+n).bmp, so a second scan into the same folder does not reuse the earlier names.
    const int first = int(pages->size());
    return device->scan(
        folder, [first](int n) { return u"picture%1.bmp"_s.arg(first + n); },
        [pages](const QString& path) { pages->append(path); }, cancel, maxPages);
}

ScanSettings smallColourPages(const QString& source)
{
    ScanSettings s;
    s.source = source;
    s.colour = ScanColour::Color;
    s.resolution = 75;
    // The test backend's own options: its colour test picture and the bottom-right corner of the
    // scan area.
    s.extra = {{u"test-picture"_s, u"Color pattern"_s}, {u"br-x"_s, u"50"_s}, {u"br-y"_s, u"30"_s}};
    return s;
}

QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    // A timeout after 60 s, a crash or a nonzero exit code all give an empty string, which callers
    // treat as "no answer".
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString& path)
{
    // MultilineOption lets ^ match at the start of each line of pdfinfo's report, not only at the
    // start of the whole text.
    const QRegularExpressionMatch m =
        QRegularExpression(u"^Pages:\\s+(\\d+)"_s, QRegularExpression::MultilineOption)
            .match(run(u"pdfinfo"_s, {path}));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QSizeF pdfPageSize(const QString& path)
{
    const QRegularExpressionMatch m =
        QRegularExpression(u"^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"_s, QRegularExpression::MultilineOption)
            .match(run(u"pdfinfo"_s, {path}));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

int tiffFrames(const QString& path)
{
    // tiffinfo prints one such header per directory, so the count is the number of frames; empty
    // output counts 0.
    return int(run(u"tiffinfo"_s, {path}).count(u"TIFF Directory at offset"_s));
}

QSize tiffSize(const QString& path)
{
    // The pattern has no anchor, so the first match, which comes from the first frame, wins.
    const QRegularExpressionMatch m =
        QRegularExpression(u"Image Width: (\\d+) Image Length: (\\d+)"_s).match(run(u"tiffinfo"_s, {path}));
    return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
}

QImage pageWithLabel(const QString& text, QSize size)
{
    // RGB888 uses three bytes per pixel, the same as zint's bitmap, so rows can be copied byte for
    // byte.
    QImage page(size, QImage::Format_RGB888);
    page.fill(Qt::white);
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = BARCODE_CODE39;
    symbol->scale = 3;
    symbol->height = 40;
    symbol->show_hrt = 0;
    const QByteArray data = text.toLatin1();
    // Results at or above ZINT_ERROR leave the page plain white and skip the drawing.
    if (ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char*>(data.constData()),
                                   int(data.size()), 0) < ZINT_ERROR) {
        QImage label(symbol->bitmap_width, symbol->bitmap_height, QImage::Format_RGB888);
        // Rows are copied one at a time because QImage pads each scan line to 4 bytes, while
        // zint's bitmap rows are packed at width × 3 bytes.
        for (int y = 0; y < symbol->bitmap_height; ++y)
            memcpy(label.scanLine(y), symbol->bitmap + size_t(y) * size_t(symbol->bitmap_width) * 3,
                   size_t(symbol->bitmap_width) * 3);
        QPainter painter(&page);
        painter.drawImage(QPoint(80, 80), label);
    }
    // Runs on both the success and the error path, so the symbol is always freed.
    ZBarcode_Delete(symbol);
    return page;
}

} // namespace ScanTest
