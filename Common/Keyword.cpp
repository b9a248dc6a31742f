#include "Keyword.h"

namespace {

bool isKeywordChar(char16_t c)
{
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
        return true;
    // The Arabic letters hamza (U+0621) to ghain (U+063A), tatweel (U+0640) to yeh (U+064A), and
    // the multiplication sign, which shares their range in the Arabic Windows code page.
    return (c >= 0x0621 && c <= 0x063A) || (c >= 0x0640 && c <= 0x064A) || c == 0x00D7;
}

char16_t normalised(char16_t c)
{
    switch (c) {
    case 0x0623: // alef with hamza above
    case 0x0622: // alef with madda
    case 0x0625: // alef with hamza below
        return 0x0627;
    case 0x0629: // teh marbuta
        return 0x0647;
    default:
        return c;
    }
}

bool isTrimmed(QChar c)
{
    return c.unicode() <= u' ';
}

} // namespace

QString AdjustKeyword(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(text.at(end - 1)))
        --end;

    QString result;
    result.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == 0x0640 || !isKeywordChar(c))
            continue;
        result.append(QChar(normalised(c)));
    }
    return result;
}
