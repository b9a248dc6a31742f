#pragma once

#include "Report.h"

#include <QImage>

class QPainter;
class QPagedPaintDevice;

// Paints prepared report pages with QPainter: to a PDF file, to page images for a preview, or to
// any paged device (a printer) the caller has set up.
namespace ReportPainter {

// Paints one page with its top-left corner at the painter's origin, dpiX/dpiY device pixels per
// inch.
void paintPage(QPainter& painter, const PreparedReport& report, int page, double dpiX, double dpiY);
// Every page on a paged device, each page sized as its report asks. The device's full page is
// used (the report keeps its own margins). False with error set when the device cannot be
// painted on.
bool paintAll(QPagedPaintDevice& device, const PreparedReport& report, QString* error, int firstPage = 0,
              int lastPage = -1);
// Writes the pages to a PDF file. False with error set when the file cannot be written.
bool writePdf(const PreparedReport& report, const QString& path, QString* error, const QString& title = {});
// One page as an image at dpi pixels per inch (white paper).
QImage pageImage(const PreparedReport& report, int page, double dpi);

} // namespace ReportPainter
