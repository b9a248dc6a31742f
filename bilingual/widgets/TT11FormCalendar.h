#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;

// The calendar dialog: one month as a grid of six weeks by seven days from Saturday to Friday, in
// the Gregorian or the Hijri calendar, with month stepping (buttons, PgUp and PgDn), a choice of
// calendar that converts the current date, and the current date framed in red. Dates are integer
// dates (IntDates.h).
class TT11FormCalendar final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Weeks = 6;
    static constexpr int WeekDays = 7;

    // A date of 0 (or one that is no valid date) starts at today, in the Hijri calendar when hijri
    // is asked.
    TT11FormCalendar(QWidget* owner, int date, bool hijri);

    int currentDate() const { return m_current; }
    void setCurrentDate(int date);
    bool hijriAsked() const { return m_hijriAsked; }
    // The current date in the calendar that was asked for, converted when needed.
    int resultDate() const;

    void nextMonth();
    void previousMonth();
    // Shows the month in the Hijri (true) or Gregorian calendar, converting the current date.
    void setCalendarType(bool hijri);

    // The day number shown in a cell of the grid, 0 for a hidden cell. Columns count in reading
    // order: column 0 is Saturday.
    int dayAt(int week, int column) const;
    QLabel* cell(int week, int column) const;
    // The day of the cell drawn with the red frame, 0 when none is.
    int framedDay() const;
    QLabel* dayCaption(int column) const { return m_captions.at(column); }
    QLabel* monthCaption() const { return m_monthCaption; }
    QLabel* dateBar() const { return m_dateBar; }
    QRadioButton* gregorianChoice() const { return m_gregorian; }
    QRadioButton* hijriChoice() const { return m_hijri; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drawMonth();
    void selectCell(int index);

    bool m_hijriAsked;
    int m_current = 0;
    std::array<QLabel*, WeekDays> m_captions{};
    std::array<QLabel*, Weeks * WeekDays> m_cells{};
    std::array<int, Weeks * WeekDays> m_days{};
    QLabel* m_monthCaption;
    QLabel* m_dateBar;
    QRadioButton* m_gregorian;
    QRadioButton* m_hijri;
    QToolButton* m_previous;
    QToolButton* m_next;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// Lets the user pick a date. Returns true when confirmed, with date holding the chosen date in the
// Hijri calendar when hijri is set, else in the Gregorian; on cancel date is left as it was.
bool SelectDate(int& date, bool hijri);
