/*
 * Binds a line edit to one field of a data source. Field events refresh the text, read-only flag
 * and alignment, and typed text is written through setFieldValue(). m_writing stops the link from
 * reading back a value it is writing, so the text being typed stays as it is. formFocusMove maps
 * Enter and the arrow keys to focus moves.
 */
#include "TxFieldEditLink.h"

#include "Abortable.h"
#include "TxDataLink.h"
#include "TxDataSource.h"

#include <QKeyEvent>
#include <QLineEdit>

// Shift with Up or Down gives None, so those keys keep their normal use.
TxFocusMove formFocusMove(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return TxFocusMove::Next;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (event->modifiers().testFlag(Qt::ShiftModifier))
            return TxFocusMove::None;
        return event->key() == Qt::Key_Down ? TxFocusMove::Next : TxFocusMove::Previous;
    default:
        return TxFocusMove::None;
    }
}

TxFieldEditLink::TxFieldEditLink(QLineEdit* edit)
    : QObject(edit), m_edit(edit),
      m_link(
          new TxDataLink(this, [this](TxDataEvent event, const QString& field) { dataEvent(event, field); }))
{
    // textEdited fires only for user changes, not for setText, so readField() does not write back.
    connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) { edited(text); });
    align();
}

TxDataSource* TxFieldEditLink::dataSource() const
{
    return m_link->dataSource();
}

void TxFieldEditLink::setDataSource(TxDataSource* source)
{
    m_link->setDataSource(source);
}

void TxFieldEditLink::setDataField(const QString& field)
{
    m_field = field;
    readField();
}

void TxFieldEditLink::dataEvent(TxDataEvent event, const QString& field)
{
    // Changes to other fields are skipped; names are compared without case, and an empty name
    // means any field.
    if (event == TxDataEvent::FieldChanged && !field.isEmpty() &&
        field.compare(m_field, Qt::CaseInsensitive) != 0)
        return;
    // While writing, reading back would put the converted value over what is being typed.
    if (!m_writing)
        readField();
}

QString TxFieldEditLink::fieldText() const
{
    const TxDataSource* source = dataSource();
    return source ? source->fieldValue(m_field).toString() : QString();
}

void TxFieldEditLink::readField()
{
    const TxDataSource* source = dataSource();
    // Read-only also when the field is calculated or absent, since hasField() rejects both.
    m_edit->setReadOnly(!source || !source->canModify() || !source->hasField(m_field));
    const QString text = fieldText();
    // The text is set only when it differs, which leaves the cursor in place.
    if (m_edit->text() != text)
        m_edit->setText(text);
    align();
}

void TxFieldEditLink::edited(const QString& text)
{
    TxDataSource* source = dataSource();
    if (!source)
        return;
    m_writing = true;
    RunAbortable([&] {
        try {
            source->setFieldValue(m_field, text);
        } catch (const EDataSetError&) {
            // Not a value of the field yet ("-" on the way to a number): the row is being edited
            // all the same, and the box is written when it is left.
            if (!source->isEditing())
                source->edit();
        }
    });
    m_writing = false;
}

void TxFieldEditLink::focusEntered()
{
    m_focused = true;
    align();
}

void TxFieldEditLink::focusLeft()
{
    m_focused = false;
    TxDataSource* source = dataSource();
    // Text that still does not convert is now reported to the user by RunAbortable, not swallowed.
    if (source && source->isEditing() && m_edit->text() != fieldText()) {
        m_writing = true;
        RunAbortable([&] { source->setFieldValue(m_field, m_edit->text()); });
        m_writing = false;
    }
    align();
}

void TxFieldEditLink::align()
{
    Qt::Alignment alignment = Qt::AlignVCenter;
    if (m_focused) {
        // AlignAbsolute makes Right mean the right edge, so a right-to-left box aligns its text to
        // the right.
        alignment |= (m_edit->isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    } else {
        const TxDataSource* source = dataSource();
        const bool number = source && source->hasField(m_field) &&
                            (source->fieldKind(m_field) == ClientColumn::Kind::Integer ||
                             source->fieldKind(m_field) == ClientColumn::Kind::Float);
        alignment |= number ? Qt::AlignTrailing : Qt::AlignLeading;
    }
    m_edit->setAlignment(alignment);
}
