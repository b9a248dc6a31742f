/*
 * Checks how GetDocFileName builds a document's file name from setup options. With formatting
 * enabled it joins prefix, original name, date, time, user id and postfix with NameSeparator.
 * GetDateString and GetTimeString render a moment through underscore-separated format tokens, and
 * date parts are joined with DateSeparator.
 */
#include "SetupDataRec.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every field is below ten, so the output shows the zero padding, e.g. 4 ms as 04.
const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 7, 3, 4));

// Baseline for each case: formatting on, '_' between name parts and '-' inside the date.
TSetupDataRec formatOn()
{
    TSetupDataRec s;
    s.Enable_File_Name_Format = true;
    s.NameSeparator = u"_"_s;
    s.DateFormat = u"yyyy_mm_dd"_s;
    s.DateSeparator = u"-"_s;
    s.TimeFormat = u"hh_mm_ss_ms"_s;
    return s;
}

} // namespace

TEST(DocFileName, FormatPieces)
{
    struct Case
    {
        const char* name;
        std::function<void(TSetupDataRec&)> set;
        QString expected;
    };
    const Case cases[] = {
        {"Disabled", [](TSetupDataRec& s) { s.Enable_File_Name_Format = false; }, u"scan"_s},
        {"PrefixNameDate",
         [](TSetupDataRec& s) {
             s.NamePrefix = u"INV"_s;
             s.Orignal_File_Name = true;
             s.Add_Date = true;
         },
         u"INV_scan_2024-03-05"_s},
        {"NameOnly", [](TSetupDataRec& s) { s.Orignal_File_Name = true; }, u"scan"_s},
        {"BlankPrefixIsSkipped",
         [](TSetupDataRec& s) {
             // A whitespace-only prefix adds neither text nor separator.
             s.NamePrefix = u"  "_s;
             s.Orignal_File_Name = true;
         },
         u"scan"_s},
        {"SeparatorEvenWhenEmpty", [](TSetupDataRec& s) { s.Add_Date = true; }, u"_2024-03-05"_s},
        {"AllParts",
         [](TSetupDataRec& s) {
             s.NamePrefix = u"P"_s;
             s.Orignal_File_Name = true;
             s.Add_Date = true;
             s.Add_Time = true;
             s.User_id = true;
             s.NamePostfix = u"X"_s;
         },
         u"P_scan_2024-03-05_09_07_03_04_12_X"_s},
        {"DefaultFormatsGiveEmptyDateAndHourOnly",
         [](TSetupDataRec& s) {
             // Formats without '_' tokens give an empty date that still takes its separator, and
             // only the hour of the time, which is how the result becomes scan__09.
             s.DateFormat = u"dd/mm/yyyy"_s;
             s.TimeFormat = u"hh:mm:ss"_s;
             s.Orignal_File_Name = true;
             s.Add_Date = true;
             s.Add_Time = true;
         },
         u"scan__09"_s},
    };
    for (const Case& c : cases) {
        TSetupDataRec s = formatOn();
        c.set(s);
        // The third argument, 12, is the user id part.
        EXPECT_EQ(GetDocFileName(s, u"scan"_s, u"12"_s, kNow), c.expected) << c.name;
    }
}

TEST(DocFileName, DateAndTimeParts)
{
    TSetupDataRec s = formatOn();
    // Parts follow the format's order and the unknown xx is dropped. DateSeparator joins the
    // parts, giving 05/03/2024.
    s.DateFormat = u"dd_mm_yyyy_xx"_s;
    s.DateSeparator = u"/"_s;
    EXPECT_EQ(GetDateString(s, kNow), u"05/03/2024"_s);
    for (const auto& [format, expected] :
         {std::pair{u"hh_mm_ss_ms"_s, u"09_07_03_04"_s}, std::pair{u"hh_mm_ss"_s, u"09_07_03"_s},
          std::pair{u"hh_mm"_s, u"09_07"_s}}) {
        s.TimeFormat = format;
        EXPECT_EQ(GetTimeString(s, kNow), expected);
    }
    // Single-letter tokens give the same fields: 23:00:00.250 comes out as 23_00_00_250.
    s.TimeFormat = u"h_m_s_z"_s;
    EXPECT_EQ(GetTimeString(s, QDateTime(QDate(2024, 3, 5), QTime(23, 0, 0, 250))), u"23_00_00_250"_s);
}
