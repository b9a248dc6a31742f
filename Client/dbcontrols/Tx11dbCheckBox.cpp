/*
 * Binds a check box to one field of a data source through a TxDataLink. Data events and every
 * setter reread the field into the box with readField. A user click writes back through
 * userToggled, and a write that is refused restores the box from the field. m_reading marks the
 * moments when the box is being set from the data, so that the write path stays out of them.
 */
#include "Tx11dbCheckBox.h"

#include "Abortable.h"
#include "TxDataLink.h"

Tx11dbCheckBox::Tx11dbCheckBox(QWidget* parent)
    : Tx11CheckBox(parent),
      m_link(
          new TxDataLink(this, [this](TxDataEvent event, const QString& field) { dataEvent(event, field); }))
{
    // toggled fires for both program and user changes, so the linked control follows each; clicked
    // fires only on user action, so only user action writes.
    connect(this, &QCheckBox::toggled, this, [this] { updateControl(); });
    connect(this, &QCheckBox::clicked, this, [this](bool checked) { userToggled(checked); });
}

TxDataSource* Tx11dbCheckBox::dataSource() const
{
    return m_link->dataSource();
}

void Tx11dbCheckBox::setDataSource(TxDataSource* source)
{
    m_link->setDataSource(source);
}

void Tx11dbCheckBox::setDataField(const QString& field)
{
    m_field = field;
    readField();
}

// The ticked test compares against this text, so the box is reread at once.
void Tx11dbCheckBox::setValueChecked(const QString& value)
{
    m_valueChecked = value;
    readField();
}

void Tx11dbCheckBox::setValueUnchecked(const QString& value)
{
    m_valueUnchecked = value;
    readField();
}

void Tx11dbCheckBox::setControl(QWidget* control)
{
    m_control = control;
    updateControl();
}

void Tx11dbCheckBox::updateControl()
{
    if (m_control)
        m_control->setEnabled(isChecked());
}

// A FieldChanged event that names a different field is ignored; one with no field name, and every
// other event, rereads the box.
void Tx11dbCheckBox::dataEvent(TxDataEvent event, const QString& field)
{
    if (event == TxDataEvent::FieldChanged && !field.isEmpty() &&
        field.compare(m_field, Qt::CaseInsensitive) != 0)
        return;
    readField();
}

void Tx11dbCheckBox::readField()
{
    TxDataSource* source = dataSource();
    bool ticked = false;
    // With no source, or a field the source lacks, the box is cleared.
    if (source && source->hasField(m_field)) {
        const QVariant value = source->fieldValue(m_field);
        if (source->fieldKind(m_field) == ClientColumn::Kind::Bool)
            ticked = value.toBool();
        else
            ticked = !value.isNull() && value.toString().compare(m_valueChecked, Qt::CaseInsensitive) == 0;
    }
    // While the read value is applied, userToggled returns early and writes nothing.
    m_reading = true;
    setChecked(ticked);
    m_reading = false;
}

void Tx11dbCheckBox::userToggled(bool checked)
{
    TxDataSource* source = dataSource();
    if (m_reading || !source)
        return;
    // Boolean fields take the bool; others take ValueChecked or ValueUnchecked as text.
    // RunAbortable reports whether the write went through.
    const bool written = RunAbortable([&] {
        if (source->fieldKind(m_field) == ClientColumn::Kind::Bool)
            source->setFieldValue(m_field, checked);
        else
            source->setFieldValue(m_field, checked ? m_valueChecked : m_valueUnchecked);
    });
    // A read-only dataset, or a value the field does not take: the box shows the field again.
    if (!written)
        readField();
}
