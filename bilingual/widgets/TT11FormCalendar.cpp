/*
 * The modal date picker lays out a month as a grid of day cells that starts on Saturday. It can
 * switch between Gregorian and Hijri, move by month, and pick a day by click or double-click. All
 * state is m_current, an integer date in the calendar shown. Each change goes through
 * setCurrentDate, which redraws the month, and drawMonth also keeps m_days in step with the cells,
 * with 0 for empty places. On Ok, resultDate converts back into the calendar the caller asked for,
 * and SelectDate wraps the whole exchange.
 */
#include "TT11FormCalendar.h"

#include "BiLang.h"
#include "IntDates.h"
#include "ValidDate.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// One day of the grid; the current day wears a red frame.
class DayCell final : public QLabel
{
public:
    explicit DayCell(QWidget* parent) : QLabel(parent)
    {
        setAlignment(Qt::AlignCenter);
        setMinimumSize(44, 30);
        setFrameShape(QFrame::StyledPanel);
        // A hidden day keeps its place, so that the grid does not shift from month to month.
        QSizePolicy policy = sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        setSizePolicy(policy);
    }

    bool isCurrent() const { return m_current; }
    // update schedules a repaint, so the red frame appears or vanishes without redrawing the whole
    // grid.
    void setCurrent(bool current)
    {
        m_current = current;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QLabel::paintEvent(event);
        if (!m_current)
            return;
        QPainter painter(this);
        painter.setPen(QPen(Qt::red, 2));
        // Each edge is inset by one pixel, so the two-pixel pen is drawn fully inside the label.
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }

private:
    bool m_current = false;
};

// The tables start on Saturday, so index 0 names grid column 0.
const QString ArabicDayNames[] = {u"السبت"_s,    u"الأحد"_s,  u"الاثنين"_s, u"الثلاثاء"_s,
                                  u"الأربعاء"_s, u"الخميس"_s, u"الجمعة"_s};
const QString EnglishDayNames[] = {u"Saturday"_s,  u"Sunday"_s,   u"Monday"_s, u"Tuesday"_s,
                                   u"Wednesday"_s, u"Thursday"_s, u"Friday"_s};
const QString ArabicGregorianMonths[] = {u"يناير"_s,  u"فبراير"_s, u"مارس"_s,   u"أبريل"_s,
                                         u"مايو"_s,   u"يونيو"_s,  u"يوليو"_s,  u"أغسطس"_s,
                                         u"سبتمبر"_s, u"أكتوبر"_s, u"نوفمبر"_s, u"ديسمبر"_s};
const QString EnglishGregorianMonths[] = {u"January"_s,   u"February"_s, u"March"_s,    u"April"_s,
                                          u"May"_s,       u"June"_s,     u"July"_s,     u"August"_s,
                                          u"September"_s, u"October"_s,  u"November"_s, u"December"_s};
// The month tables are indexed by month - 1 in drawMonth.
const QString ArabicHijriMonths[] = {u"محرم"_s,         u"صفر"_s,          u"ربيع الأول"_s, u"ربيع الآخر"_s,
                                     u"جمادى الأولى"_s, u"جمادى الآخرة"_s, u"رجب"_s,        u"شعبان"_s,
                                     u"رمضان"_s,        u"شوال"_s,         u"ذو القعدة"_s,  u"ذو الحجة"_s};
const QString EnglishHijriMonths[] = {u"Muharram"_s,       u"Safar"_s,         u"Rabi' al-Awwal"_s,
                                      u"Rabi' al-Akhir"_s, u"Jumada al-Ula"_s, u"Jumada al-Akhirah"_s,
                                      u"Rajab"_s,          u"Sha'ban"_s,       u"Ramadan"_s,
                                      u"Shawwal"_s,        u"Dhu al-Qa'dah"_s, u"Dhu al-Hijjah"_s};

// Numbers in right-to-left text keep their own order inside directional isolates.
QString isolated(const QString& text)
{
    // The number is wrapped in a left-to-right isolate (U+2066) and its closing pop (U+2069).
    return QChar(0x2066) + text + QChar(0x2069);
}

int today(bool hijri)
{
    const int date = DateToInt(QDate::currentDate());
    // Today is always read in Gregorian and converted when a Hijri date is wanted.
    return hijri ? ConvertDate(date) : date;
}

QLabel* makeLabel(QWidget* parent, Qt::Alignment alignment)
{
    auto* label = new QLabel(parent);
    label->setAlignment(alignment);
    return label;
}

} // namespace

