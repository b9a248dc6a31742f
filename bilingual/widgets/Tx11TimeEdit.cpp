/*
 * Converts between the box's time and the integer form through TimeEncode and IntToTime, showing
 * hours and minutes only.
 */
#include "Tx11TimeEdit.h"

#include "IntDates.h"

using namespace Qt::Literals::StringLiterals;

Tx11TimeEdit::Tx11TimeEdit(QWidget* parent) : QTimeEdit(parent)
{
    setDisplayFormat(u"hh:mm"_s);
}

int Tx11TimeEdit::timeValue() const
{
    return TimeEncode(time().hour(), time().minute());
}

void Tx11TimeEdit::setTimeValue(int time)
{
    const QTime t = IntToTime(time);
    setTime(t.isValid() ? t : QTime(0, 0));
}
