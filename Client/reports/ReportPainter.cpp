/*
 * Paints prepared report pages through QPainter. paintPage builds a PagePainter for one page,
 * which walks the page's placed bands and pairs each band object with its prepared template,
 * turning millimetres into device pixels at the given dpi. paintAll drives a paged device page by
 * page, sizing each page before painting it. writePdf sets up a 600 dpi PDF writer and hands it to
 * paintAll, and pageImage paints onto a white image for previews. Pictures and fonts are cached
 * per thread across pages and calls.
 */
#include "ReportPainter.h"

#include "Code39.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>

using namespace Qt::Literals::StringLiterals;

namespace ReportPainter {

namespace {

// Pictures are read from their files when a page is painted; a batch of labels reads the logo once
// as long as the file stays the same.
const QImage& picture(const QString& path)
{
    // What the cached image was read from: when either the modification time or the size differs,
    // the file is read again.
    struct Entry
    {
        QDateTime modified;
        qint64 size = -1;
        QImage image;
    };
    // Each thread has its own cache, so painting on several threads needs no lock; entries are
    // never removed.
    thread_local QHash<QString, Entry> cache;
    static const QImage none;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return none;
    // Keyed by absolute path, so two spellings of the same file share one entry. A file that fails
    // to load leaves a null image here, which is kept until the file changes.
    Entry& e = cache[info.absoluteFilePath()];
    if (e.modified != info.lastModified() || e.size != info.size()) {
        e.modified = info.lastModified();
        e.size = info.size();
        e.image = QImage(path);
    }
    return e.image;
}

// Paints one page. It keeps references into the prepared report, so it must not outlive it; m_sx
// and m_sy turn millimetres into device pixels.
class PagePainter
{
public:
    PagePainter(QPainter& p, const PreparedReport& report, int page, double dpiX, double dpiY)
        : m_p(p), m_page(report.page(page)), m_ctx(report.contextOf(page)), m_sx(dpiX / 25.4),
          m_sy(dpiY / 25.4)
    {}

    void paint()
    {
        // Band objects and their templates are matched by index, so each band's template list must
        // be at least as long as its object list.
        for (const PreparedReport::Placed& placed : m_page.items) {
            const ReportBand& band = m_ctx.definition.bands[size_t(placed.band)];
            const auto& templates = m_ctx.templates[size_t(placed.band)];
            for (size_t i = 0; i < band.objects.size(); ++i)
                paintObject(band.objects[i], templates[i], placed);
        }
    }

private:
    QRectF box(const ReportObject& o, const PreparedReport::Placed& placed) const
    {
        // The band's y gets no top margin added, so it already counts from the page's top edge;
        // only x gets the left margin.
        const double left = m_ctx.definition.marginLeft + o.x;
        const double top = placed.y + o.y;
        return QRectF(left * m_sx, top * m_sy, o.width * m_sx, o.height * m_sy);
    }

    // isolate: each field's value is set apart from the text around it (first-strong isolate), so
    // that a number or a Latin name inside right-to-left text keeps its own order.
    QString text(const ReportTemplate& t, const PreparedReport::Placed& placed, const QString& mask = {},
                 bool isolate = false) const
    {
        QString out;
        for (const ReportTemplate::Part& part : t.parts) {
            switch (part.kind) {
            case ReportTemplate::Part::Kind::Literal:
                out += part.text;
                break;
            case ReportTemplate::Part::Kind::Field:
                // A band placed without a row (row -1) leaves its fields out; the mask is applied
                // to every field of the template.
                if (placed.row >= 0) {
                    const QString value =
                        ApplyReportMask(ReportValueText(m_ctx.data.value(placed.row, part.column)), mask);
                    // U+2068 and U+2069 open and close the isolate; an empty value gets no marks.
                    out += isolate && !value.isEmpty() ? QChar(0x2068) + value + QChar(0x2069) : value;
                }
                break;
            case ReportTemplate::Part::Kind::Page:
                out += QString::number(m_page.number);
                break;
            case ReportTemplate::Part::Kind::TotalPages:
                out += QString::number(m_page.pageCount);
                break;
            case ReportTemplate::Part::Kind::RowNumber:
                // Rows count from 0, so the first row prints 1; a band with no row prints 0.
                out += QString::number(placed.row + 1);
                break;
            }
        }
        return out;
    }

    QPen pen(const ReportObject& o) const
    {
        QPen pen(o.color);
        // At least one device pixel, so thin lines do not vanish at low resolution: 0.2 mm at 72
        // dpi is 0.57 px and is drawn as 1, while at 600 dpi it is 4.7 px.
        pen.setWidthF(std::max(1.0, o.lineWidth * m_sx));
        return pen;
    }

