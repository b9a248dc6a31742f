#pragma once

#include "ArchiveSchema.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <stdexcept>
#include <utility>
#include <vector>

// Clients send SQL fragments (criteria texts) for the placeholders of the providers and for the
// criteria of Get_Next_ID and NameExistCount. None of that text ever reaches the database: it is
// parsed by the small grammar below, every name is checked against the archive schema, and the
// condition is rendered again in the common dialect with every value bound as a parameter.

// A refused fragment. The message is English, quotes the offending token and names its position.
class SqlFilterError : public std::runtime_error
{
public:
    explicit SqlFilterError(const QString& message, int position = 0);

    QString message() const { return QString::fromUtf8(what()); }
    // 1-based index of the offending character in the fragment; 0 when the whole text is at fault.
    int position() const { return m_position; }

private:
    int m_position;
};

// Where a fragment stands in its statement, which decides what the text may and must contain.
enum class FilterKind
{
    Condition,          // a condition after a fixed WHERE: "(Doc_Store.Folder_id =5)"
    Criteria,           // the optional condition of Get_Next_ID / NameExistCount; blank means none
    ConditionWithOrder, // a condition, optionally followed by ORDER BY column [ASC|DESC], ...
    WhereClause,        // the whole clause, keyword included: " Where User_ID=5"
    ComparisonTail,     // the rest of a comparison whose left side is the scope's subject: "in (1,2)"
    Value,              // one literal compared for equality with the scope's subject: "1"
};

// One table visible to the fragment. With an alias the table is referred to by the alias only,
// as in "secUsers as Sec1".
struct ScopeTable
{
    ScopeTable(QString tableName, QString aliasName = {})
        : table(std::move(tableName)), alias(std::move(aliasName))
    {}

    QString table;
    QString alias;
};

// The tables of the statement's FROM list that a fragment may refer to.
struct FilterScope
{
    std::vector<ScopeTable> tables;
    // ComparisonTail and Value: the column the text is compared with, e.g. "ClassFields.Class_id".
    QString subject;
};

// A top-level conjunct "column = value" or "column IN (values)": every row the filter lets through
// has one of `values` in that column. Services use it to check whose folder or log is asked for.
struct PinnedColumn
{
    QString qualifier;      // table name or alias, as rendered
    QString table;          // the schema table behind the qualifier
    QString column;         // schema spelling
    QList<QVariant> values; // as bound; text is compared folded
};

// The fragment in the common dialect. Each "?" is bound to the next entry of params.
struct RenderedFilter
{
    QString sql;       // replaces the placeholder: "WHERE ..." for WhereClause, "... ORDER BY ..."
    QString condition; // the condition alone (empty when there is none); wrap it in parentheses
                       // before adding conditions of your own
    QString orderBy;   // "ORDER BY ..." or empty; binds nothing
    QList<QVariant> params;
    QList<PinnedColumn> pinned;
};

// Limits on what a client may send.
inline constexpr int kMaxFilterLength = 64 * 1024; // characters
inline constexpr int kMaxFilterDepth = 64;         // nested parentheses, NOT and sub-selects
inline constexpr int kMaxFilterParams = 30000;     // bound values, below SQLite's variable limit

// Throws SqlFilterError for anything outside the grammar.
//
// ComparisonTail and Value render the whole predicate with the subject on the left
// ("ClassFields.Class_id IN (?, ?)"), so the fixed statement reads "WHERE :P1" for them.
// Text comparisons are rendered through vx_fold on both sides.
RenderedFilter ParseFilter(FilterKind kind, const QString& text, const FilterScope& scope);

// The table and column arguments of Get_Next_ID and NameExistCount: one name, optionally in
// [brackets], compared without regard to case. The result carries the schema's spelling.
const TableDef& RequireTable(const QString& name);
const ColumnDef& RequireColumn(const TableDef& table, const QString& name);
