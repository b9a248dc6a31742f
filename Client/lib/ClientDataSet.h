#pragma once

#include "ClientConnection.h"

#include <QVariant>
#include <QVariantMap>

#include <functional>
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
    ClientColumn() = default;
    ClientColumn(QString columnName, Kind columnKind) : name(std::move(columnName)), kind(columnKind) {}

    QString name;
    Kind kind = Kind::Text;
    bool calculated = false; // computed here from the row's other values; never sent to the server
    QString displayMask;     // how the value is shown (DisplayMask.h); empty: as it stands
};

// The rows of one named provider of the server, read completely, with a log of the changes made
// to them here until they are sent back (applyUpdates). Parameters set with setParams belong to
// this connection's session and stay until set again.
//
// A dataset made from columns alone is held only here: it is open from the start, has no provider,
// and applyUpdates simply accepts its changes. Calculated fields are columns whose value a function
// computes from the rest of the row, whenever a row is read, added or changed. Rows may be sorted
// here on any column.
class ClientDataSet final
{
public:
    // One row's values by column name, as a calculation reads them.
    using RowValues = std::function<QVariant(const QString& column)>;
    // Computes a calculated field of a row from the row's other values.
    using Calculation = std::function<QVariant(const RowValues& row)>;

    ClientDataSet(ClientConnection& connection, QString providerName);
    // A dataset held only in the client, with these columns and no rows.
    explicit ClientDataSet(std::vector<ClientColumn> columns);

    bool isLocal() const { return m_connection == nullptr; }

    const QString& providerName() const { return m_provider; }

    // Sends the provider's parameter text (SetProviderParams); the next open uses it.
    void setParams(const QString& params);
    // Fetches every row. False, with errorText(), when the server could not open the provider;
    // throws RemoteError when the connection fails.
    bool open();
    // Fetches the documents whose text holds every word of `text` (SearchDocContents) in place of the
    // provider's rows: the provider's columns, then Text_Rank and Snippet, best first. `where` is the
    // WHERE text the provider would take, or empty. False, with errorText(), when the server refused.
    bool openContents(const QString& text, const QString& where, qint32 userId, int maxRows = 200);
    void close();
    bool isOpen() const { return m_open; }
    const QString& errorText() const { return m_error; }

    const std::vector<ClientColumn>& columns() const { return m_columns; }
    const std::vector<QVariantList>& rows() const { return m_rows; }
    int recordCount() const { return int(m_rows.size()); }
    int columnIndex(const QString& name) const; // without regard to case; -1 when absent
    QVariant value(int row, const QString& column) const;
    QVariant value(int row, int column) const;

    // Adds a calculated column (replacing one of the same name), before or after the rows are read.
    // value() computes it whenever it is asked, so it follows the row and whatever else the
    // calculation looks at (another dataset's names, for one); rows() and sortBy() hold the values
    // computed after the last read or change of the row. One calculation may use another.
    void addCalculatedField(const QString& name, ClientColumn::Kind kind, Calculation calculation);
    bool isCalculated(const QString& column) const;
    // A calculated field's value for a row whose values `row` gives, such as a row being edited
    // whose changes are not stored yet. Null when the column is not calculated.
    QVariant calculatedValue(const QString& column, const RowValues& row) const;
    // The mask a column's values are shown through; kept across reads.
    void setDisplayMask(const QString& column, const QString& mask);
    // A value as shown: through the column's display mask when it has one, else as text.
    QString displayText(int row, int column) const;
    QString displayText(int row, const QString& column) const;

    // Orders the rows by a column: numbers as numbers, text without regard to case, empty values
    // first; rows that compare equal keep their order. The change log follows its rows.
    void sortBy(const QString& column, bool ascending = true);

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
    // A row read and never changed needs no copy of itself: its original is taken just before
    // its first change.
    struct RowState
    {
        bool appended = false; // added here, not read
        QVariantMap original;  // the row as read, once it was changed or deleted
        QVariantMap changed;   // values set since (for an appended row: every value given)
    };
    // The masks and calculated fields of rows just read, and the log's starting point.
    void finishOpen();
    QVariantMap rowAsMap(int row) const;
    RowValues rowValues(int row) const;
    // The row as read (for a read row), whether or not it changed since.
    QVariantMap originalOf(int row) const;
    void calculate(int row);
    void calculateAll();

    ClientConnection* m_connection = nullptr; // none for a dataset held only here
    QString m_provider;
    bool m_open = false;
    QString m_error;
    std::vector<ClientColumn> m_columns;
    std::vector<QVariantList> m_rows;
    std::vector<RowState> m_states;                   // one per row
    std::vector<QVariantMap> m_deleted;               // originals of rows deleted here
    std::vector<ClientColumn> m_calculated;           // kept across reads, with their masks
    std::vector<Calculation> m_calculations;          // one per calculated column
    std::vector<std::pair<QString, QString>> m_masks; // column, mask; kept across reads
};