    // Fonts are resolved once per family, size and style: a report sets the same few thousands of
    // times.
    const QFont& font(const ReportFont& f) const
    {
        thread_local QHash<QString, QFont> cache;
        // Points to device pixels is size × dpiY / 72, so 10 pt at 600 dpi is 83.3, rounded to 83
        // px; the key holds the pixel size, so each resolution gets its own entry.
        const int pixels = std::max(1, qRound(f.size * m_sy * 25.4 / 72.0));
        const QString key = f.family + u'|' + QString::number(pixels) + (f.bold ? u"b"_s : u""_s) +
                            (f.italic ? u"i"_s : u""_s);
        auto it = cache.find(key);
        if (it == cache.end()) {
            QFont font(f.family);
            font.setPixelSize(pixels);
            font.setBold(f.bold);
            font.setItalic(f.italic);
            it = cache.insert(key, font);
        }
        return *it;
    }

    void frame(const ReportObject& o, const QRectF& r)
    {
        // The fill goes first so that the frame lines lie on top of it.
        if (o.fill.isValid())
            m_p.fillRect(r, o.fill);
        if (!(o.frameLeft || o.frameTop || o.frameRight || o.frameBottom))
            return;
        m_p.setPen(pen(o));
        // All four sides are drawn as one rectangle; the brush is cleared so the fill is not
        // painted over again.
        if (o.frameLeft && o.frameTop && o.frameRight && o.frameBottom) {
            m_p.setBrush(Qt::NoBrush);
            m_p.drawRect(r);
            return;
        }
        if (o.frameLeft)
            m_p.drawLine(r.topLeft(), r.bottomLeft());
        if (o.frameTop)
            m_p.drawLine(r.topLeft(), r.topRight());
        if (o.frameRight)
            m_p.drawLine(r.topRight(), r.bottomRight());
        if (o.frameBottom)
            m_p.drawLine(r.bottomLeft(), r.bottomRight());
    }

    void paintText(const ReportObject& o, const QString& s, const QRectF& r)
    {
        frame(o, r);
        if (s.isEmpty())
            return;
        bool rtl = o.direction == ReportDirection::RightToLeft;
        // Auto takes the direction from the finished text, so a field's value can decide it.
        if (o.direction == ReportDirection::Auto)
            rtl = s.isRightToLeft();
        Qt::Alignment h;
        switch (o.align) {
        case ReportAlign::Left:
            h = Qt::AlignLeft;
            break;
        case ReportAlign::Right:
            h = Qt::AlignRight;
            break;
        case ReportAlign::Center:
            h = Qt::AlignHCenter;
            break;
        case ReportAlign::Leading:
            h = rtl ? Qt::AlignRight : Qt::AlignLeft;
            break;
        case ReportAlign::Trailing:
            h = rtl ? Qt::AlignLeft : Qt::AlignRight;
            break;
        }
        const Qt::Alignment v = o.valign == ReportVAlign::Top      ? Qt::AlignTop
                                : o.valign == ReportVAlign::Bottom ? Qt::AlignBottom
                                                                   : Qt::AlignVCenter;
        // AlignAbsolute keeps Left and Right on the page's left and right whatever the text
        // direction; Leading and Trailing were already turned into one of them above.
        QTextOption option(h | v | Qt::AlignAbsolute);
        option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(o.wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
        m_p.setFont(font(o.font));
        m_p.setPen(o.color);
        // A little room from the frame on both sides.
        const double pad = 0.5 * m_sx;
        m_p.drawText(r.adjusted(pad, 0, -pad, 0), s, option);
    }

    void paintPicture(const ReportObject& o, const QString& path, const QRectF& r)
    {
        const QImage& image = picture(path);
        if (image.isNull())
            return;
        QRectF target = r;
        // The image is scaled to fit inside the box and centred: a 400×200 image in a 100×100 box
        // becomes 100×50, with 25 left above and below.
        if (o.keepAspect) {
            QSizeF size = image.size();
            size.scale(r.size(), Qt::KeepAspectRatio);
            target = QRectF(r.center().x() - size.width() / 2, r.center().y() - size.height() / 2,
                            size.width(), size.height());
        }
        m_p.drawImage(target, image);
    }

    void paintBarcode(const ReportObject& o, const QString& data, const QRectF& r)
    {
        const Code39Symbol symbol = EncodeCode39(data, o.ratio);
        if (!symbol.valid()) {
            // Shown on the page where the label would be, so that a wrong value is noticed.
            m_p.setPen(Qt::red);
            m_p.setFont(font(o.font));
            m_p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, symbol.error);
            return;
        }
        // With showText the data is drawn in one line of the object's font at the bottom of the
        // box, measured with the device's metrics, and the bars take the height left above it.
        QRectF bars = r;
        if (o.showText) {
            const QFont& f = font(o.font);
            const double textHeight = QFontMetricsF(f, m_p.device()).height();
            bars.setBottom(r.bottom() - textHeight);
            m_p.setFont(f);
            m_p.setPen(o.color);
            m_p.drawText(QRectF(r.left(), bars.bottom(), r.width(), textHeight),
                         Qt::AlignHCenter | Qt::AlignVCenter | Qt::AlignAbsolute, data);
        }
        // Bar positions and widths are in the symbol's own units, stretched over the bars' width:
        // a symbol 200 units wide in a 1000 px box gets 5 px per unit.
        const double unit = bars.width() / symbol.width;
        for (const auto& [left, width] : symbol.bars)
            m_p.fillRect(QRectF(bars.left() + left * unit, bars.top(), width * unit, bars.height()), o.color);
    }

