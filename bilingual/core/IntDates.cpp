/*
 * Dates are kept as yyyymmdd integers, and a year from 1300 to 1499 marks a Hijri date, any other
 * year a Gregorian one. ConvertDate maps between the calendars through a shared day count.
 * gregorianToHijri and hijriToGregorian each estimate the year and month too high, step down until
 * the start falls before the day, and take the remainder as the day. GetDaysInMonth and MonthsInc
 * build Hijri months on these conversions and use QDate for Gregorian ones.
 */
#include "IntDates.h"

#include "BiLang.h"
#include "Helpers.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Ymd
{
    qint64 y = 0;
    qint64 m = 0;
    qint64 d = 0;
};

// The calendar arithmetic works on day numbers; every "trunc(real expression)" of the classic
// formulas is written as an exact integer division so that no floating-point rounding can move a
// boundary (C++ integer division truncates toward zero, as trunc does).

// trunc(365.25 * y - 365)
qint64 yearDays(qint64 y)
{
    // For y = 2024 this is (73926600 − 36500) / 100 = 738901, exactly trunc(365.25 · 2024 − 365).
    return (36525 * y - 36500) / 100;
}
// trunc(30.6 * m - 32.4)
qint64 monthDaysGregorian(qint64 m)
{
    return (306 * m - 324) / 10;
}
// trunc(((h - 1) * 10631 + 14) / 30)
qint64 hijriYearStart(qint64 h)
{
    return ((h - 1) * 10631 + 14) / 30;
}
// trunc((m - 1) * 29.5 + 0.5)
qint64 hijriMonthStart(qint64 m)
{
    // For m = 3 this is (118 + 1) / 2 = 59, as trunc(59.5) is.
    return ((m - 1) * 59 + 1) / 2;
}

Ymd gregorianToHijri(Ymd g)
{
    // January and February count as months 13 and 14 of the year before, so a leap day ends the
    // counting year and the month formula needs no leap-year case.
    if (g.m < 3) {
        g.m += 12;
        g.y -= 1;
    }
    const qint64 n =
        2 - g.y / 100 + g.y / 400 - g.y / 4000 + yearDays(g.y) + g.d + monthDaysGregorian(g.m) - 227015;
    // The estimate starts above the true year (about 354.36 days a year) and steps down to the
    // last Hijri year that starts before day n, so r is at least 1.
    qint64 h = n * 100 / 35436 + 3;
    qint64 s = 0;
    do {
        --h;
        s = hijriYearStart(h);
    } while (s >= n);
    const qint64 r = n - s;
    qint64 mh = r / 29 + 3;
    qint64 t = 0;
    do {
        --mh;
        t = hijriMonthStart(mh);
    } while (t >= r);
    qint64 dh = r - t;
    // A remainder past month 12's start (354) gives month 13: r = 355 gives t = 354 and dh = 1,
    // which becomes month 12, day 30.
    if (mh > 12) {
        mh -= 1;
        dh += 29;
    }
    return {h, mh, dh};
}

Ymd hijriToGregorian(const Ymd& hj)
{
    const qint64 n = hijriYearStart(hj.y) + hj.d + hijriMonthStart(hj.m) + 227015;
    qint64 g = n * 100 / 36525 + 3;
    qint64 r = 0;
    do {
        --g;
        // Months count from March, whose first day has r = 60 (monthDaysGregorian(3) = 59), so the
        // loop stops at the last year whose March starts on or before day n.
        r = n - (yearDays(g) + 2 - g / 100 + g / 400 - g / 4000);
    } while (r < 60);
    qint64 mg = r * 10 / 306 + 3;
    qint64 t = 0;
    do {
        --mg;
        t = monthDaysGregorian(mg);
    } while (t >= r);
    const qint64 dg = r - t;
    if (mg > 12) {
        mg -= 12;
        g += 1;
    }
    return {g, mg, dg};
}

Ymd split(int date)
{
    return {date / 10000, (date / 100) % 100, date % 100};
}

int join(const Ymd& v)
{
    return DateEncode(static_cast<int>(v.y), static_cast<int>(v.m), static_cast<int>(v.d));
}

bool isValidHijri(const Ymd& v)
{
    return v.y >= 1300 && v.y < 1500 && v.m >= 1 && v.m <= 12 && v.d >= 1 && v.d <= 30;
}

} // namespace

int DateEncode(int year, int month, int day)
{
    return year * 10000 + month * 100 + day;
}

void DateDecode(int date, int& year, int& month, int& day)
{
    year = date / 10000;
    month = (date / 100) % 100;
    day = date % 100;
}

int GetMonth(int date)
{
    return (date / 100) % 100;
}

int GetDay(int date)
{
    return date % 100;
}

