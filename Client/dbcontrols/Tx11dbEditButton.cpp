/*
 * Binds an edit box with an inner button to a field through a TxFieldEditLink, which owns the data
 * source and field name; focus changes are passed on to the link after the base handling. The
 * inner button's click is re-emitted as OnButtonClick. An optional hotkey triggers the button
 * action from anywhere in the window. Enter and the arrow keys move focus between controls, as
 * formFocusMove decides.
 */
#include "Tx11dbEditButton.h"

#include "TxFieldEditLink.h"

#include <QAction>
#include <QKeyEvent>
#include <QShortcut>

Tx11dbEditButton::Tx11dbEditButton(QWidget* parent)
    : Tx11EditButton(parent), m_link(new TxFieldEditLink(this))
{
    // Re-emits the inner button's click as this control's own signal.
    connect(this, &Tx11EditButton::ButtonClick, this, &Tx11dbEditButton::OnButtonClick);
}

TxDataSource* Tx11dbEditButton::dataSource() const
{
    return m_link->dataSource();
}

void Tx11dbEditButton::setDataSource(TxDataSource* source)
{
    m_link->setDataSource(source);
}

QString Tx11dbEditButton::dataField() const
{
    return m_link->dataField();
}

void Tx11dbEditButton::setDataField(const QString& field)
{
    m_link->setDataField(field);
}

// Each call deletes the previous shortcut first, so there is at most one; an empty key only
// removes it. The shortcut fires anywhere in the window but triggers the button action only while
// the control is enabled.
void Tx11dbEditButton::setHotKey(const QKeySequence& key)
{
    m_hotKey = key;
    delete m_shortcut;
    m_shortcut = nullptr;
    if (key.isEmpty())
        return;
    m_shortcut = new QShortcut(key, this);
    m_shortcut->setContext(Qt::WindowShortcut);
    connect(m_shortcut, &QShortcut::activated, this, [this] {
        if (isEnabled())
            buttonAction()->trigger();
    });
}

void Tx11dbEditButton::keyPressEvent(QKeyEvent* event)
{
    // Keys that formFocusMove does not treat as a move go to the base handler unchanged.
    const TxFocusMove move = formFocusMove(event);
    if (move == TxFocusMove::None) {
        Tx11EditButton::keyPressEvent(event);
        return;
    }
    // Enter in a window not shown yet goes nowhere, as in every Tx11Edit.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || window()->isVisible())
        focusNextPrevChild(move == TxFocusMove::Next);
    event->accept();
}

void Tx11dbEditButton::focusInEvent(QFocusEvent* event)
{
    Tx11EditButton::focusInEvent(event);
    m_link->focusEntered();
}

void Tx11dbEditButton::focusOutEvent(QFocusEvent* event)
{
    Tx11EditButton::focusOutEvent(event);
    m_link->focusLeft();
}