TT11FormCalendar::TT11FormCalendar(QWidget* owner, int date, bool hijri)
    : QDialog(owner), m_hijriAsked(hijri), m_monthCaption(makeLabel(this, Qt::AlignCenter)),
      m_dateBar(makeLabel(this, Qt::AlignLeading | Qt::AlignVCenter)),
      m_gregorian(new QRadioButton(BiStr(u"ميلادي"_s, u"Gregorian"_s), this)),
      m_hijri(new QRadioButton(BiStr(u"هجري"_s, u"Hijri"_s), this)), m_previous(new QToolButton(this)),
      m_next(new QToolButton(this)), m_ok(new QPushButton(BiStr(u"موافق"_s, u"Ok"_s), this)),
      m_cancel(new QPushButton(BiStr(u"إهمال"_s, u"Cancel"_s), this))
{
    const bool arabic = IsRightToLeft();
    // The dialog takes the current language's direction explicitly, so the grid and header mirror
    // in Arabic.
    setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    setWindowTitle(BiStr(u" التقويم"_s, u"Calendar"_s));

    // The arrows point outwards from the month in reading order.
    m_previous->setArrowType(arabic ? Qt::RightArrow : Qt::LeftArrow);
    m_next->setArrowType(arabic ? Qt::LeftArrow : Qt::RightArrow);
    m_previous->setToolTip(BiStr(u"الشهر السابق [PgUp]"_s, u"Previous month [PgUp]"_s));
    m_next->setToolTip(BiStr(u"الشهر التالي [PgDn]"_s, u"Next month [PgDn]"_s));
    // The arrow buttons never take focus, so clicking them leaves the keyboard focus where it was.
    for (QToolButton* button : {m_previous, m_next})
        button->setFocusPolicy(Qt::NoFocus);
    connect(m_previous, &QToolButton::clicked, this, &TT11FormCalendar::previousMonth);
    connect(m_next, &QToolButton::clicked, this, &TT11FormCalendar::nextMonth);
    QFont captionFont = m_monthCaption->font();
    captionFont.setBold(true);
    m_monthCaption->setFont(captionFont);

    auto* header = new QHBoxLayout;
    header->addWidget(m_previous);
    header->addWidget(m_monthCaption, 1);
    header->addWidget(m_next);

    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    for (int column = 0; column < WeekDays; ++column) {
        m_captions[column] = makeLabel(this, Qt::AlignCenter);
        m_captions[column]->setText(BiStr(ArabicDayNames[column], EnglishDayNames[column]));
        grid->addWidget(m_captions[column], 0, column);
    }
    // Every day gets the width of the widest day caption, so the weeks line up as columns.
    int columnWidth = 0;
    for (const QLabel* caption : m_captions)
        columnWidth = std::max(columnWidth, caption->sizeHint().width());
    for (int column = 0; column < WeekDays; ++column)
        grid->setColumnMinimumWidth(column, columnWidth);
    // Row 0 holds the day captions, so week w sits in grid row w + 1. The dialog filters each
    // cell's mouse events to pick days.
    for (int i = 0; i < Weeks * WeekDays; ++i) {
        auto* cell = new DayCell(this);
        cell->installEventFilter(this);
        m_cells[i] = cell;
        grid->addWidget(cell, 1 + i / WeekDays, i % WeekDays);
    }

    auto* type = new QGroupBox(BiStr(u" نوع التقويم "_s, u" Calendar type "_s), this);
    auto* typeRow = new QHBoxLayout(type);
    typeRow->addWidget(m_gregorian);
    typeRow->addWidget(m_hijri);
    typeRow->addStretch();
    // Checking Gregorian unchecks the exclusive Hijri button, which emits toggled(false), so this
    // one connection handles both buttons.
    connect(m_hijri, &QRadioButton::toggled, this, [this](bool checked) { setCalendarType(checked); });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_dateBar, 1);
    bottom->addWidget(m_ok);
    bottom->addWidget(m_cancel);
    // As the default button, Ok is triggered by Enter.
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    // The dialog is fixed to the size its layout needs; the hidden cells still hold their space.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(header);
    layout->addLayout(grid);
    layout->addWidget(type);
    layout->addLayout(bottom);

    // A zero or invalid date opens on today, in the calendar the caller asked for.
    setCurrentDate(date != 0 && IsValidIntDate(date) ? date : today(hijri));
}

void TT11FormCalendar::setCurrentDate(int date)
{
    // An invalid date is ignored and the month shown stays as it was.
    if (!IsValidIntDate(date))
        return;
    m_current = date;
    drawMonth();
}

int TT11FormCalendar::resultDate() const
{
    // Converts only when the user switched calendars. Asked for Hijri but left on Gregorian, the
    // date is converted back to Hijri.
    return m_hijriAsked != IsHijri(m_current) ? ConvertDate(m_current) : m_current;
}

