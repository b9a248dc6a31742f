/*
 * Binds a bilingual edit box to a field through a TxFieldEditLink, which holds the data source and
 * field name; each focus event runs the base handling first, then tells the link that focus
 * entered or left.
 */
#include "Tx11dbEdit.h"

#include "TxFieldEditLink.h"

Tx11dbEdit::Tx11dbEdit(QWidget* parent) : Tx11Edit(parent), m_link(new TxFieldEditLink(this)) {}

TxDataSource* Tx11dbEdit::dataSource() const
{
    return m_link->dataSource();
}

void Tx11dbEdit::setDataSource(TxDataSource* source)
{
    m_link->setDataSource(source);
}

QString Tx11dbEdit::dataField() const
{
    return m_link->dataField();
}

void Tx11dbEdit::setDataField(const QString& field)
{
    m_link->setDataField(field);
}

void Tx11dbEdit::focusInEvent(QFocusEvent* event)
{
    Tx11Edit::focusInEvent(event);
    m_link->focusEntered();
}

void Tx11dbEdit::focusOutEvent(QFocusEvent* event)
{
    Tx11Edit::focusOutEvent(event);
    m_link->focusLeft();
}
