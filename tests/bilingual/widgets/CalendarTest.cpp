/*
 * Tests the calendar dialog and SelectDate. The dialog shows a month as a grid of weeks by
 * weekdays, with Saturday in column 0, blank cells before day 1 and a frame on the current day. It
 * steps months by key or button, switches calendar type by converting the current date, and
 * mirrors its layout in Arabic. SelectDate runs the dialog modally and returns the chosen date in
 * the calendar it was asked for.
 */
#include "IntDates.h"
#include "TT11FormCalendar.h"
#include "WidgetTestSupport.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <ostream>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// One month to lay out: any date in it, the column expected for day 1, and the month's length.
struct GridCase
{
    const char* name;
    int date;
    int firstColumn; // Saturday is 0
    int days;
};

// Lets gtest name a case by its label instead of printing its raw bytes.
void PrintTo(const GridCase& c, std::ostream* out)
{
    *out << c.name;
}

class CalendarGrid : public ::testing::TestWithParam<GridCase>
{
};

// Counts the day cells visible within the dialog. isVisibleTo works even when the dialog was never
// shown, so days past the month's end must be hidden cells.
int visibleCells(const TT11FormCalendar& dialog)
{
    int count = 0;
    for (int week = 0; week < TT11FormCalendar::Weeks; ++week)
        for (int column = 0; column < TT11FormCalendar::WeekDays; ++column)
            count += dialog.cell(week, column)->isVisibleTo(&dialog) ? 1 : 0;
    return count;
}

// The day cell showing that day.
QLabel* cellOf(const TT11FormCalendar& dialog, int day)
{
    for (int week = 0; week < TT11FormCalendar::Weeks; ++week)
        for (int column = 0; column < TT11FormCalendar::WeekDays; ++column)
            if (dialog.dayAt(week, column) == day)
                return dialog.cell(week, column);
    return nullptr;
}

} // namespace

TEST_P(CalendarGrid, DayOneSitsInItsWeekdayAndTheMonthHasItsLength)
{
    const GridCase& c = GetParam();
    // The calendar type follows the date, so a Hijri date opens the dialog in Hijri.
    TT11FormCalendar dialog(nullptr, c.date, IsHijri(c.date));
    EXPECT_EQ(dialog.dayAt(0, c.firstColumn), 1);
    for (int column = 0; column < c.firstColumn; ++column)
        EXPECT_EQ(dialog.dayAt(0, column), 0);
    EXPECT_EQ(visibleCells(dialog), c.days);
    // Day n sits at grid index firstColumn + n - 1, seven to a row. For October 2010 that is 6 +
    // 30 = 36, so the last day is in row 5, column 1, the sixth week.
    const int last = c.firstColumn + c.days - 1;
    EXPECT_EQ(dialog.dayAt(last / 7, last % 7), c.days);
    EXPECT_EQ(cellOf(dialog, c.days)->text(), QString::number(c.days));
    // The frame marks the day of the date given, not day 1.
    EXPECT_EQ(dialog.framedDay(), GetDay(c.date));
}

INSTANTIATE_TEST_SUITE_P(
    Calendar, CalendarGrid,
    ::testing::Values(
        // 1 Muharram 1432 is Tuesday 7 December 2010; Safar 1432 begins on Thursday 6 January 2011.
        GridCase{"HijriMonthOf30Days", 14320110, 3, 30}, GridCase{"HijriMonthOf29Days", 14320201, 5, 29},
        GridCase{"GregorianStartingSaturday", 20110115, 0, 31},
        GridCase{"GregorianStartingTuesday", 20110314, 3, 31},
        GridCase{"GregorianStartingFridayNeedsSixWeeks", 20101031, 6, 31},
        GridCase{"February", 20110228, 3, 28}),
    [](const auto& info) { return info.param.name; });

namespace {

// One month step: the start date, the action done to the dialog, and the date expected after it.
struct StepCase
{
    const char* name;
    int from;
    std::function<void(TT11FormCalendar&)> step;
    int to;
};

void PrintTo(const StepCase& c, std::ostream* out)
{
    *out << c.name;
}

class CalendarSteps : public ::testing::TestWithParam<StepCase>
{
};

} // namespace

