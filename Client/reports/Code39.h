#pragma once

#include <QRectF>
#include <QString>

#include <vector>

// A Code 39 symbol as bars, from zint's vector output: positions in narrow-bar units so that it
// can be drawn at any size on any device.
struct Code39Symbol
{
    std::vector<std::pair<double, double>> bars; // left edge and width, in narrow units
    double width = 0;                            // whole symbol, in narrow units
    QString error;                               // zint's text when the data cannot be encoded
    bool valid() const { return error.isEmpty() && width > 0; }
};

// Encodes data (digits, capitals, space and - . $ / + %) without a check character. ratio is the
// wide-to-narrow ratio of bars and gaps, 2 to 3.
Code39Symbol EncodeCode39(const QString& data, double ratio = 2.0);
