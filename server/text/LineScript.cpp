#include "LineScript.h"

#include "PixPtr.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <memory>

namespace {

struct BoxaFree
{
    void operator()(Boxa* b) const { boxaDestroy(&b); }
};

// Below this many pixels from the top of the line's ink to its bottom, a dot is a pixel or two,
// no different from dust.
constexpr int kSmallestLine = 22;
constexpr int kFewestLetterShapes = 3;     // fewer large shapes than this say nothing
constexpr double kArabicSmallShare = 0.45; // small shapes per large one from which a line is Arabic

} // namespace

LineScript GuessLineScript(Pix* page, int left, int top, int width, int height)
{
    if (!page || (pixGetDepth(page) != 1 && pixGetDepth(page) != 8) || width <= 0 || height <= 0)
        return LineScript::Unknown;
    Box* area = boxCreate(left, top, width, height);
    PixPtr line(pixClipRectangle(page, area, nullptr));
    boxDestroy(&area);
    if (!line)
        return LineScript::Unknown;
    if (pixGetDepth(line.get()) == 8) {
        // One threshold for the whole line, between its ink and its paper.
        const int w = pixGetWidth(line.get()), h = pixGetHeight(line.get());
        if (w < kSmallestLine || h < kSmallestLine)
            return LineScript::Unknown;
        Pix* binary = nullptr;
        if (pixOtsuAdaptiveThreshold(line.get(), w, h, 0, 0, 0.1f, nullptr, &binary) != 0 || !binary)
            return LineScript::Unknown;
        line.reset(binary);
    }
    // The line's height as its ink spans it: the layout's box may have margins.
    Box* inked = nullptr;
    if (pixClipToForeground(line.get(), nullptr, &inked) != 0 || !inked)
        return LineScript::Unknown;
    l_int32 inkLeft = 0, inkTop = 0, inkWidth = 0, inkHeight = 0;
    boxGetGeometry(inked, &inkLeft, &inkTop, &inkWidth, &inkHeight);
    boxDestroy(&inked);
    if (inkHeight < kSmallestLine)
        return LineScript::Unknown;
    const std::unique_ptr<Boxa, BoxaFree> shapes(pixConnCompBB(line.get(), 8));
    if (!shapes)
        return LineScript::Unknown;
    // Small: a dot or a mark, under a quarter of the line's height both ways, yet more than a
    // speck of dust.
    const int quarter = inkHeight / 4;
    const int speck = std::max(2, inkHeight / 16);
    int large = 0, small = 0;
    for (int i = 0, n = boxaGetCount(shapes.get()); i < n; ++i) {
        l_int32 x = 0, y = 0, w = 0, h = 0;
        boxaGetBoxGeometry(shapes.get(), i, &x, &y, &w, &h);
        if (h >= quarter)
            ++large;
        else if (w < quarter && std::max(w, h) >= speck)
            ++small;
    }
    if (large < kFewestLetterShapes)
        return LineScript::Unknown;
    return small >= kArabicSmallShare * large ? LineScript::Arabic : LineScript::Latin;
}