TEST_P(CalendarSteps, MonthStepsKeepTheDayWithinTheMonth)
{
    const StepCase& c = GetParam();
    TT11FormCalendar dialog(nullptr, c.from, IsHijri(c.from));
    c.step(dialog);
    EXPECT_EQ(dialog.currentDate(), c.to);
    // The frame moves with the date, including after the day is clipped.
    EXPECT_EQ(dialog.framedDay(), GetDay(c.to));
}

INSTANTIATE_TEST_SUITE_P(
    Calendar, CalendarSteps,
    ::testing::Values(StepCase{"PageDownClipsToFebruary", 20110131,
                               [](auto& d) { QTest::keyClick(&d, Qt::Key_PageDown); }, 20110228},
                      StepCase{"PageUpAcrossTheYear", 20110115,
                               [](auto& d) { QTest::keyClick(&d, Qt::Key_PageUp); }, 20101215},
                      StepCase{"NextButtonStepsAHijriMonth", 14320130,
                               [](auto& d) { d.nextButton()->click(); }, 14320229},
                      StepCase{"PreviousButtonStepsAHijriMonth", 14320215,
                               [](auto& d) { d.previousButton()->click(); }, 14320115}),
    [](const auto& info) { return info.param.name; });

TEST(Calendar, ChangingTheCalendarTypeConvertsTheCurrentDate)
{
    TT11FormCalendar dialog(nullptr, 20101207, false);
    EXPECT_TRUE(dialog.gregorianChoice()->isChecked());
    dialog.hijriChoice()->click();
    // 7 December 2010 is 1 Muharram 1432, so the grid becomes a 30-day month starting in column 3.
    EXPECT_EQ(dialog.currentDate(), 14320101);
    EXPECT_TRUE(dialog.dateBar()->text().contains(u"01-01-1432"_s));
    EXPECT_EQ(visibleCells(dialog), 30);
    EXPECT_EQ(dialog.dayAt(0, 3), 1);
    dialog.gregorianChoice()->click();
    // Switching back converts again and restores the starting date.
    EXPECT_EQ(dialog.currentDate(), 20101207);
    EXPECT_TRUE(dialog.dateBar()->text().contains(u"07-12-2010"_s));
}

TEST(Calendar, ClickSelectsAndDoubleClickConfirms)
{
    TT11FormCalendar dialog(nullptr, 20110314, false);
    // The dialog is shown so mouse events reach the cells and the closing can be observed.
    dialog.show();
    // A single click moves the current date and the frame but leaves the dialog open.
    QTest::mouseClick(cellOf(dialog, 21), Qt::LeftButton);
    EXPECT_EQ(dialog.currentDate(), 20110321);
    EXPECT_EQ(dialog.framedDay(), 21);
    EXPECT_TRUE(dialog.isVisible());
    // A double click picks the day and accepts, which closes the dialog.
    QTest::mouseDClick(cellOf(dialog, 9), Qt::LeftButton);
    EXPECT_EQ(dialog.currentDate(), 20110309);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(Calendar, TextsAndLayoutFollowTheLanguage)
{
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic);
        ScopedAppLanguage language(arabic);
        TT11FormCalendar dialog(nullptr, 20110314, false);
        // Activating the layout sets widget positions without showing the dialog.
        dialog.layout()->activate();
        EXPECT_EQ(dialog.windowTitle(), arabic ? u" التقويم"_s : u"Calendar"_s);
        EXPECT_EQ(dialog.dayCaption(0)->text(), arabic ? u"السبت"_s : u"Saturday"_s);
        EXPECT_EQ(dialog.dayCaption(6)->text(), arabic ? u"الجمعة"_s : u"Friday"_s);
        EXPECT_EQ(dialog.findChild<QGroupBox*>()->title(),
                  arabic ? u" نوع التقويم "_s : u" Calendar type "_s);
        EXPECT_EQ(dialog.gregorianChoice()->text(), arabic ? u"ميلادي"_s : u"Gregorian"_s);
        EXPECT_EQ(dialog.hijriChoice()->text(), arabic ? u"هجري"_s : u"Hijri"_s);
        EXPECT_EQ(dialog.nextButton()->toolTip(), arabic ? u"الشهر التالي [PgDn]"_s : u"Next month [PgDn]"_s);
        EXPECT_EQ(dialog.previousButton()->toolTip(),
                  arabic ? u"الشهر السابق [PgUp]"_s : u"Previous month [PgUp]"_s);
        // Saturday leads: the leftmost column in English, the rightmost in Arabic.
        EXPECT_EQ(dialog.dayCaption(0)->x() > dialog.dayCaption(6)->x(), arabic);
        // The month buttons swap sides in Arabic as well.
        EXPECT_EQ(dialog.previousButton()->x() > dialog.nextButton()->x(), arabic);
    }
}

