#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The archive's tables, columns and indexes, described once. The DDL of both database backends,
// the checks of the filter grammar and the upgrade steps are all derived from this description.

enum class ColumnType
{
    Integer,  // 32-bit signed
    SmallInt, // Tinyint and Smallint columns
    Bit,      // 0 or 1
    Text,     // text limited to `length` characters, refused beyond it
    LongText, // unlimited text
};

struct ColumnDef
{
    QString name;
    ColumnType type = ColumnType::Integer;
    int length = 0; // characters, for Text
    bool notNull = false;
    std::optional<QString> defaultValue; // SQL literal text, e.g. "0", "4095"

    bool isText() const { return type == ColumnType::Text || type == ColumnType::LongText; }
};

struct IndexDef
{
    QString name;
    bool unique = false;
    QStringList columns;
    QStringList foldedColumns; // columns compared through the folding function in this index
};

struct TableDef
{
    QString name;
    std::vector<ColumnDef> columns;
    std::vector<IndexDef> indexes;

    // Case-insensitive lookup; nullptr when the table has no such column.
    const ColumnDef* column(const QString& columnName) const;
};

// Every table of an archive, in creation order.
const std::vector<TableDef>& ArchiveTables();
// Case-insensitive lookup; nullptr when the archive has no such table.
const TableDef* FindArchiveTable(const QString& tableName);

// The archive's own spelling of a table, column, index or well-known column alias given in any
// letter case ("doc_store" gives "Doc_Store"); a name the archive does not know comes back as given.
QString ArchiveSpelling(const QString& name);
// Makes a result alias known to ArchiveSpelling (providers register the aliases they use).
void RegisterArchiveSpelling(const QString& name);
