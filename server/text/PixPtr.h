#pragma once

#include <leptonica/allheaders.h>

#include <memory>

// A Leptonica image owned by the holder and destroyed with it.
struct PixFree
{
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixFree>;
