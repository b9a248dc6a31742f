#pragma once

#include "DbTypes.h"

#include <memory>

class SqlDialect;

// One open connection to one database engine. Statements are in the common dialect with "?" for
// bound values; the backend translates placeholders as its engine needs. Every failure throws
// DbError with the engine's own message.
class DbBackend
{
public:
    virtual ~DbBackend() = default;

    virtual void open(const ConnectionParams& params) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual const SqlDialect& dialect() const = 0;

    // Runs one statement; rows, when it yields any, are read completely.
    virtual DbResult execute(const QString& sql, const QVariantList& params = {}) = 0;
    // Runs one statement and hands each row to `visit` in turn, for results too large to be
    // worth a variant per value.
    virtual void visitRows(const QString& sql, const QVariantList& params, const DbRowVisitor& visit) = 0;

    // A write transaction takes the write lock at once, so that "largest id plus one" read
    // inside it stays the largest until it commits.
    virtual void beginWrite() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    // Serialises id allocation on a table for the rest of the current transaction.
    virtual void lockForIds(const QString& table) = 0;

    // Before another user takes the connection over: ends a transaction the last user left open.
    // False when the connection can no longer be used (its server went away), so it is closed.
    virtual bool readyForReuse() = 0;

    virtual QStringList tableNames() = 0;
    virtual QStringList columnNames(const QString& table) = 0;
    virtual QStringList indexNames(const QString& table) = 0;
};

std::unique_ptr<DbBackend> MakeBackend(DbBackendKind kind);
