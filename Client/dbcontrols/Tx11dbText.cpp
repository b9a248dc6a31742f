/*
 * Shows one field of the current row as label text and reads it again whenever the link reports
 * something that may change it, a field name is set, or the layout direction flips. Which field is
 * shown is worked out afresh on every read, so it needs no stored state.
 */
#include "Tx11dbText.h"

#include "TxDataLink.h"

#include <QEvent>

Tx11dbText::Tx11dbText(QWidget* parent)
    : QLabel(parent), m_link(new TxDataLink(this, [this](TxDataEvent event, const QString& field) {
          // Every event except FieldChanged rereads; a FieldChanged rereads only for an empty name
          // (any field) or the shown one, compared case-insensitively, so "NAME" matches "Name".
          if (event != TxDataEvent::FieldChanged || field.isEmpty() ||
              field.compare(dataField(), Qt::CaseInsensitive) == 0)
              readField();
      }))
{}

TxDataSource* Tx11dbText::dataSource() const
{
    return m_link->dataSource();
}

void Tx11dbText::setDataSource(TxDataSource* source)
{
    m_link->setDataSource(source);
}

void Tx11dbText::setDataFieldA(const QString& field)
{
    m_fieldA = field;
    readField();
}

void Tx11dbText::setDataFieldE(const QString& field)
{
    m_fieldE = field;
    readField();
}

QString Tx11dbText::dataField() const
{
    const QString& own = isRightToLeft() ? m_fieldA : m_fieldE;
    // For example, right-to-left with an empty Arabic field and English "Name" shows "Name"; with
    // both empty the empty name is looked up.
    return own.isEmpty() ? (isRightToLeft() ? m_fieldE : m_fieldA) : own;
}

void Tx11dbText::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        readField();
}

void Tx11dbText::readField()
{
    const TxDataSource* source = dataSource();
    // Without a data source the label is cleared.
    setText(source ? source->fieldValue(dataField()).toString() : QString());
}
