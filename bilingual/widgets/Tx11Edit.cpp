/*
 * Behaviour of the data-entry edit box: the read-outs convert the trimmed text, keyPressEvent
 * turns Enter and the arrows into focus moves and filters typed characters through
 * acceptsCharacter, and focusOutEvent checks holdsValidEntry and, for a text that is no number of
 * its kind, queues taking the focus back with an error. The leaving check is needed beside the
 * filter, which alone lets through texts such as "-" or "." that do not convert.
 */
#include "Tx11Edit.h"

#include "BiLang.h"
#include "IntDates.h"
#include "Messages.h"
#include "ValidDate.h"

#include <QApplication>
#include <QKeyEvent>

using namespace Qt::Literals::StringLiterals;

Tx11Edit::Tx11Edit(QWidget* parent) : QLineEdit(parent) {}

qint64 Tx11Edit::AsInteger() const
{
    // A failed conversion gives 0: " 12 " reads 12, "12a" reads 0.
    return text().trimmed().toLongLong();
}

double Tx11Edit::AsFloat() const
{
    return text().trimmed().toDouble();
}

int Tx11Edit::AsDate() const
{
    // The scope operator calls the free AsDate, not this member; a date that is no valid date
    // reads 0.
    const int date = ::AsDate(text().trimmed());
    return IsValidIntDate(date) ? date : 0;
}

bool Tx11Edit::holdsValidEntry() const
{
    const QString trimmed = text().trimmed();
    // A blank box is always acceptable, so a field may be left empty.
    if (trimmed.isEmpty())
        return true;
    bool ok = true;
    switch (m_dataEntry) {
    case TxDataEntry::DeAnything:
        break;
    case TxDataEntry::DeInteger:
        trimmed.toLongLong(&ok);
        break;
    case TxDataEntry::DeFloat:
        trimmed.toDouble(&ok);
        break;
    }
    return ok;
}

bool Tx11Edit::acceptsCharacter(QChar c) const
{
    // Control characters such as backspace pass, so editing keys are never refused.
    if (c.unicode() < 32 || m_dataEntry == TxDataEntry::DeAnything)
        return true;
    if (c >= u'0' && c <= u'9')
        return true;
    // A minus sign only as the first character typed into an empty box.
    if (c == u'-')
        return text().isEmpty();
    if (c == u'.')
        return m_dataEntry == TxDataEntry::DeFloat && !text().contains(u'.');
    return false;
}

void Tx11Edit::keyPressEvent(QKeyEvent* event)
{
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Accepted whether or not the focus moved, so Enter never reaches the dialog's default
        // button.
        if (window()->isVisible())
            focusNextChild();
        event->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!shift) {
            focusNextPrevChild(event->key() == Qt::Key_Down);
            event->accept();
            return;
        }
        // With Shift the arrows go to the line edit itself.
        break;
    default:
        break;
    }
    const QString typed = event->text();
    // Shortcuts with Ctrl or Alt skip the filter.
    if (!typed.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        for (QChar c : typed) {
            // One refused character refuses the whole typed text, with a beep.
            if (!acceptsCharacter(c)) {
                QApplication::beep();
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

void Tx11Edit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Losing the focus to another window or a popup (the error dialog itself among them) is no
    // leaving of the box.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (holdsValidEntry())
        return;
    // Taken back once the focus change in progress is over; showing a dialog inside it would start
    // another one.
    QMetaObject::invokeMethod(
        this,
        [this] {
            setFocus(Qt::OtherFocusReason);
            ShowError(BiStr(u"الرقم غير صحيح."_s, u"Incorrect number."_s));
        },
        Qt::QueuedConnection);
}
