#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class TxDataSource;

// What a data source reported to the controls bound to it.
enum class TxDataEvent
{
    ActiveChanged,  // opened, closed, or another data source or dataset bound
    RowChanged,     // another current row
    StateChanged,   // editing started or ended, or canModify() may have changed
    DataSetChanged, // rows read again, added or removed
    FieldChanged,   // a value of the current row; the field name comes along (empty: any)
};

// The tie between one data-aware control and its data source: follows the data source's signals
// and hands them to the control as events, and lets the control be bound to another data source
// at run time (or to none; the data source may also go away first).
class TxDataLink final : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(TxDataEvent event, const QString& field)>;

    TxDataLink(QObject* control, Handler handler);

    TxDataSource* dataSource() const { return m_source; }
    // Reports ActiveChanged once bound.
    void setDataSource(TxDataSource* source);

private:
    void report(TxDataEvent event, const QString& field = QString());

    QPointer<TxDataSource> m_source;
    QList<QMetaObject::Connection> m_connections;
    Handler m_handler;
};
