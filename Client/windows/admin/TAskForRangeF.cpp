/*
 * A modal dialog with two read-only date boxes, each set through the calendar opened from its
 * button. The chosen dates are kept as integers in m_from and m_to, and the boxes only display
 * them. GetDateRange runs the dialog and copies both dates out only when OK is pressed.
 */
#include "TAskForRangeF.h"

#include "Abortable.h"
#include "BiLang.h"
#include "IntDates.h"
#include "TT11FormCalendar.h"
#include "Tx11BitBtn.h"
#include "Tx11EditButton.h"
#include "Tx11Form.h"
#include "Tx11Label.h"
#include "UserLogRules.h"

#include <QDate>
#include <QGridLayout>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TAskForRangeF::TAskForRangeF(QWidget* parent) : QDialog(parent), m_fx(new Tx11Form(this))
{
    setObjectName(u"AskForRangeF"_s);
    m_fx->setCaption_a(u"الفترة"_s);
    m_fx->setCaption_e(u"Date range"_s);
    m_edFrom = new Tx11EditButton(this);
    m_edFrom->setObjectName(u"edFrom"_s);
    m_edTo = new Tx11EditButton(this);
    m_edTo->setObjectName(u"edTo"_s);
    // The boxes are read-only, so a date changes only through pick, which keeps m_from, m_to and
    // the box text in step.
    for (Tx11EditButton* box : {m_edFrom, m_edTo})
        box->setReadOnly(true);
    auto* grid = new QGridLayout;
    grid->addWidget(new Tx11Label(u"من :"_s, u"From"_s, this), 0, 0);
    grid->addWidget(m_edFrom, 0, 1);
    grid->addWidget(new Tx11Label(u"إلى"_s, u"To"_s, this), 1, 0);
    grid->addWidget(m_edTo, 1, 1);
    const TxOkCancel okCancel = MakeOkCancel(this);
    m_btnOk = okCancel.ok;
    okCancel.cancel->setCaptionA(u"إلغاء"_s);
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_edFrom, &Tx11EditButton::ButtonClick, this, AbortableSlot([this] { pick(m_from); }));
    connect(m_edTo, &Tx11EditButton::ButtonClick, this, AbortableSlot([this] { pick(m_to); }));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(okCancel.row);
    m_fx->Loaded();
    // Dates are held as DateToInt integers, and both start at today's value.
    const qint32 today = DateToInt(QDate::currentDate());
    setDates(today, today);
}

void TAskForRangeF::setDates(qint32 from, qint32 to)
{
    m_from = from;
    m_to = to;
    showDates();
}

void TAskForRangeF::showDates()
{
    // The text is formatted for the current layout direction, so the same date can read
    // differently in right-to-left and left-to-right layouts.
    m_edFrom->setText(LogDateBoxText(m_from, IsRightToLeft()));
    m_edTo->setText(LogDateBoxText(m_to, IsRightToLeft()));
}

void TAskForRangeF::pick(qint32& date)
{
    // The calendar edits a copy; the field changes only when SelectDate returns true, so a
    // cancelled calendar leaves the date as it was.
    int chosen = date;
    if (SelectDate(chosen, false)) {
        date = chosen;
        showDates();
    }
}

bool GetDateRange(qint32& from, qint32& to, QWidget* parent)
{
    TAskForRangeF dialog(parent);
    // On Cancel or close, from and to are left untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    from = dialog.fromDate();
    to = dialog.toDate();
    return true;
}
