/*
 * Holds the rows of one bound query in memory and walks them with a row index, registered with its
 * connection for as long as the object lives. open runs the query and rewinds the cursor, and
 * requery runs it again with the old row number clamped to the new count. locate, fieldValue and
 * Sum read the held rows. The Before* guards check the public flags and take their texts from the
 * owning window's message table. OpenTable also records the table and the columns of its first
 * unique index, which ApplyValue needs to send one keyed UPDATE per held row.
 */
#include "Tx11AdoDataSet.h"

#include "ArchiveSchema.h"
#include "Messages.h"
#include "Tx11AdoConnection.h"
#include "TxBiStrings.h"

using namespace Qt::Literals::StringLiterals;

Tx11AdoDataSet::Tx11AdoDataSet(Tx11AdoConnection& connection, BoundSql query, bool readOnly)
    : m_connection(connection), m_query(std::move(query)), m_readOnly(readOnly)
{
    // Paired with unregisterDataSet in the destructor, so the connection knows this exact object
    // for its whole lifetime.
    m_connection.registerDataSet(this);
}

Tx11AdoDataSet::~Tx11AdoDataSet()
{
    m_connection.unregisterDataSet(this);
}

std::unique_ptr<Tx11AdoDataSet> Tx11AdoDataSet::OpenTable(Tx11AdoConnection& connection, const QString& table,
                                                          const BoundSql& criteria, bool readOnly)
{
    const TableDef* def = FindArchiveTable(table);
    if (!def)
        throw DbError(u"Unknown table "_s + table);
    auto dataSet = std::make_unique<Tx11AdoDataSet>(
        connection, BoundSql{u"SELECT * FROM "_s + def->name + u' ' + WhereClause(criteria), criteria.params},
        readOnly);
    dataSet->name = def->name;
    dataSet->m_table = def->name;
    // The key is the first unique index in the definition's order. With none, m_key stays empty
    // and ApplyValue refuses to write.
    for (const IndexDef& index : def->indexes) {
        if (index.unique) {
            dataSet->m_key = index.columns;
            break;
        }
    }
    dataSet->open();
    return dataSet;
}

void Tx11AdoDataSet::open()
{
    m_result = m_connection.query(m_query.sql, m_query.params);
    m_open = true;
    m_row = 0;
}

void Tx11AdoDataSet::requery()
{
    const int row = m_row;
    open();
    // Clamped so a shorter result leaves the cursor at eof rather than beyond it: row 7 over 5 new
    // rows becomes 5, where eof() is true.
    m_row = std::min(row, recordCount());
}

void Tx11AdoDataSet::close()
{
    m_open = false;
    m_result = {};
    m_row = 0;
}

bool Tx11AdoDataSet::locate(const QString& field, const QVariant& value)
{
    const int column = m_result.columnIndex(field);
    if (column < 0)
        return false;
    for (int r = 0; r < recordCount(); ++r) {
        // Compares with QVariant equality and stops at the first match. With no match the cursor
        // stays where it was.
        if (m_result.rows[size_t(r)].value(column) == value) {
            m_row = r;
            return true;
        }
    }
    return false;
}

QVariant Tx11AdoDataSet::fieldValue(const QString& field) const
{
    const int column = m_result.columnIndex(field);
    if (column < 0 || eof())
        return {};
    return m_result.rows[size_t(m_row)].value(column);
}

QString Tx11AdoDataSet::message(int id) const
{
    if (!messages)
        return u"Can't find Tx11Form component in the form!."_s;
    return messages->GetItem(id);
}

bool Tx11AdoDataSet::lockedRowRefused()
{
    if (_LockedField.isEmpty())
        return false;
    const QVariant locked = fieldValue(_LockedField);
    // An invalid value, from a missing column or a cursor at eof, counts as not locked.
    if (!locked.isValid() || !locked.toBool())
        return false;
    ShowError(message(_LockedMsgID));
    return true;
}

bool Tx11AdoDataSet::BeforeDelete()
{
    if (!_AllowDelete)
        return false;
    if (lockedRowRefused())
        return false;
    if (_ConfirmDel)
        return Sure(message(_ConfirmMsgID), false);
    return true;
}

bool Tx11AdoDataSet::BeforeEdit()
{
    return !lockedRowRefused();
}

bool Tx11AdoDataSet::BeforeInsert()
{
    return _AllowInsert;
}

bool Tx11AdoDataSet::ApplyValue(const QString& field, const QVariant& value)
{
    // These cases return false without showing anything: a read-only dataset, no rows, or no base
    // table or key from OpenTable.
    if (m_readOnly || isEmpty() || m_table.isEmpty() || m_key.isEmpty())
        return false;
    const TableDef* def = FindArchiveTable(m_table);
    const ColumnDef* column = def ? def->column(field) : nullptr;
    const int columnIndex = m_result.columnIndex(field);
    const auto refuse = [&](const QString& why) {
        ShowError(name + u".ApplyValue('"_s + field + u"', '"_s + value.toString() + u"')\r\n"_s + why);
        return false;
    };
    if (!column || columnIndex < 0)
        return refuse(u"Unknown column "_s + field);

    QStringList keyTests;
    for (const QString& k : m_key)
        keyTests.append(k + u" = ?"_s);
    const QString sql =
        u"UPDATE "_s + m_table + u" SET "_s + column->name + u" = ? WHERE "_s + keyTests.join(u" AND "_s);
    // One UPDATE per held row, bound as the new value followed by that row's key values in m_key
    // order, matching the order of the ? markers in sql. A cell changes in memory only after its
    // UPDATE succeeds, so after a failure the earlier rows are written and updated while the later
    // ones keep their old values.
    for (auto& row : m_result.rows) {
        QVariantList params{value};
        for (const QString& k : m_key)
            params.append(row.value(m_result.columnIndex(k)));
        try {
            m_connection.query(sql, params);
        } catch (const DbError& e) {
            return refuse(e.message());
        }
        row[columnIndex] = value;
    }
    return true;
}

double Tx11AdoDataSet::Sum(const QString& field) const
{
    const int column = m_result.columnIndex(field);
    if (column < 0)
        return 0;
    double total = 0;
    for (const auto& row : m_result.rows)
        total += row.value(column).toDouble();
    return total;
}
