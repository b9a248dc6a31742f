#pragma once

#include "ArchiveSchema.h"
#include "DbTypes.h"

// What differs between the database engines in the SQL the archive uses: column types in DDL,
// expression indexes, and the folding function. Everything else is written once.
class SqlDialect
{
public:
    virtual ~SqlDialect() = default;
    virtual DbBackendKind kind() const = 0;

    // "CREATE TABLE ..." with types, defaults, NOT NULL and length limits enforced by the engine.
    QString createTable(const TableDef& table) const;
    QString createIndex(const TableDef& table, const IndexDef& index) const;
    // "ALTER TABLE t ADD COLUMN c ..." for one column of the description.
    QString addColumn(const TableDef& table, const ColumnDef& column) const;
    // Statements that make vx_fold available (none where the backend registers it natively).
    virtual QStringList foldFunctionSetup() const = 0;
    // Statements that give an existing column the type of its description. The table as it stands
    // has currentColumns and currentIndexes; whatever it holds is kept.
    virtual QStringList alterColumnType(const TableDef& target, const QStringList& currentColumns,
                                        const QStringList& currentIndexes, const ColumnDef& column) const = 0;

protected:
    // The column's type with whatever constraint makes the engine enforce it.
    virtual QString typeOf(const ColumnDef& column) const = 0;

private:
    QString columnDef(const ColumnDef& column) const;
};

const SqlDialect& DialectFor(DbBackendKind kind);
