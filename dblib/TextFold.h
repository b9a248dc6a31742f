#pragma once

#include <QString>

// The archive's comparison form of a name: decomposed, without Latin accents, Arabic diacritics
// (harakat, the hamza and madda marks on alef, waw and yeh) and tatweel, and with Latin letters in
// lower case. Names compare equal when their folded forms are equal. The database backends
// compute exactly the same function in SQL as vx_fold.
QString FoldText(const QString& text);

// The characters the folding removes after decomposition, as ranges for the SQL side.
inline constexpr char16_t kFoldRemovedRanges[][2] = {
    {0x0300, 0x036F}, // Latin combining diacritics
    {0x0640, 0x0640}, // tatweel
    {0x064B, 0x065F}, // harakat, hamza above and below, madda
    {0x0670, 0x0670}, // superscript alef
};
