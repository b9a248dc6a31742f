/*
 * Packs a QTime into decimal fields of one integer, unpacks it again and formats it.
 */
#include "LogTime.h"

#include "IntDates.h"

using namespace Qt::Literals::StringLiterals;

qint32 EncodeLogTime(const QTime& time)
{
    // An invalid time encodes as 0, which decodes to midnight.
    if (!time.isValid())
        return 0;
    // For example, 13:45:07.250 gives 130,000,000 + 4,500,000 + 7,000 + 250 = 134,507,250. The
    // largest value, 235,959,999, fits in a qint32.
    return time.hour() * 10'000'000 + time.minute() * 100'000 + time.second() * 1'000 + time.msec();
}

QTime DecodeLogTime(qint32 value)
{
    if (value < 0)
        return {};
    const int hour = value / 10'000'000;
    const int minute = value / 100'000 % 100;
    const int second = value / 1'000 % 100;
    const int msec = value % 1'000;
    // Fields out of range, such as a minute of 60 or more, give a null QTime.
    if (!QTime::isValid(hour, minute, second, msec))
        return {};
    return QTime(hour, minute, second, msec);
}

QString LogTimeToString(qint32 value)
{
    const QTime time = DecodeLogTime(value);
    return time.isValid() ? time.toString(u"hh:mm:ss.zzz"_s) : QString();
}

qint32 EncodeLogDate(const QDate& date)
{
    return DateToInt(date);
}