namespace {

// One SelectDate run: the starting date, which calendar it is in, what the user does in the open
// dialog, and the expected return value and date.
struct SelectCase
{
    const char* name;
    int date;
    bool hijri;
    std::function<void(TT11FormCalendar&)> user; // what the user does before the dialog ends
    bool confirmed;
    int result;
};

void PrintTo(const SelectCase& c, std::ostream* out)
{
    *out << c.name;
}

class SelectDates : public ::testing::TestWithParam<SelectCase>
{
};

} // namespace

TEST_P(SelectDates, OkGivesTheDateInTheAskedCalendar)
{
    const SelectCase& c = GetParam();
    // Set only once the timer has found the dialog, showing that the user's steps really ran.
    bool reached = false;
    // Runs inside SelectDate's modal loop, as the user would.
    QTimer::singleShot(0, [&] {
        // When the timer fires, the calendar must be the active modal widget.
        auto* dialog = qobject_cast<TT11FormCalendar*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no calendar dialog";
            return;
        }
        reached = true;
        c.user(*dialog);
    });
    int date = c.date;
    // SelectDate returns true on OK and false on Cancel, and it changes date only when the choice
    // is confirmed.
    EXPECT_EQ(SelectDate(date, c.hijri), c.confirmed);
    EXPECT_TRUE(reached);
    EXPECT_EQ(date, c.result);
}

INSTANTIATE_TEST_SUITE_P(Calendar, SelectDates,
                         ::testing::Values(SelectCase{"GregorianKept", 20110314, false,
                                                      [](auto& d) { d.okButton()->click(); }, true, 20110314},
                                           SelectCase{"PickedInHijriGivenInGregorian", 20101207, false,
                                                      [](auto& d) {
                                                          // Switching to Hijri turns 7 December 2010 into 1
                                                          // Muharram 1432. Picking day 2 gives 2 Muharram,
                                                          // which is returned as the Gregorian 8 December
                                                          // 2010.
                                                          d.hijriChoice()->click();
                                                          QTest::mouseClick(cellOf(d, 2), Qt::LeftButton);
                                                          d.okButton()->click();
                                                      },
                                                      true, 20101208},
                                           SelectCase{"PickedInGregorianGivenInHijri", 14320101, true,
                                                      [](auto& d) {
                                                          // 1 Muharram 1432 shows as 7 December 2010, and
                                                          // PageDown moves it to 7 January 2011. Safar began
                                                          // on 6 January, so that is returned as 2 Safar 1432.
                                                          d.gregorianChoice()->click();
                                                          QTest::keyClick(&d, Qt::Key_PageDown);
                                                          d.okButton()->click();
                                                      },
                                                      true, 14320202},
                                           SelectCase{"CancelLeavesTheDate", 20110314, false,
                                                      [](auto& d) {
                                                          // Cancel discards the month step, so the date keeps
                                                          // its starting value.
                                                          QTest::keyClick(&d, Qt::Key_PageDown);
                                                          d.cancelButton()->click();
                                                      },
                                                      false, 20110314}),
                         [](const auto& info) { return info.param.name; });
