/*
 * Formats column values through display masks and orders two values for sorting. Both functions
 * treat an invalid value, a null value and empty text as empty. CompareValues first tries a
 * numeric comparison and falls back to text compared without regard to case.
 */
#include "DisplayMask.h"

using namespace Qt::Literals::StringLiterals;

namespace {

bool isEmptyValue(const QVariant& v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

bool isNumeric(const QVariant& v)
{
    // Bool counts as numeric, so true and false compare as 1 and 0.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

} // namespace

QString ApplyDisplayMask(const QVariant& value, const QString& mask)
{
    if (isEmptyValue(value))
        return {};
    if (mask == BooleanMask()) {
        const bool on = value.typeId() == QMetaType::Bool ? value.toBool() : value.toLongLong() != 0;
        return on ? u"√"_s : u"X"_s;
    }
    const QString text = value.toString();
    const qsizetype slots = mask.count(u'#');
    if (slots == 0)
        return text;
    bool ok = false;
    const qlonglong number = text.trimmed().toLongLong(&ok);
    // Negative numbers and texts such as "12a" fail here and come back unchanged.
    if (!ok || number < 0)
        return text;
    const QString digits = QString::number(number).rightJustified(slots, u'0');
    // 12345 through "##:##" gives five digits for four slots, so the plain text is shown.
    if (digits.size() > slots)
        return text;
    QString shown;
    shown.reserve(mask.size());
    qsizetype next = 0;
    for (const QChar c : mask)
        shown.append(c == u'#' ? digits[next++] : c);
    return shown;
}

int CompareValues(const QVariant& a, const QVariant& b)
{
    const bool emptyA = isEmptyValue(a);
    const bool emptyB = isEmptyValue(b);
    if (emptyA || emptyB)
        return int(emptyB) - int(emptyA);
    bool okA = isNumeric(a);
    bool okB = isNumeric(b);
    double x = 0;
    double y = 0;
    if (okA && okB) {
        x = a.toDouble();
        y = b.toDouble();
    } else {
        // Both sides must parse; "10" and "9" then compare as 10 > 9, not in text order.
        x = a.toString().trimmed().toDouble(&okA);
        y = b.toString().trimmed().toDouble(&okB);
    }
    if (okA && okB)
        return x < y ? -1 : (y < x ? 1 : 0);
    return a.toString().compare(b.toString(), Qt::CaseInsensitive);
}
