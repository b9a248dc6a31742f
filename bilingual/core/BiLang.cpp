/*
 * Keeps the reading direction in one atomic flag, which BiStr reads on every call to choose the
 * Arabic or the English text.
 */
#include "BiLang.h"

#include <atomic>

namespace {
std::atomic<bool> g_rightToLeft{false};
}

bool IsRightToLeft()
{
    return g_rightToLeft.load(std::memory_order_relaxed);
}

void SetRightToLeft(bool rightToLeft)
{
    g_rightToLeft.store(rightToLeft, std::memory_order_relaxed);
}

QString BiStr(const QString& arabic, const QString& english)
{
    return IsRightToLeft() ? arabic : english;
}
