#pragma once

#include <QString>

class QImage;

// Finds the Code 39 label that the barcode window prints on a scanned page, so that a labelled
// paper document can be archived under its serial. The label's text, trimmed; empty when the page
// holds no readable Code 39 symbol.
QString ReadLabel(const QImage& page);
QString ReadLabel(const QString& pagePath);
