/*
 * Encodes text as Code 39 with zint, asks zint for vector output and rebuilds its rectangles as
 * bar positions in narrow units with a chosen wide-to-narrow ratio. Every failure returns a symbol
 * whose error holds the reason, with no bars.
 */
#include "Code39.h"

#include <zint.h>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

Code39Symbol EncodeCode39(const QString& data, double ratio)
{
    Code39Symbol out;
    if (data.isEmpty()) {
        out.error = u"no data to encode"_s;
        return out;
    }
    // The unique_ptr frees the symbol with ZBarcode_Delete on every return path.
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
    if (!symbol) {
        out.error = u"out of memory"_s;
        return out;
    }
    symbol->symbology = BARCODE_CODE39;
    symbol->show_hrt = 0;
    const QByteArray bytes = data.toUtf8();
    int rc = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                             int(bytes.size()));
    // zint returns values below ZINT_ERROR for warnings, which still give a symbol.
    if (rc >= ZINT_ERROR) {
        out.error = QString::fromUtf8(symbol->errtxt);
        return out;
    }
    rc = ZBarcode_Buffer_Vector(symbol.get(), 0);
    if (rc >= ZINT_ERROR || !symbol->vector) {
        out.error = QString::fromUtf8(symbol->errtxt);
        return out;
    }
    // zint draws Code 39 with wide elements twice the narrow ones. Rebuild the run of bars and
    // gaps in narrow units, then widen the wide ones to the asked ratio.
    std::vector<std::pair<float, float>> rects;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
        rects.emplace_back(r->x, r->width);
    // Sorting by left edge puts the bars in drawing order before gaps are measured.
    std::sort(rects.begin(), rects.end());
    if (rects.empty()) {
        out.error = u"zint drew no bars"_s;
        return out;
    }
    float narrow = rects.front().second;
    for (const auto& r : rects)
        narrow = std::min(narrow, r.second);
    // Any element wider than 1.5 narrow units counts as wide. With ratio 2.5, zint bars at x 0
    // width 1 and x 2 width 2 become a bar at 0 of 1, a gap of 1 and a bar at 2 of 2.5, for a
    // width of 4.5.
    auto units = [&](float w) {
        return w > narrow * 1.5f ? ratio : 1.0;
    };
    double x = 0;
    // Counting starts at the first bar, so space zint leaves before it is not part of the symbol.
    float edge = rects.front().first;
    for (const auto& [left, width] : rects) {
        if (left > edge)
            x += units(left - edge); // the gap before this bar
        out.bars.emplace_back(x, units(width));
        x += units(width);
        edge = left + width;
    }
    out.width = x;
    return out;
}
