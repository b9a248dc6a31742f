#pragma once

#include "ClientConnection.h"

#include <QVariant>
#include <QVariantMap>

#include <vector>

// One column of a provider's rows.
struct ClientColumn
{
    enum class Kind
    {
        Integer,
        Float,
        Text,
        Bool,
    };
    QString name;
    Kind kind = Kind::Text;
};

// The rows of one named provider of the server, read completely, with a log of the changes made
// to them here until they are sent back (applyUpdates). Parameters set with setParams belong to
// this connection's session and stay until set again.
class ClientDataSet final
{
public:
    ClientDataSet(ClientConnection& connection, QString providerName);

    const QString& providerName() const { return m_provider; }

    // Sends the provider's parameter text (SetProviderParams); the next open uses it.
    void setParams(const QString& params);
    // Fetches every row. False, with errorText(), when the server could not open the provider;
    // throws RemoteError when the connection fails.
    bool open();
    void close();
    bool isOpen() const { return m_open; }
    const QString& errorText() const { return m_error; }

    const std::vector<ClientColumn>& columns() const { return m_columns; }
    const std::vector<QVariantList>& rows() const { return m_rows; }
    int recordCount() const { return int(m_rows.size()); }
    int columnIndex(const QString& name) const; // without regard to case; -1 when absent
    QVariant value(int row, const QString& column) const;

    // Changes kept until applyUpdates.
    int appendRow(const QVariantMap& values);
    bool setValue(int row, const QString& column, const QVariant& value);
    bool deleteRow(int row);
    bool hasChanges() const;
    void cancelUpdates();
    // Sends every change at once; the server applies all of them or none. On success the log is
    // empty; on failure it stays and errorText() says why.
    bool applyUpdates();

private:
    // What happened to one row since it was read.
    struct RowState
    {
        QVariantMap original; // the row as read; empty for a row appended here
        QVariantMap changed;  // values set since (for an appended row: every value given)
    };
    QVariantMap rowAsMap(int row) const;

    ClientConnection& m_connection;
    QString m_provider;
    bool m_open = false;
    QString m_error;
    std::vector<ClientColumn> m_columns;
    std::vector<QVariantList> m_rows;
    std::vector<RowState> m_states;     // one per row
    std::vector<QVariantMap> m_deleted; // originals of rows deleted here
};
