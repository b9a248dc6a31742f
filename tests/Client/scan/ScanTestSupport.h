#pragma once

#include "ScanDevice.h"

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Helpers of the scanning suites: scans from SANE's test backend and the independent tools that
// check what was written.
namespace ScanTest {

// Scans from the test backend's first device with the given settings into folder.
ScanOutcome scan(const ScanSettings& settings, const QString& folder, QStringList* pages, int maxPages = 0);
// Small colour pages from the test backend: 75 dpi over a 50 × 30 mm area, in colour pattern.
ScanSettings smallColourPages(const QString& source = QStringLiteral("flatbed"));

// Output of a program, or empty when it did not run or failed.
QString run(const QString& program, const QStringList& arguments);
// pdfinfo's page count and first page size in points; 0 when pdfinfo cannot read the file.
int pdfPages(const QString& path);
QSizeF pdfPageSize(const QString& path);
// tiffinfo's count of frames; 0 when it cannot read the file.
int tiffFrames(const QString& path);
// The size of a TIFF's first frame, as tiffinfo reads it.
QSize tiffSize(const QString& path);
// A white page of the given size with a Code 39 label of text drawn near its top left corner.
QImage pageWithLabel(const QString& text, QSize size = QSize(1200, 1600));

} // namespace ScanTest
