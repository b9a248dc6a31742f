/*
 * Turns the archive's table, column and index descriptions into SQL text for SQLite and
 * PostgreSQL. The base SqlDialect builds the CREATE TABLE, ADD COLUMN and CREATE INDEX statements,
 * asking the concrete dialect only for each column's type through typeOf. The two dialects differ
 * in how a length limit is enforced, how a column's type is changed, and whether vx_fold is
 * created by SQL. DialectFor hands out one shared instance of each.
 */
#include "SqlDialect.h"

#include "TextFold.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString plainType(const ColumnDef& c)
{
    // Example: a Bit column named Flag gives "SMALLINT CHECK (Flag IN (0, 1))", and a Text column
    // of length 40 gives "VARCHAR(40)"; LongText falls through to TEXT.
    switch (c.type) {
    case ColumnType::Integer:
        return u"INTEGER"_s;
    case ColumnType::SmallInt:
        return u"SMALLINT"_s;
    case ColumnType::Bit:
        return u"SMALLINT CHECK ("_s + c.name + u" IN (0, 1))"_s;
    case ColumnType::Text:
        return u"VARCHAR("_s + QString::number(c.length) + u')';
    case ColumnType::LongText:
        break;
    }
    return u"TEXT"_s;
}

class SqliteDialect final : public SqlDialect
{
public:
    DbBackendKind kind() const override { return DbBackendKind::SQLite; }
    QStringList foldFunctionSetup() const override { return {}; } // registered on each connection

    // SQLite cannot change a column's type in place: the table is built anew with the described
    // columns it already has, the rows are copied over, and its indexes are made again.
    QStringList alterColumnType(const TableDef& target, const QStringList& currentColumns,
                                const QStringList& currentIndexes, const ColumnDef&) const override
    {
        // Trace: for target Users with columns A, B and C, while the table has only A and C, this
        // builds Users_rebuild(A, C) and copies A and C. It then drops Users and renames
        // Users_rebuild to Users; B is not copied.
        TableDef rebuilt{target.name + u"_rebuild"_s, {}, {}};
        QStringList names;
        for (const ColumnDef& c : target.columns) {
            if (currentColumns.contains(c.name, Qt::CaseInsensitive)) {
                rebuilt.columns.push_back(c);
                names.append(c.name);
            }
        }
        QStringList statements{createTable(rebuilt),
                               u"INSERT INTO "_s + rebuilt.name + u" ("_s + names.join(u", "_s) +
                                   u") SELECT "_s + names.join(u", "_s) + u" FROM "_s + target.name,
                               u"DROP TABLE "_s + target.name,
                               u"ALTER TABLE "_s + rebuilt.name + u" RENAME TO "_s + target.name};
        // Indexes are made after the rename, because dropping the table removed them and
        // createIndex names target.name. Only indexes that existed before are made again.
        for (const IndexDef& index : target.indexes) {
            if (currentIndexes.contains(index.name, Qt::CaseInsensitive))
                statements.append(createIndex(target, index));
        }
        return statements;
    }

protected:
    // SQLite keeps any text in any column; the CHECK makes the length limit as strict as a
    // varchar(n) elsewhere.
    QString typeOf(const ColumnDef& c) const override
    {
        if (c.type == ColumnType::Text)
            return plainType(c) + u" CHECK (length("_s + c.name + u") <= "_s + QString::number(c.length) +
                   u')';
        return plainType(c);
    }
};

class PostgresDialect final : public SqlDialect
{
public:
    DbBackendKind kind() const override { return DbBackendKind::PostgreSQL; }

    QStringList foldFunctionSetup() const override
    {
        // The same rules as FoldText: decompose, drop the listed marks, lower-case A-Z only (so
        // the result never depends on the server's locale).
        QString ranges;
        for (const auto& range : kFoldRemovedRanges) {
            ranges += u"\\u"_s + QString::number(range[0], 16).rightJustified(4, u'0');
            if (range[1] != range[0])
                ranges += u"-\\u"_s + QString::number(range[1], 16).rightJustified(4, u'0');
        }
        // IMMUTABLE lets PostgreSQL use vx_fold in the index expressions that createIndex writes.
        // STRICT makes a null input give null without running the body.
        return {u"CREATE OR REPLACE FUNCTION vx_fold(t text) RETURNS text LANGUAGE sql IMMUTABLE STRICT "
                u"PARALLEL SAFE AS $fold$ SELECT translate(regexp_replace(normalize(t, NFD), '["_s +
                ranges +
                u"]', '', 'g'), 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz') $fold$"_s};
    }

    QStringList alterColumnType(const TableDef& target, const QStringList&, const QStringList&,
                                const ColumnDef& column) const override
    {
        // No length CHECK is added here, because VARCHAR(n) enforces the limit itself in
        // PostgreSQL.
        return {u"ALTER TABLE "_s + target.name + u" ALTER COLUMN "_s + column.name + u" TYPE "_s +
                plainType(column)};
    }

protected:
    QString typeOf(const ColumnDef& c) const override { return plainType(c); }
};

} // namespace

QString SqlDialect::columnDef(const ColumnDef& c) const
{
    QString s = c.name + u' ' + typeOf(c);
    if (c.notNull)
        s += u" NOT NULL"_s;
    // The default is inserted as raw SQL text, so it must already be a valid literal or
    // expression.
    if (c.defaultValue)
        s += u" DEFAULT "_s + *c.defaultValue;
    return s;
}

QString SqlDialect::createTable(const TableDef& table) const
{
    QStringList columns;
    for (const ColumnDef& c : table.columns)
        columns.append(columnDef(c));
    return u"CREATE TABLE "_s + table.name + u" ("_s + columns.join(u", "_s) + u')';
}

QString SqlDialect::addColumn(const TableDef& table, const ColumnDef& column) const
{
    return u"ALTER TABLE "_s + table.name + u" ADD COLUMN "_s + columnDef(column);
}

QString SqlDialect::createIndex(const TableDef& table, const IndexDef& index) const
{
    QStringList parts;
    for (const QString& column : index.columns)
        parts.append(index.foldedColumns.contains(column) ? u"vx_fold("_s + column + u')' : column);
    return (index.unique ? u"CREATE UNIQUE INDEX "_s : u"CREATE INDEX "_s) + index.name + u" ON "_s +
           table.name + u" ("_s + parts.join(u", "_s) + u')';
}

const SqlDialect& DialectFor(DbBackendKind kind)
{
    static const SqliteDialect sqlite;
    static const PostgresDialect postgres;
    // Any kind other than SQLite gets the PostgreSQL dialect.
    return kind == DbBackendKind::SQLite ? static_cast<const SqlDialect&>(sqlite) : postgres;
}
