#pragma once

#include "DbTypes.h"

class Tx11AdoConnection;
class TxBiStrings;

// The rows of one query on an archive connection, with a cursor, and the guards a window puts in
// front of deleting, editing and inserting rows. A dataset opened on a single table (OpenTable)
// knows the table's key and can write values back (ApplyValue).
class Tx11AdoDataSet final
{
public:
    Tx11AdoDataSet(Tx11AdoConnection& connection, BoundSql query, bool readOnly = true);
    // A dataset over the rows of one archive table that match criteria, able to write back.
    static std::unique_ptr<Tx11AdoDataSet> OpenTable(Tx11AdoConnection& connection, const QString& table,
                                                     const BoundSql& criteria = {}, bool readOnly = false);
    ~Tx11AdoDataSet();
    Tx11AdoDataSet(const Tx11AdoDataSet&) = delete;
    Tx11AdoDataSet& operator=(const Tx11AdoDataSet&) = delete;

    QString name = QStringLiteral("Tx11AdoDataSet");

    // Guards (defaults as a new dataset has them).
    bool _ConfirmDel = false;
    int _ConfirmMsgID = 0;
    QString _LockedField;
    int _LockedMsgID = 0;
    bool _AllowDelete = true;
    bool _AllowInsert = true;
    // The owning window's message table; the guards' texts come from it.
    const TxBiStrings* messages = nullptr;

    // Runs the query; throws DbError.
    void open();
    // Runs the query again, keeping the cursor's row number where it can.
    void requery();
    void close();
    bool isOpen() const { return m_open; }
    bool readOnly() const { return m_readOnly; }

    const std::vector<DbColumn>& columns() const { return m_result.columns; }
    const std::vector<QVariantList>& rows() const { return m_result.rows; }
    int recordCount() const { return int(m_result.rows.size()); }
    bool isEmpty() const { return m_result.rows.empty(); }

    void first() { m_row = 0; }
    void next() { ++m_row; }
    bool eof() const { return m_row >= recordCount(); }
    int recNo() const { return m_row; }
    bool locate(const QString& field, const QVariant& value);
    // The current row's value of a column (case-insensitive name); invalid when absent.
    QVariant fieldValue(const QString& field) const;

    // The guards; true when the action may go on.
    bool BeforeDelete();
    bool BeforeEdit();
    bool BeforeInsert();

    // Sets field to value on every row, writing each to the table; on the first failure shows the
    // error and stops. Only for writable datasets opened with OpenTable.
    bool ApplyValue(const QString& field, const QVariant& value);
    // The column's values added up; 0 when there is no such column.
    double Sum(const QString& field) const;

private:
    QString message(int id) const;
    bool lockedRowRefused();

    Tx11AdoConnection& m_connection;
    BoundSql m_query;
    bool m_readOnly = true;
    bool m_open = false;
    DbResult m_result;
    int m_row = 0;
    QString m_table;   // base table of OpenTable
    QStringList m_key; // its key columns
};
