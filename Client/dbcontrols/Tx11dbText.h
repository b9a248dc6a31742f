#pragma once

#include "TxDataSource.h"

#include <QLabel>

class TxDataLink;
enum class TxDataEvent;

// A label showing a field of the current row: _DataField_a while it is right-to-left,
// _DataField_e otherwise (the other one when that is empty).
class Tx11dbText final : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(TxDataSource* _DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString _DataField_a READ dataFieldA WRITE setDataFieldA)
    Q_PROPERTY(QString _DataField_e READ dataFieldE WRITE setDataFieldE)

public:
    explicit Tx11dbText(QWidget* parent = nullptr);

    TxDataSource* dataSource() const;
    void setDataSource(TxDataSource* source);
    QString dataFieldA() const { return m_fieldA; }
    void setDataFieldA(const QString& field);
    QString dataFieldE() const { return m_fieldE; }
    void setDataFieldE(const QString& field);
    // The field shown now.
    QString dataField() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void readField();

    TxDataLink* m_link;
    QString m_fieldA;
    QString m_fieldE;
};
