/*
 * Draws the file-type pictures at run time and caches them per pixel size. FileTypeIcons fills a
 * size's list on the first request by painting each kTypes entry in order, so an icon's list index
 * is its row in kTypes. FileTypeIcon picks from that list and falls back to index 0.
 */
#include "FileTypeIcons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

struct TypePicture
{
    const char16_t* label;
    QRgb band;
};

// In the order of the archive's File_Type rows.
const TypePicture kTypes[] = {
    {u"?", 0xff8a8f98},   {u"MDB", 0xffa4373a}, {u"MDE", 0xffa4373a}, {u"MSG", 0xff0f6cbd},
    {u"PPT", 0xffc43e1c}, {u"PUB", 0xff077568}, {u"XLS", 0xff1d6f42}, {u"DOC", 0xff2b579a},
    {u"PDF", 0xffd32f2f}, {u"EXE", 0xff5c2d91}, {u"COM", 0xff5c2d91}, {u"TXT", 0xff546e7a},
    {u"THM", 0xff00838f}, {u"PAS", 0xff6d4c41}, {u"BAT", 0xff37474f}, {u"BMP", 0xffef6c00},
    {u"GIF", 0xffef6c00}, {u"JPG", 0xffef6c00}, {u"JPG", 0xffef6c00}, {u"PNG", 0xffef6c00},
    {u"EPS", 0xff8e24aa},
};

// The geometry scales with size. At 24 the page is 18.72 wide from x 2.64 with a 6-pixel fold, the
// band is 8.16 high at y 12.48, and the font is max(6, 5) = 6 pixels. The 0.5 offsets keep the
// 1-pixel outline inside the pixmap.
QIcon draw(const TypePicture& type, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size * 0.78;
    const qreal left = (size - w) / 2;
    const qreal fold = size * 0.25;
    QPainterPath page;
    page.moveTo(left, 0.5);
    page.lineTo(left + w - fold, 0.5);
    page.lineTo(left + w, fold);
    page.lineTo(left + w, size - 0.5);
    page.lineTo(left, size - 0.5);
    page.closeSubpath();
    p.setPen(QPen(QColor(0x60, 0x66, 0x70), 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    QPainterPath corner;
    corner.moveTo(left + w - fold, 0.5);
    corner.lineTo(left + w - fold, fold);
    corner.lineTo(left + w, fold);
    p.setBrush(QColor(0xdd, 0xe1, 0xe6));
    p.drawPath(corner);
    const QRectF band(left - size * 0.06, size * 0.52, w + size * 0.12, size * 0.34);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(type.band));
    p.drawRoundedRect(band, size * 0.05, size * 0.05);
    QFont font(u"DejaVu Sans"_s);
    font.setBold(true);
    font.setPixelSize(qMax(6, int(band.height() * 0.72)));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(band, Qt::AlignCenter, QString::fromUtf16(type.label));
    p.end();
    return QIcon(pixmap);
}

} // namespace

const QList<QIcon>& FileTypeIcons(int size)
{
    // Each size gets its own list; std::map keeps references to existing entries valid when
    // another size is added.
    static std::map<int, QList<QIcon>> sets;
    auto& set = sets[size];
    if (set.isEmpty()) {
        for (const TypePicture& type : kTypes)
            set.append(draw(type, size));
    }
    return set;
}

QIcon FileTypeIcon(int typeId, int size)
{
    const QList<QIcon>& set = FileTypeIcons(size);
    // An id below 0, or from 21 up, yields the "?" picture at index 0.
    return set.value(typeId >= 0 && typeId < set.size() ? typeId : 0);
}