void SetDay(int& date, int day)
{
    date = date / 100 * 100 + day;
}

int DateToInt(const QDate& date)
{
    // Year 0 and earlier have no encoding here, and 0 stands for no date.
    if (!date.isValid() || date.year() < 1)
        return 0;
    return DateEncode(date.year(), date.month(), date.day());
}

QDate IntToDate(int date)
{
    const Ymd v = split(date);
    if (date <= 0 || !QDate::isValid(static_cast<int>(v.y), static_cast<int>(v.m), static_cast<int>(v.d)))
        return {};
    return QDate(static_cast<int>(v.y), static_cast<int>(v.m), static_cast<int>(v.d));
}

QString DateToString(int date)
{
    int y = 0, m = 0, d = 0;
    DateDecode(date, y, m, d);
    return Int2Str(2, d) + u'-' + Int2Str(2, m) + u'-' + Int2Str(4, y);
}

int AsDate(const QString& text)
{
    static const QString delimiters = u"-./:\\"_s;
    QString rest = text;
    // Parts are read as day, month and year, separated by any of - . / : \. For example,
    // "15/3/1445" gives 14450315, and a missing or non-numeric part becomes 0.
    const int day = GetInteger(rest, delimiters);
    const int month = GetInteger(rest, delimiters);
    const int year = GetInteger(rest, delimiters);
    return DateEncode(year, month, day);
}

bool IsHijri(int date)
{
    const int year = date / 10000;
    return year >= 1300 && year < 1500;
}

int ConvertDate(int date)
{
    const Ymd v = split(date);
    // A conversion is kept only when it lands on a valid date of the other calendar, so a
    // Gregorian date whose Hijri year falls outside 1300–1499 comes back unchanged.
    if (IsHijri(date)) {
        if (!isValidHijri(v))
            return date;
        const Ymd g = hijriToGregorian(v);
        return IntToDate(join(g)).isValid() ? join(g) : date;
    }
    if (!IntToDate(date).isValid())
        return date;
    const Ymd h = gregorianToHijri(v);
    return isValidHijri(h) ? join(h) : date;
}

int GetDaysInMonth(int date)
{
    const Ymd v = split(date);
    if (!IsHijri(date)) {
        const QDate first(static_cast<int>(v.y), static_cast<int>(v.m), 1);
        return first.isValid() ? first.daysInMonth() : 0;
    }
    if (!isValidHijri({v.y, v.m, 1}))
        return 0;
    const QDate first = IntToDate(join(hijriToGregorian({v.y, v.m, 1})));
    if (!first.isValid())
        return 0;
    // The month's length is found by walking Gregorian days from its first day until the converted
    // date leaves the month, stopping at 30.
    int days = 0;
    while (days < 30) {
        const Ymd h = gregorianToHijri(split(DateToInt(first.addDays(days))));
        if (h.y != v.y || h.m != v.m)
            break;
        ++days;
    }
    return days;
}

int MonthsInc(int date, int n)
{
    if (IsHijri(date)) {
        // Hijri months step in the Hijri calendar itself, keeping the day and clipping it to the
        // target month's length, so repeated steps never skip or repeat a month.
        const Ymd v = split(date);
        if (!isValidHijri(v))
            return date;
        // Stepping counts whole months: 1445-12-30 plus one gives 1445·12 + 11 + 1 = 17352, that
        // is 1446-01, with the day clipped to that month's length.
        const qint64 months = v.y * 12 + (v.m - 1) + n;
        const Ymd first{months / 12, months % 12 + 1, 1};
        if (!isValidHijri(first))
            return date;
        const int length = GetDaysInMonth(join(first));
        return join({first.y, first.m, std::min<qint64>(v.d, length)});
    }
    const QDate d = IntToDate(date);
    if (!d.isValid())
        return date;
    return DateToInt(d.addMonths(n));
}

int TimeEncode(int hours, int minutes)
{
    return hours * 100 + minutes;
}

QTime IntToTime(int time)
{
    // 1430 gives 14:30, while 1260 or a negative value gives a null time.
    if (time < 0 || !QTime::isValid(time / 100, time % 100, 0))
        return {};
    return QTime(time / 100, time % 100);
}

QString TimeOfDayText(const QTime& time)
{
    if (!time.isValid())
        return {};
    // Hours 0 and 12 both show as 12, so 00:05 reads "12:05 AM".
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    const bool morning = time.hour() < 12;
    const QString designator = IsRightToLeft() ? (morning ? u"ص"_s : u"م"_s) : (morning ? u"AM"_s : u"PM"_s);
    return QString::number(hour12) + u':' + QString::number(time.minute()).rightJustified(2, u'0') + u' ' +
           designator;
}
