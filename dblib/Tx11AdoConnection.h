#pragma once

#include "DbTypes.h"

#include <functional>
#include <memory>
#include <vector>

class ConnectionPool;
class DbBackend;
class SqlDialect;
class Tx11AdoDataSet;

// The server's gateway to one archive database: lookups, counts and aggregates in the style of
// "domain" functions, statements, the next-id rule, table and column tests and the Settings rows,
// over SQLite or PostgreSQL. Values are always bound, never pasted into SQL; table and column
// names must belong to the archive.
//
// The operations never throw database errors (except SaveSetting and NameLookup): they keep the
// error's text in ErrorMessage and return a neutral result. While the connection is not connected
// they return their neutral result at once and record nothing.
//
// One gateway serves one thread at a time; each session of the server uses its own. A gateway
// either keeps a database connection of its own, or borrows one from a pool shared with other
// gateways: then an operation borrows a connection when it needs one, and release() gives it back
// between calls. Everything a gateway holds for its user (error text, open datasets) stays with
// the gateway, never with the borrowed connection.
class Tx11AdoConnection final
{
public:
    Tx11AdoConnection();
    explicit Tx11AdoConnection(ConnectionParams params);
    // A gateway on the pool's database that borrows its connection from the pool.
    explicit Tx11AdoConnection(std::shared_ptr<ConnectionPool> pool);
    ~Tx11AdoConnection();
    Tx11AdoConnection(const Tx11AdoConnection&) = delete;
    Tx11AdoConnection& operator=(const Tx11AdoConnection&) = delete;

    void setParams(ConnectionParams params);
    const ConnectionParams& params() const { return m_params; }

    // Connects (or, when already connected, counts one more user). False with ErrorMessage on
    // failure.
    bool Open();
    bool Open(const QString& userId, const QString& password);
    void Close();
    bool Connected() const;
    void setConnected(bool connected);
    int TotalUsers() const { return m_totalUsers; }
    QString ErrorMessage() const { return m_errorMessage; }
    const SqlDialect& dialect() const;
    DbBackendKind backendKind() const { return m_params.backend; }

    // With a pool: borrows a connection now unless one is held (throws DbBusyError or DbError),
    // so that a call learns at its start that the database is out of reach.
    void hold();
    // With a pool: gives the borrowed connection back, unless a transaction is open on it.
    // Nothing for a gateway with a connection of its own.
    void release();
    bool pooled() const { return m_pool != nullptr; }
    // A second gateway on the same database, holding a connection of the pool, for reading beside
    // this one on another thread; null unless the pool has a connection free at once and this
    // gateway is outside a transaction (the second would not see its changes). Its connection goes
    // back to the pool when it is destroyed.
    std::unique_ptr<Tx11AdoConnection> spare();

    // Runs one statement with bound values. False with ErrorMessage on failure.
    bool Exec(const QString& sql, const QVariantList& params = {});
    // Runs statements in order, stopping at the first failure (those already run stay done unless
    // the caller runs them inside a Transaction).
    bool Exec(const QStringList& statements);

    // The first column of the first row of "SELECT field FROM table WHERE criteria"; 0 for a
    // missing row or a null value.
    QVariant DLookup(const QString& table, const QString& field, const BoundSql& criteria = {});
    // The first row of a query into values; false when the query fails, yields no row, or its
    // column count differs from values' size (which is shown as an error).
    bool DLookup(const BoundSql& query, QVariantList& values);
    qint64 DCount(const QString& table, const BoundSql& criteria = {});
    QVariant DMax(const QString& table, const QString& field, const BoundSql& criteria = {});
    QVariant DMin(const QString& table, const QString& field, const BoundSql& criteria = {});
    // "0" (text) when there is nothing to sum.
    QVariant DSum(const QString& table, const QString& field, const BoundSql& criteria = {});
    // The Arabic or English name column by direction; throws DbError when that column is missing.
    // The not-found value 0 reads as the empty text.
    QString NameLookup(const QString& table, const BoundSql& criteria, const QString& englishField,
                       const QString& arabicField, bool rightToLeft);
    // Largest value plus one. Integer columns give the number; text columns step their last
    // character ("A" -> "A1", "A7" -> "A8", "9" -> "10"). Inside a Transaction the table is locked
    // for id allocation until the transaction ends, so concurrent writers get distinct ids.
    QVariant GetNextID(const QString& table, const QString& field, const BoundSql& criteria = {});

