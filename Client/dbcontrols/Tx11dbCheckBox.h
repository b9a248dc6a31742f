#pragma once

#include "Tx11CheckBox.h"
#include "TxDataSource.h"

#include <QPointer>

class TxDataLink;
enum class TxDataEvent;

// A bilingual check box bound to a field. A Boolean field is shown and written as it is; any other
// field is ticked when its text is ValueChecked (ignoring case), clear otherwise, and written as
// ValueChecked or ValueUnchecked. The control named by _Control is enabled exactly while the box
// is ticked.
class Tx11dbCheckBox final : public Tx11CheckBox
{
    Q_OBJECT
    Q_PROPERTY(TxDataSource* _DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(QString ValueChecked READ valueChecked WRITE setValueChecked)
    Q_PROPERTY(QString ValueUnchecked READ valueUnchecked WRITE setValueUnchecked)
    Q_PROPERTY(QWidget* _Control READ control WRITE setControl)

public:
    explicit Tx11dbCheckBox(QWidget* parent = nullptr);

    TxDataSource* dataSource() const;
    void setDataSource(TxDataSource* source);
    QString dataField() const { return m_field; }
    void setDataField(const QString& field);
    QString valueChecked() const { return m_valueChecked; }
    void setValueChecked(const QString& value);
    QString valueUnchecked() const { return m_valueUnchecked; }
    void setValueUnchecked(const QString& value);
    QWidget* control() const { return m_control; }
    void setControl(QWidget* control);

private:
    void dataEvent(TxDataEvent event, const QString& field);
    void readField();
    void userToggled(bool checked);
    void updateControl();

    TxDataLink* m_link;
    QString m_field;
    QString m_valueChecked = QStringLiteral("True");
    QString m_valueUnchecked = QStringLiteral("False");
    QPointer<QWidget> m_control;
    bool m_reading = false;
};
