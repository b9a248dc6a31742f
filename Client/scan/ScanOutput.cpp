/*
 * Turns the page files written by a scan into output: one multi-page A4 PDF through QPdfWriter,
 * one multi-page TIFF through libtiff, or one image file per page, with GIF going through
 * ImageMagick and the other types through QImageWriter. Each writer loads one page at a time with
 * loadPage. A target only appears once it is complete: the PDF goes through QSaveFile, and the
 * other files are written under a .part name and then renamed by putInPlace. Progress receives the
 * number of pages done after each page.
 */
#include "ScanOutput.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <Magick++.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Sets the message when an error pointer is given and returns false, so each failure takes one
// return statement.
bool failed(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

// A null image means failure, with the path and the reader's reason put in error.
QImage loadPage(const QString& path, QString* error)
{
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull() && error)
        *error = path + u": "_s + reader.errorString();
    return image;
}

// The page as a JPEG of the given quality shows it: what the page's JPEG conversion keeps. The
// page itself is let go before the JPEG is read back, so that only one page image is held at a time.
void throughJpeg(QImage& image, int quality)
{
    QByteArray data;
    {
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        // If encoding fails, the image is left as it was.
        if (!image.save(&buffer, "JPEG", std::clamp(quality, 1, 100)))
            return;
    }
    // The resolution is taken before the page is dropped and is put back on the decoded copy.
    const int dpmX = image.dotsPerMeterX();
    const int dpmY = image.dotsPerMeterY();
    image = QImage();
    image.loadFromData(data, "JPEG");
    image.setDotsPerMeterX(dpmX);
    image.setDotsPerMeterY(dpmY);
}

// ImageMagick is initialised once per process, however many threads write GIFs.
void initMagick()
{
    static std::once_flag once;
    std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

// A temporary name beside target, so that the finished file can be put in place by renaming.
QString partialName(const QString& target)
{
    return target + u".part"_s;
}

// An existing target is removed first because QFile::rename does not overwrite; if the rename
// still fails, the partial file is deleted too.
bool putInPlace(const QString& partial, const QString& target, QString* error)
{
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        return failed(error, target + u": cannot be written"_s);
    }
    return true;
}

} // namespace

namespace ScanOutput {

QString typeName(ImageType type)
{
    switch (type) {
    case ImageType::Bmp:
        return u"BMP"_s;
    case ImageType::Jpeg:
        return u"JPEG"_s;
    case ImageType::Gif:
        return u"GIF"_s;
    case ImageType::Tiff:
        return u"TIFF"_s;
    case ImageType::Png:
        return u"PNG"_s;
    }
    return {};
}

// Case and surrounding spaces are ignored, and JPG and TIF are accepted as well; *type is left
// unchanged when false is returned.
bool typeFromName(const QString& name, ImageType* type)
{
    const QString n = name.trimmed().toUpper();
    if (n == u"BMP"_s)
        *type = ImageType::Bmp;
    else if (n == u"JPEG"_s || n == u"JPG"_s)
        *type = ImageType::Jpeg;
    else if (n == u"GIF"_s)
        *type = ImageType::Gif;
    else if (n == u"TIFF"_s || n == u"TIF"_s)
        *type = ImageType::Tiff;
    else if (n == u"PNG"_s)
        *type = ImageType::Png;
    else
        return false;
    return true;
}

// Each page goes onto an A4 page with no margins at 300 units per inch, in portrait or landscape.
// The painter begins on the first page only after that page has loaded, and later pages call
// newPage. A page that fails cancels the QSaveFile, so any existing target stays as it was.
bool writePdf(const QStringList& pages, const QString& target, const PdfOptions& options, QString* error,
              const Progress& progress)
{
    if (pages.isEmpty())
        return failed(error, u"There are no pages to write"_s);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return failed(error, target + u": "_s + file.errorString());
    {
        QPdfWriter pdf(&file);
        pdf.setCreator(u"Vellumex "_s + QStringLiteral(VELLUMEX_VERSION));
        pdf.setTitle(QFileInfo(target).completeBaseName());
        pdf.setResolution(300);
        const QPageLayout layout(QPageSize(QPageSize::A4),
                                 options.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                 QMarginsF());
        pdf.setPageLayout(layout);
        QPainter painter;
        for (int i = 0; i < pages.size(); ++i) {
            QImage image = loadPage(pages[i], error);
            if (image.isNull()) {
                painter.end();
                file.cancelWriting();
                return false;
            }
            // Pages deeper than 1 bit are reduced to what a JPEG at options.quality keeps; 1-bit
            // pages go in unchanged.
            if (image.depth() > 1)
                throughJpeg(image, options.quality);
            if (i == 0) {
                if (!painter.begin(&pdf)) {
                    file.cancelWriting();
                    return failed(error, target + u": cannot be written"_s);
                }
            } else {
                pdf.newPage();
            }
            const QRect page = painter.viewport();
            if (options.stretch) {
                painter.drawImage(page, image);
            } else {
                // The page at its scanned size from the top corner, shrunk to fit when larger.
                const double dpi = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 300.0;
                // The page keeps its scanned size. 1700 pixels at 200 dpi is 1700 × 300 / 200 =
                // 2550 units, wider than the roughly 2480 units of an A4 portrait page, so it is
                // shrunk and keeps its shape. A page with no resolution counts as 300 dpi.
                QSizeF size(image.width() * 300.0 / dpi, image.height() * 300.0 / dpi);
                if (size.width() > page.width() || size.height() > page.height())
                    size = size.scaled(page.size(), Qt::KeepAspectRatio);
                painter.drawImage(QRectF(QPointF(0, 0), size), image);
            }
            if (progress)
                progress(i + 1);
        }
        painter.end();
    }
    if (!file.commit())
        return failed(error, target + u": "_s + file.errorString());
    return true;
}

// Writes one TIFF directory per page into a .part file and renames it at the end; any failure
// closes and deletes the partial file. 1-bit pages are stored with CCITT Group 4, and the others
// as deflate-compressed 8-bit grey or RGB.
bool writeTiff(const QStringList& pages, const QString& target, QString* error, const Progress& progress)
{
    if (pages.isEmpty())
        return failed(error, u"There are no pages to write"_s);
    const QString partial = partialName(target);
    TIFF* tiff = TIFFOpen(QFile::encodeName(partial).constData(), "w");
    if (!tiff)
        return failed(error, target + u": cannot be written"_s);
    auto abandon = [&](const QString& message) {
        TIFFClose(tiff);
        QFile::remove(partial);
        return failed(error, message);
    };
    for (int i = 0; i < pages.size(); ++i) {
        QImage image = loadPage(pages[i], error);
        if (image.isNull())
            return abandon(error ? *error : QString());
        const bool mono = image.depth() == 1;
        const bool gray = !mono && image.isGrayscale();
        // Each page is brought to one of the three layouts the tags below describe: 1-bit, 8-bit
        // grey or 8-bit RGB.
        if (mono)
            image = image.convertToFormat(QImage::Format_Mono);
        else
            image = image.convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        if (mono) {
            // Bit 1 must be black for CCITT: make sure the colour table agrees.
            if (image.colorCount() == 2 && qGray(image.color(1)) > qGray(image.color(0))) {
                // Inverting the pixels and swapping the two table entries keeps the page's look
                // while making bit 1 the darker colour.
                image.invertPixels();
                image.setColorTable({image.color(1), image.color(0)});
            }
        }
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, mono ? 1 : 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, mono || gray ? 1 : 3);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                     mono ? PHOTOMETRIC_MINISWHITE : (gray ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB));
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, mono ? COMPRESSION_CCITTFAX4 : COMPRESSION_ADOBE_DEFLATE);
        // A 1-bit page is written as one strip; other pages use libtiff's default strip size.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP,
                     mono ? uint32_t(image.height()) : TIFFDefaultStripSize(tiff, 0));
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tiff, TIFFTAG_PAGENUMBER, uint16_t(i), uint16_t(pages.size()));
        if (image.dotsPerMeterX() > 0) {
            TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
            // Converts dots per metre back to dpi, so 11811 gives about 300.
            TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(image.dotsPerMeterX() * 0.0254));
            TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(image.dotsPerMeterY() * 0.0254));
        }
        for (int y = 0; y < image.height(); ++y)
            if (TIFFWriteScanline(tiff, image.scanLine(y), uint32_t(y), 0) < 0)
                return abandon(target + u": cannot be written"_s);
        if (!TIFFWriteDirectory(tiff))
            return abandon(target + u": cannot be written"_s);
        if (progress)
            progress(i + 1);
    }
    TIFFClose(tiff);
    return putInPlace(partial, target, error);
}