    void paintObject(const ReportObject& o, const ReportTemplate& t, const PreparedReport::Placed& placed)
    {
        switch (o.kind) {
        case ReportObject::Kind::Text:
            // Field values are set in isolates only when the object is explicitly right-to-left.
            paintText(o, text(t, placed, o.mask, o.direction == ReportDirection::RightToLeft),
                      box(o, placed));
            break;
        // A line ignores width and height: both ends come from (x, y) and (x2, y2), offset by the
        // left margin and the band's y.
        case ReportObject::Kind::Line: {
            const double left = m_ctx.definition.marginLeft;
            m_p.setPen(pen(o));
            m_p.drawLine(QPointF((left + o.x) * m_sx, (placed.y + o.y) * m_sy),
                         QPointF((left + o.x2) * m_sx, (placed.y + o.y2) * m_sy));
            break;
        }
        case ReportObject::Kind::Rect:
            frame(o, box(o, placed));
            break;
        case ReportObject::Kind::Picture:
            paintPicture(o, text(t, placed), box(o, placed));
            break;
        case ReportObject::Kind::Barcode:
            paintBarcode(o, text(t, placed), box(o, placed));
            break;
        }
    }

    QPainter& m_p;
    const PreparedReport::Page& m_page;
    const ReportContext& m_ctx;
    double m_sx, m_sy; // device pixels per mm
};

} // namespace

void paintPage(QPainter& painter, const PreparedReport& report, int page, double dpiX, double dpiY)
{
    // The caller's painter state is saved and restored around the page. Shapes and bars are drawn
    // without antialiasing, so their edges are not blended into grey, while text keeps it.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    PagePainter(painter, report, page, dpiX, dpiY).paint();
    painter.restore();
}

bool paintAll(QPagedPaintDevice& device, const PreparedReport& report, QString* error, int firstPage,
              int lastPage)
{
    // error is written without a null check, so callers must pass one.
    if (report.pageCount() == 0) {
        *error = u"the report has no pages"_s;
        return false;
    }
    // Pages count from 0. A negative or too large lastPage means the last page, and firstPage is
    // then held within 0..lastPage: with 5 pages, firstPage 7 and lastPage -1 paint only the fifth
    // page.
    if (lastPage < 0 || lastPage >= report.pageCount())
        lastPage = report.pageCount() - 1;
    firstPage = std::clamp(firstPage, 0, lastPage);
    auto pageSize = [&](int page) {
        return QPageSize(QSizeF(report.pageWidth(page), report.pageHeight(page)), QPageSize::Millimeter, {},
                         QPageSize::ExactMatch);
    };
    // Zero device margins leave the report's own margins as the only ones; the first page's size
    // is set before begin() opens the output.
    device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    device.setPageSize(pageSize(firstPage));
    device.setPageOrientation(QPageLayout::Portrait);
    QPainter painter;
    if (!painter.begin(&device)) {
        *error = u"the output cannot be opened for painting"_s;
        return false;
    }
    for (int page = firstPage; page <= lastPage; ++page) {
        // Each later page is sized before newPage(), which starts the new page with that size.
        if (page > firstPage) {
            device.setPageSize(pageSize(page));
            if (!device.newPage()) {
                painter.end();
                *error = u"the output refused a new page"_s;
                return false;
            }
        }
        paintPage(painter, report, page, device.logicalDpiX(), device.logicalDpiY());
    }
    if (!painter.end()) {
        *error = u"the output could not be finished"_s;
        return false;
    }
    return true;
}

bool writePdf(const PreparedReport& report, const QString& path, QString* error, const QString& title)
{
    QPdfWriter writer(path);
    // The resolution becomes the writer's logical dpi, which paintAll uses to place everything.
    writer.setResolution(600);
    writer.setCreator(u"Vellumex"_s);
    // Without a title, the first page's definition name is used.
    writer.setTitle(title.isEmpty() ? report.context(0).definition.name : title);
    if (!paintAll(writer, report, error))
        return false;
    // A finished painter is not taken as enough: the file must also exist and be non-empty.
    QFileInfo written(path);
    if (!written.isFile() || written.size() == 0) {
        *error = u"%1 could not be written"_s.arg(path);
        return false;
    }
    return true;
}

QImage pageImage(const PreparedReport& report, int page, double dpi)
{
    // Millimetres to pixels: an A4 page at 150 dpi is 1240 × 1754.
    const QSize size(qRound(report.pageWidth(page) / 25.4 * dpi),
                     qRound(report.pageHeight(page) / 25.4 * dpi));
    QImage image(size, QImage::Format_RGB32);
    // Dots per metre is dpi / 0.0254, 5906 at 150 dpi, so the image carries its resolution when
    // saved.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    // A new RGB32 image holds undefined pixels, so it is painted white first.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    paintPage(painter, report, page, dpi, dpi);
    return image;
}

} // namespace ReportPainter
