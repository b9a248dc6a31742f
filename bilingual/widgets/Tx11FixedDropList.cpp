/*
 * A drop-down list of fixed choices, each shown by its caption and known by the code at the same
 * position in m_values. Two caption lists are kept, Arabic and English, and the one matching the
 * layout direction is shown; showItems swaps them while keeping the chosen code. Keys work as on a
 * form: Enter and the arrows move on, Space opens the list, Escape returns to the text held on
 * entry, Backspace clears the choice. With m_limitToList a typed text that matches no item keeps
 * the focus in the box.
 */
#include "Tx11FixedDropList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

Tx11FixedDropList::Tx11FixedDropList(QWidget* parent) : QComboBox(parent)
{
    // Editable so that a text can be typed and matched, as a choice; never added as an item.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Typing opens a list of the items that begin with the typed text and keeps the typing in the
    // box; a list opened by showPopup() would take the keyboard away after the first letter.
    completer()->setCompletionMode(QCompleter::PopupCompletion);
    completer()->setCaseSensitivity(Qt::CaseInsensitive);
}

void Tx11FixedDropList::setItemsA(const QStringList& items)
{
    m_itemsA = items;
    // The other list is kept for changeEvent to swap in when the direction changes.
    if (isRightToLeft())
        showItems(items);
}

void Tx11FixedDropList::setItemsE(const QStringList& items)
{
    m_itemsE = items;
    if (!isRightToLeft())
        showItems(items);
}

// Matched without case, as the completer matches; the first match wins, so a repeated caption
// always maps to its first position.
int Tx11FixedDropList::indexOfText(const QString& text) const
{
    for (int i = 0; i < count(); ++i)
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Found by position: item i pairs with m_values[i], so both caption lists must follow the values'
// order. A typed text that is in no item gives an empty code.
QString Tx11FixedDropList::Code() const
{
    const QString shown = currentText();
    if (shown.isEmpty() || m_values.isEmpty())
        return {};
    const int index = indexOfText(shown);
    return index >= 0 && index < m_values.size() ? m_values.at(index) : QString();
}

void Tx11FixedDropList::setCode(const QString& code)
{
    // Example: values {"M", "F"}, setCode("F") gives index 1 and shows item 1; an empty or unknown
    // code clears the box.
    const int index = code.isEmpty() ? -1 : static_cast<int>(m_values.indexOf(code));
    if (index >= 0 && index < count()) {
        setCurrentIndex(index);
        setEditText(itemText(index));
    } else {
        setCurrentIndex(-1);
        clearEditText();
    }
}

void Tx11FixedDropList::showItems(const QStringList& items)
{
    // Read before clear() drops the items the code is found through; signals are held back so the
    // passing empty list is not reported.
    const QString code = Code();
    const bool blocked = blockSignals(true);
    clear();
    addItems(items);
    blockSignals(blocked);
    setCode(code);
}

void Tx11FixedDropList::changeEvent(QEvent* event)
{
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        showItems(isRightToLeft() ? m_itemsA : m_itemsE);
}

void Tx11FixedDropList::keyPressEvent(QKeyEvent* event)
{
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Backspace:
        // Clears the whole choice, not one letter, and reports it through Changed.
        setCurrentIndex(-1);
        clearEditText();
        Q_EMIT Changed();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // An open list is closed first; the next Enter moves on.
        if (view()->isVisible())
            hidePopup();
        else
            focusNextChild();
        break;
    case Qt::Key_Space:
        showPopup();
        break;
    case Qt::Key_Escape:
        if (shift) {
            QComboBox::keyPressEvent(event);
            return;
        }
        // Empty text on entry means the box had no choice, so Escape clears it.
        if (m_textOnEntry.isEmpty()) {
            setCurrentIndex(-1);
            clearEditText();
        } else {
            setEditText(m_textOnEntry);
        }
        break;
    case Qt::Key_Delete:
        // Empties the text only; the current index stays and Changed is not emitted.
        clearEditText();
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // With Shift the combo box steps through its items.
        if (shift) {
            QComboBox::keyPressEvent(event);
            return;
        }
        focusNextPrevChild(event->key() == Qt::Key_Down);
        break;
    default:
        QComboBox::keyPressEvent(event);
        return;
    }
    // Each handled key is accepted so it goes no further.
    event->accept();
}

void Tx11FixedDropList::focusInEvent(QFocusEvent* event)
{
    QComboBox::focusInEvent(event);
    // Not taken on a return from the list or from another window, so Escape restores what the box
    // held before the user came in.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        m_textOnEntry = currentText();
}

void Tx11FixedDropList::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // Focus going to another window or a popup is no leaving of the box.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // Passes when the limit is off, the box is empty, or the text matches an item in any case.
    if (!m_limitToList || currentText().isEmpty() || indexOfText(currentText()) >= 0)
        return;
    QApplication::beep();
    // Taken back once the focus change in progress is over.
    QMetaObject::invokeMethod(
        this, [this] { setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
}
