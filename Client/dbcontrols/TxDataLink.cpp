/*
 * Ties a control to at most one data source and turns each of its signals into a TxDataEvent for
 * the control's handler. Rebinding first drops every connection to the old source. Each change of
 * binding, including to none, ends in one ActiveChanged. A source destroyed while bound unbinds
 * itself and reports ActiveChanged too.
 */
#include "TxDataLink.h"

#include "TxDataSource.h"

TxDataLink::TxDataLink(QObject* control, Handler handler) : QObject(control), m_handler(std::move(handler)) {}

void TxDataLink::setDataSource(TxDataSource* source)
{
    // Binding the same source again does nothing and reports no event.
    if (source == m_source)
        return;
    // Disconnecting before m_source changes keeps the old source from reaching the handler after
    // this call.
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = source;
    if (source) {
        // The connections use the link as context, so they also end when the link is destroyed.
        m_connections = {
            connect(source, &TxDataSource::activeChanged, this,
                    [this] { report(TxDataEvent::ActiveChanged); }),
            connect(source, &TxDataSource::currentRowChanged, this,
                    [this] { report(TxDataEvent::RowChanged); }),
            connect(source, &TxDataSource::stateChanged, this, [this] { report(TxDataEvent::StateChanged); }),
            connect(source, &TxDataSource::dataSetChanged, this,
                    [this] { report(TxDataEvent::DataSetChanged); }),
            connect(source, &TxDataSource::fieldChanged, this,
                    [this](const QString& field) { report(TxDataEvent::FieldChanged, field); }),
            connect(source, &QObject::destroyed, this,
                    [this] {
                        // The sender is already being destroyed, so the list is only cleared
                        // rather than disconnected.
                        m_source = nullptr;
                        m_connections.clear();
                        report(TxDataEvent::ActiveChanged);
                    }),
        };
    }
    // Reached for a null source as well, so the control can clear what it showed.
    report(TxDataEvent::ActiveChanged);
}

void TxDataLink::report(TxDataEvent event, const QString& field)
{
    // With an empty handler every event is dropped.
    if (m_handler)
        m_handler(event, field);
}
