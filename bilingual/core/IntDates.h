#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// Integer dates: year * 10000 + month * 100 + day (14 March 2011 is 20110314). A year from 1300 up
// to, not including, 1500 marks a Hijri date; any other year a Gregorian one. A time of day is
// hours * 100 + minutes.

int DateEncode(int year, int month, int day);
void DateDecode(int date, int& year, int& month, int& day);
int GetMonth(int date);
int GetDay(int date);
void SetDay(int& date, int day);

// 0 for an invalid date.
int DateToInt(const QDate& date);
// A null QDate when the integer is no valid Gregorian date.
QDate IntToDate(int date);

// "dd-mm-yyyy".
QString DateToString(int date);
// Reads day, month and year separated by any of "-", ".", "/", ":" and "\"; a part that is no
// number counts as 0.
int AsDate(const QString& text);

bool IsHijri(int date);
// Hijri to Gregorian, anything else to Hijri; the input unchanged when it is no valid date or the
// conversion fails.
int ConvertDate(int date);
int GetDaysInMonth(int date);
// Moves a date by n calendar months, keeping the day and clipping it to the target month; a Hijri
// date moves through its Gregorian equivalent.
int MonthsInc(int date, int n);

int TimeEncode(int hours, int minutes);
// A null QTime when the integer is no valid time of day.
QTime IntToTime(int time);

// A time of day as the client shows it: the 12-hour form "h:mm" followed by the designator, "ص"
// before noon and "م" after it in an Arabic run, "AM" and "PM" in an English one. Empty for an
// invalid time.
QString TimeOfDayText(const QTime& time);
