#include "ValidDate.h"

#include "IntDates.h"

bool IsValidIntDate(int date)
{
    if (!IsHijri(date))
        return IntToDate(date).isValid();
    int year = 0, month = 0, day = 0;
    DateDecode(date, year, month, day);
    // ConvertDate hands back a date it cannot convert unchanged.
    return month >= 1 && month <= 12 && day >= 1 && ConvertDate(date) != date &&
           day <= GetDaysInMonth(DateEncode(year, month, 1));
}