void TT11FormCalendar::nextMonth()
{
    // MonthsInc clips the day, so from 20110131 the next month is 20110228.
    setCurrentDate(MonthsInc(m_current, 1));
}

void TT11FormCalendar::previousMonth()
{
    setCurrentDate(MonthsInc(m_current, -1));
}

void TT11FormCalendar::setCalendarType(bool hijri)
{
    // Only an actual change of calendar converts; re-selecting the calendar already shown does
    // nothing.
    if (hijri != IsHijri(m_current))
        setCurrentDate(ConvertDate(m_current));
}

int TT11FormCalendar::dayAt(int week, int column) const
{
    return m_days.at(week * WeekDays + column);
}

QLabel* TT11FormCalendar::cell(int week, int column) const
{
    return m_cells.at(week * WeekDays + column);
}

// Reports the day of the red-framed cell, or 0 when no cell wears the frame.
int TT11FormCalendar::framedDay() const
{
    for (int i = 0; i < Weeks * WeekDays; ++i)
        if (static_cast<DayCell*>(m_cells[i])->isCurrent())
            return m_days[i];
    return 0;
}

void TT11FormCalendar::drawMonth()
{
    int year = 0, month = 0, day = 0;
    DateDecode(m_current, year, month, day);
    const bool hijri = IsHijri(m_current);
    // The month's length and first weekday are both taken from day 1 of the month shown.
    const int first = DateEncode(year, month, 1);
    // A Hijri month starts on the weekday of the Gregorian date of its first day.
    const QDate firstDay = IntToDate(hijri ? ConvertDate(first) : first);
    // Qt counts Monday 1 to Sunday 7; the grid starts on Saturday.
    const int firstColumn = (firstDay.dayOfWeek() + 1) % WeekDays;
    const int length = GetDaysInMonth(first);
    for (int i = 0; i < Weeks * WeekDays; ++i) {
        // With firstColumn 3, day 1 is cell 3 and day 14 is cell 16, which is week 2, column 2.
        const int d = i - firstColumn + 1;
        const bool inMonth = d >= 1 && d <= length;
        m_days[i] = inMonth ? d : 0;
        auto* cell = static_cast<DayCell*>(m_cells[i]);
        cell->setText(inMonth ? QString::number(d) : QString());
        cell->setVisible(inMonth);
        // At most one cell is framed, the one matching the current day.
        cell->setCurrent(inMonth && d == day);
    }

    // The temporary returned by BiStr lives as long as the reference bound to it.
    const QString& monthName =
        hijri ? BiStr(ArabicHijriMonths[month - 1], EnglishHijriMonths[month - 1])
              : BiStr(ArabicGregorianMonths[month - 1], EnglishGregorianMonths[month - 1]);
    m_monthCaption->setText(monthName + u' ' + isolated(QString::number(year)));
    m_dateBar->setText(isolated(DateToString(m_current)));
    // Without the blockers, setting the check marks would emit toggled and call setCalendarType
    // again while drawing.
    const QSignalBlocker blockGregorian(m_gregorian);
    const QSignalBlocker blockHijri(m_hijri);
    m_gregorian->setChecked(!hijri);
    m_hijri->setChecked(hijri);
}

void TT11FormCalendar::selectCell(int index)
{
    // Empty places hold 0 and do not react to a click.
    if (m_days[index] == 0)
        return;
    int year = 0, month = 0, day = 0;
    DateDecode(m_current, year, month, day);
    setCurrentDate(DateEncode(year, month, m_days[index]));
}

void TT11FormCalendar::keyPressEvent(QKeyEvent* event)
{
    // PageUp and PageDown move by month; every other key, such as Enter and Escape, gets the
    // dialog's usual handling.
    switch (event->key()) {
    case Qt::Key_PageDown:
        nextMonth();
        return;
    case Qt::Key_PageUp:
        previousMonth();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool TT11FormCalendar::eventFilter(QObject* watched, QEvent* event)
{
    const auto it = std::find(m_cells.begin(), m_cells.end(), watched);
    if (it == m_cells.end())
        return QDialog::eventFilter(watched, event);
    // Every press or double-click on a cell is consumed, whatever the button; only the left button
    // picks a day.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            selectCell(int(it - m_cells.begin()));
        return true;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            selectCell(int(it - m_cells.begin()));
            // A double-click picks the day and closes the dialog as if Ok were pressed.
            accept();
        }
        return true;
    default:
        return false;
    }
}

// The date is both input and output. On cancel it stays unchanged and the result is false; on Ok
// it becomes the chosen date in the calendar given by hijri.
bool SelectDate(int& date, bool hijri)
{
    TT11FormCalendar dialog(QApplication::activeWindow(), date, hijri);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    date = dialog.resultDate();
    return true;
}
