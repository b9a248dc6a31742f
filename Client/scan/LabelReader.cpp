/*
 * Reads a Code 39 label from a page image with zbar. The page is converted to 8-bit grey, packed
 * into a Y800 buffer and scanned with every other symbology turned off, and the first Code 39
 * symbol's text is returned.
 */
#include "LabelReader.h"

#include <QImage>
#include <QImageReader>

#include <zbar.h>

QString ReadLabel(const QImage& page)
{
    if (page.isNull())
        return {};
    const QImage gray = page.convertToFormat(QImage::Format_Grayscale8);
    const int width = gray.width();
    const int height = gray.height();
    // zbar wants the rows packed without padding.
    std::string y800(size_t(width) * size_t(height), '\0');
    for (int y = 0; y < height; ++y)
        std::copy_n(gray.constScanLine(y), width, y800.begin() + std::ptrdiff_t(y) * width);

    zbar::ImageScanner scanner;
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_CODE39, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::Image image(unsigned(width), unsigned(height), "Y800", y800.data(), y800.size());
    if (scanner.scan(image) <= 0)
        return {};
    for (auto symbol = image.symbol_begin(); symbol != image.symbol_end(); ++symbol)
        if (symbol->get_type() == zbar::ZBAR_CODE39)
            return QString::fromStdString(symbol->get_data()).trimmed();
    return {};
}

QString ReadLabel(const QString& pagePath)
{
    QImageReader reader(pagePath);
    // A file that cannot be read gives a null image and so an empty label.
    return ReadLabel(reader.read());
}