    // A dataset the caller owns, or nullptr with ErrorMessage holding the error, "\r\n" and the SQL.
    std::unique_ptr<Tx11AdoDataSet> OpenRecordSet(const BoundSql& query, bool readOnly = true);

    bool TableExists(const QString& table);
    bool FieldExists(const QString& table, const QString& field);
    bool IndexExists(const QString& table, const QString& index);
    QStringList TableNames();
    QStringList FieldNames(const QString& table);
    QStringList IndexNames(const QString& table);

    // A Settings value as text; a missing row is created with an empty name and the default.
    // Null or empty values read as the default.
    QVariant ReadSetting(int settingId, const QVariant& defaultValue);
    // Writes a Settings row (booleans as "True"/"False"); fills an empty name. Throws DbError.
    void SaveSetting(int settingId, const QString& settingName, const QVariant& value);

    // Re-reads every open dataset of this connection, ignoring failures.
    void Refresh();

    // Runs work as one write transaction: everything it does commits, or nothing does. A DbError
    // thrown by work (or by the commit) rolls back and is kept in ErrorMessage; the result is
    // false. Any other exception rolls back and propagates. Nested calls join the outer one.
    bool Transaction(const std::function<void()>& work);
    bool inTransaction() const;
    // A testing seam: runs right after every write transaction of this connection committed. A
    // DbError it throws is reported as the transaction's failure, as a connection lost after
    // COMMIT went out would be, though the work stays committed.
    void setAfterCommit(std::function<void()> hook) { m_afterCommit = std::move(hook); }
    // Inside a Transaction: keeps other writers off the table's keys until the transaction ends,
    // for "largest plus one" values taken by the caller. Throws DbError.
    void lockForKeys(const QString& table);

    // Runs one statement and returns its rows; throws DbError. For the layer's own modules.
    DbResult query(const QString& sql, const QVariantList& params = {});
    // The same, each row handed to `visit` as the engine reads it; throws DbError.
    void visitRows(const QString& sql, const QVariantList& params, const DbRowVisitor& visit);

    // Text form of a value as the Settings table stores it.
    static QString settingText(const QVariant& value);

private:
    friend class Tx11AdoDataSet;
    void registerDataSet(Tx11AdoDataSet* dataSet);
    void unregisterDataSet(Tx11AdoDataSet* dataSet);
    QVariant aggregate(const QString& function, const QString& alias, const QString& table,
                       const QString& field, const BoundSql& criteria);
    bool fail(const QString& message);
    // A list of names from the backend; empty (with ErrorMessage) when it cannot be read.
    QStringList names(const std::function<QStringList(DbBackend&)>& list);
    // The connection to run on: its own, or one borrowed from the pool now. Throws DbError.
    DbBackend& backend();

    ConnectionParams m_params;
    std::shared_ptr<ConnectionPool> m_pool;
    bool m_poolOpen = false; // Open() was called on a pooled gateway, and Close() not since
    std::unique_ptr<DbBackend> m_backend;
    std::function<void()> m_afterCommit;
    int m_totalUsers = 0;
    QString m_errorMessage;
    std::vector<Tx11AdoDataSet*> m_dataSets;
};

// Builds "WHERE (criteria)" for a non-empty criteria, else nothing.
QString WhereClause(const BoundSql& criteria);
// Convenience: criteria from SQL text and values.
inline BoundSql Where(QString sql, QVariantList params = {})
{
    return {std::move(sql), std::move(params)};
}
