/*
 * FileSizeToString picks megabytes or kilobytes by comparing against 1,048,576 and 1024, rounds to
 * a whole number and groups its digits. StringToFileSize reads the unit from the suffix and
 * returns kilobytes.
 */
#include "FileSize.h"

#include <QLocale>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Whole number with the locale's group separator and Latin digits, as the lists show sizes in
// both languages.
QString grouped(double value)
{
    const QString digits = QString::number(static_cast<qint64>(value));
    const QString separator = QLocale().groupSeparator();
    QString result;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Separators go before every third digit counted from the right: "1234567" (n = 7) gets
        // one before i = 1 and one before i = 4, giving "1,234,567".
        if (i > 0 && (n - i) % 3 == 0)
            result += separator;
        result += digits.at(i);
    }
    return result;
}

} // namespace

QString FileSizeToString(double bytes)
{
    constexpr double kilo = 1024.0;
    constexpr double mega = 1048576.0;
    // The comparison is strict, so exactly 1,048,576 bytes takes the kilobyte branch and shows
    // "1,024 KB".
    if (bytes > mega)
        return grouped(std::nearbyint(bytes / mega)) + u" MB"_s;
    if (bytes > kilo)
        return grouped(std::nearbyint(bytes / kilo)) + u" KB"_s;
    return bytes != 0 ? u"1 KB"_s : u"0 KB"_s;
}

double StringToFileSize(const QString& text)
{
    double factor = 0;
    if (text.endsWith(u"KB"_s))
        factor = 1;
    else if (text.endsWith(u"MB"_s))
        factor = 1024;
    else
        return 0;
    QLocale locale;
    // Because of this option, grouped text such as "1,024 KB" fails to parse and yields 0.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    // The two unit letters are cut off and the space before them trimmed away.
    const double value = locale.toDouble(text.left(text.size() - 2).trimmed(), &ok);
    return ok ? value * factor : 0;
}
