#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Writing scanned pages out as the files that are archived: one PDF, one multi-page TIFF, or one
// image file per page. Every writer builds its file under a temporary name beside the target and
// puts it in place only when it is complete, so a failure leaves no half-written file (and an
// earlier file of that name as it was). The page files themselves are left alone.
namespace ScanOutput {

enum class ImageType
{
    Bmp,
    Jpeg,
    Gif,
    Tiff,
    Png,
};

// "BMP", "JPEG", "GIF", "TIFF", "PNG": the type's name, also the extension its files get.
QString typeName(ImageType type);
// The type of that name (any letter case, "JPG" and "TIF" too); false when there is none.
bool typeFromName(const QString& name, ImageType* type);

// Called after each page with the number of pages done.
using Progress = std::function<void(int done)>;

struct PdfOptions
{
    bool landscape = false; // A4 pages turned sideways
    bool stretch = false;   // each page image fills the whole page; otherwise it keeps its proportions
    int quality = 80;       // JPEG quality (1–100) of the page images
};

// One PDF of A4 pages, one page per file, in order.
bool writePdf(const QStringList& pages, const QString& target, const PdfOptions& options, QString* error,
              const Progress& progress = {});
// One TIFF with a frame per page: line art with CCITT G4, grey and colour with Deflate.
bool writeTiff(const QStringList& pages, const QString& target, QString* error,
               const Progress& progress = {});
// Each page as base + n + "." + type name (n from 0), quality applying to JPEG. The files written,
// in page order; on failure none of them is left and error says why.
QStringList writeImages(const QStringList& pages, const QString& base, ImageType type, int quality,
                        QString* error, const Progress& progress = {});

} // namespace ScanOutput
