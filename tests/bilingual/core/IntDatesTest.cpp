/*
 * Tests integer dates in yyyymmdd form in both calendars: conversion between Gregorian and Hijri,
 * month lengths, month steps, parsing and parts, and twelve-hour time text. IsHijri tells the
 * calendars apart by year, and ConvertDate converts whichever way the input calls for, so most
 * checks convert and then compare.
 */
#include "IntDates.h"
#include "TestLanguage.h"

#include <gtest/gtest.h>

#include <set>

using namespace Qt::Literals::StringLiterals;

TEST(IntDates, KnownHijriDateConvertsBothWays)
{
    EXPECT_EQ(ConvertDate(14320101), 20101207);
    EXPECT_EQ(ConvertDate(20101207), 14320101);
}

TEST(IntDates, HijriYearRange)
{
    // Hijri years run from 1300 through 1499, while a Gregorian year such as 2024 falls outside
    // that range.
    EXPECT_TRUE(IsHijri(13000101));
    EXPECT_TRUE(IsHijri(14991230));
    EXPECT_FALSE(IsHijri(15000101));
    EXPECT_FALSE(IsHijri(12991230));
    EXPECT_FALSE(IsHijri(20240305));
}

TEST(IntDates, GregorianDaysSurviveTheRoundTrip)
{
    // Every day over 111 years must convert to a Hijri date and back unchanged.
    for (QDate d(1950, 1, 1); d <= QDate(2060, 12, 31); d = d.addDays(1)) {
        const int g = DateToInt(d);
        const int h = ConvertDate(g);
        ASSERT_TRUE(IsHijri(h)) << g;
        ASSERT_EQ(ConvertDate(h), g) << g << " -> " << h;
    }
}

TEST(IntDates, HijriMonthLengthsMatchTheDistanceBetweenMonthStarts)
{
    std::set<int> lengths;
    for (int year = 1370; year < 1480; ++year) {
        for (int month = 1; month <= 12; ++month) {
            // Each Hijri month's length is checked against the Gregorian days between its first
            // day and the next month's first day. Asking with day 17 shows the answer does not
            // depend on the day given.
            const int first = DateEncode(year, month, 1);
            const int next = month == 12 ? DateEncode(year + 1, 1, 1) : DateEncode(year, month + 1, 1);
            const qint64 distance = IntToDate(ConvertDate(first)).daysTo(IntToDate(ConvertDate(next)));
            const int days = GetDaysInMonth(DateEncode(year, month, 17));
            ASSERT_EQ(days, distance) << year << "/" << month;
            lengths.insert(days);
        }
    }
    EXPECT_EQ(lengths, (std::set<int>{29, 30}));
    // Muharram 1432 has 30 days in this arithmetic; Safar 1432 has 29.
    EXPECT_EQ(GetDaysInMonth(14320101), 30);
    EXPECT_EQ(GetDaysInMonth(14320201), 29);
    EXPECT_EQ(GetDaysInMonth(20240201), 29);
    EXPECT_EQ(GetDaysInMonth(20230201), 28);
}

TEST(IntDates, InvalidDatesConvertToThemselves)
{
    // Zero, month 13, 30 February, a 31st in a Hijri month and a negative number all come back
    // unchanged.
    for (const int date : {0, 20241301, 20240230, 14321301, 14320131, -5})
        EXPECT_EQ(ConvertDate(date), date) << date;
}

TEST(IntDates, MonthStepsKeepTheDayAndClipIt)
{
    // 31 January plus one month clips to 29 February in the leap year 2024.
    EXPECT_EQ(MonthsInc(20240131, 1), 20240229);
    EXPECT_EQ(MonthsInc(20240315, -3), 20231215);
    // A Hijri date steps Hijri months: twelve steps reach the same month a year on, and the 30th
    // of a 30-day month clips to the 29th of a 29-day one.
    int date = 14320110;
    for (int i = 0; i < 12; ++i) {
        const int next = MonthsInc(date, 1);
        // The month wraps from 12 to 1, so twelve steps from Muharram 1432 land on Muharram 1433.
        EXPECT_EQ(GetMonth(next), GetMonth(date) % 12 + 1);
        date = next;
    }
    EXPECT_EQ(date, 14330110);
    EXPECT_EQ(MonthsInc(14320130, 1), 14320229);
    EXPECT_EQ(MonthsInc(14320110, -1), 14311210);
}

TEST(IntDates, TextAndPartsOfIntegerDates)
{
    EXPECT_EQ(DateToString(20110314), u"14-03-2011"_s);
    EXPECT_EQ(AsDate(u"14-03-2011"_s), 20110314);
    // Dash, slash, backslash and dot all separate the parts, given day first. A part that is not a
    // number reads as 0.
    EXPECT_EQ(AsDate(u"5/3\\2024"_s), 20240305);
    EXPECT_EQ(AsDate(u"x.3.2024"_s), 20240300);
    int y = 0, m = 0, d = 0;
    DateDecode(20110314, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20110314);
    EXPECT_EQ(GetMonth(20110314), 3);
    EXPECT_EQ(GetDay(20110314), 14);
    int date = 20110314;
    SetDay(date, 1);
    EXPECT_EQ(date, 20110301);
    EXPECT_EQ(DateToInt(QDate(2011, 3, 14)), 20110314);
    EXPECT_EQ(DateToInt(QDate()), 0);
    EXPECT_EQ(IntToDate(20110314), QDate(2011, 3, 14));
    EXPECT_FALSE(IntToDate(20110230).isValid());
    // Times pack as hhmm, so 2460 means minute 60 and is invalid.
    EXPECT_EQ(TimeEncode(9, 5), 905);
    EXPECT_EQ(IntToTime(2359), QTime(23, 59));
    EXPECT_FALSE(IntToTime(2460).isValid());
}

// Midnight and noon are 12, the designator follows the language in force.
TEST(IntDates, TimesOfDayAreTwelveHourWithTheLanguagesDesignators)
{
    const struct
    {
        QTime time;
        bool arabic;
        QString shown;
    } cases[] = {
        {QTime(0, 5), true, u"12:05 ص"_s},   {QTime(9, 30), true, u"9:30 ص"_s},
        {QTime(12, 0), true, u"12:00 م"_s},  {QTime(23, 59), true, u"11:59 م"_s},
        {QTime(9, 30), false, u"9:30 AM"_s}, {QTime(13, 7), false, u"1:07 PM"_s},
    };
    for (const auto& c : cases) {
        // ScopedLanguage switches the language in force for this case only.
        ScopedLanguage language(c.arabic);
        EXPECT_EQ(TimeOfDayText(c.time), c.shown) << c.time.toString().toStdString();
    }
    // An invalid time gives empty text.
    EXPECT_EQ(TimeOfDayText(QTime()), QString());
}
