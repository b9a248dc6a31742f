/*
 * Computes the archive's comparison form: canonical decomposition, then removal of the marks in
 * kFoldRemovedRanges, then ASCII lower-casing.
 */
#include "TextFold.h"

namespace {

bool removed(char16_t c)
{
    for (const auto& range : kFoldRemovedRanges) {
        if (c >= range[0] && c <= range[1])
            return true;
    }
    return false;
}

} // namespace

QString FoldText(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString result;
    result.reserve(decomposed.size());
    for (const QChar ch : decomposed) {
        char16_t c = ch.unicode();
        if (removed(c))
            continue;
        // Only ASCII A to Z are lowered; other cased letters keep their case.
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        result.append(QChar(c));
    }
    return result;
}