// Writes page i to base + i + the upper-case type name as extension, so base scan with JPEG gives
// scan0.JPEG, scan1.JPEG and so on. It is all or nothing: any failure deletes the files this call
// has already written and returns an empty list.
QStringList writeImages(const QStringList& pages, const QString& base, ImageType type, int quality,
                        QString* error, const Progress& progress)
{
    QStringList written;
    auto abandon = [&](const QString& message) {
        for (const QString& f : written)
            QFile::remove(f);
        if (error)
            *error = message;
        return QStringList();
    };
    if (pages.isEmpty())
        return abandon(u"There are no pages to write"_s);
    const QString extension = u'.' + typeName(type);
    for (int i = 0; i < pages.size(); ++i) {
        const QString target = base + QString::number(i) + extension;
        const QString partial = partialName(target);
        if (type == ImageType::Gif) {
            // Qt has no GIF writer.
            initMagick();
            try {
                Magick::Image image;
                image.read(QFile::encodeName(pages[i]).toStdString());
                image.depth(8);
                image.magick("GIF");
                image.write(QFile::encodeName(partial).toStdString());
            } catch (const std::exception& e) {
                QFile::remove(partial);
                return abandon(pages[i] + u": "_s + QString::fromLocal8Bit(e.what()));
            }
        } else if (type == ImageType::Tiff) {
            // Qt's TIFF support is an optional plugin; libtiff is always there.
            if (!writeTiff({pages[i]}, partial, error))
                return abandon(error ? *error : QString());
        } else {
            QImage image = loadPage(pages[i], error);
            if (image.isNull())
                return abandon(error ? *error : QString());
            QImageWriter writer(partial, typeName(type).toLatin1());
            // Quality is used only for JPEG, clamped to 1–100.
            if (type == ImageType::Jpeg)
                writer.setQuality(std::clamp(quality, 1, 100));
            if (!writer.write(image)) {
                QFile::remove(partial);
                return abandon(target + u": "_s + writer.errorString());
            }
        }
        // For TIFF, writeTiff has already written partial + .part and renamed it to partial; this
        // step renames partial to the target for every type.
        if (!putInPlace(partial, target, error))
            return abandon(error ? *error : QString());
        written.append(target);
        if (progress)
            progress(i + 1);
    }
    return written;
}

} // namespace ScanOutput
