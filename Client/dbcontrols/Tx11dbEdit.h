#pragma once

#include "Tx11Edit.h"
#include "TxDataSource.h"

class TxFieldEditLink;

// An edit box bound to a field of the current row (TxFieldEditLink); Enter and the arrow keys move
// between controls as in every Tx11Edit.
class Tx11dbEdit final : public Tx11Edit
{
    Q_OBJECT
    Q_PROPERTY(TxDataSource* _DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)

public:
    explicit Tx11dbEdit(QWidget* parent = nullptr);

    TxDataSource* dataSource() const;
    void setDataSource(TxDataSource* source);
    QString dataField() const;
    void setDataField(const QString& field);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TxFieldEditLink* m_link;
};
