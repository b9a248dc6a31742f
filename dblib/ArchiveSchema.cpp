/*
 * Holds the one description of every archive table, with its columns and indexes, and answers
 * case-insensitive look-ups on it. The small helpers fill ColumnDef and IndexDef with the defaults
 * each kind of column gets. buildTables assembles the list once, and ArchiveTables keeps it in a
 * function-local static that FindArchiveTable and TableDef::column search in order. A second
 * static, the spelling table, maps the lower-case form of each table, column and index name to the
 * archive's own spelling. It is built from ArchiveTables on first use and grows through
 * RegisterArchiveSpelling, with every access under one mutex.
 */
#include "ArchiveSchema.h"

#include <QHash>
#include <QMutex>

using namespace Qt::Literals::StringLiterals;

namespace {

// Nullable and without a default unless the caller says otherwise; defaulted columns pass `zero`
// or `all`. For example, integer("Doc_ver", false, zero) gives an Integer column of length 0,
// nullable, with default "0".
ColumnDef integer(const QString& name, bool notNull = false, std::optional<QString> def = std::nullopt)
{
    return {name, ColumnType::Integer, 0, notNull, std::move(def)};
}

ColumnDef smallint(const QString& name, std::optional<QString> def = u"0"_s)
{
    return {name, ColumnType::SmallInt, 0, false, std::move(def)};
}

// The length counts characters, and a text column never gets a default; columns with no limit are
// written out directly as LongText.
ColumnDef text(const QString& name, int length, bool notNull = false)
{
    return {name, ColumnType::Text, length, notNull, std::nullopt};
}

// `folded` names the columns of `columns` that the index compares through the folding function;
// left empty, the index works on the raw values.
IndexDef unique(const QString& name, QStringList columns, QStringList folded = {})
{
    return {name, true, std::move(columns), std::move(folded)};
}

IndexDef plain(const QString& name, QStringList columns, QStringList folded = {})
{
    return {name, false, std::move(columns), std::move(folded)};
}

// The order of the push_back calls is the creation order that ArchiveTables hands out.
std::vector<TableDef> buildTables()
{
    // Shared default literals: "0" for counters and ids, "4095" for the feature and permission
    // columns of users and permission rows.
    const auto zero = std::optional<QString>(u"0"_s);
    const auto all = std::optional<QString>(u"4095"_s);
    std::vector<TableDef> t;

    // Names compare without regard to Latin case or Arabic diacritics, so the unique user name,
    // the unique extension and the name look-ups index the folded form.
    t.push_back(
        {u"secUsers"_s,
         {integer(u"User_id"_s, true), integer(u"Parent_id"_s, false, zero), text(u"User_name"_s, 50, true),
          text(u"User_pass"_s, 128), integer(u"Features"_s, false, all),
          integer(u"Folder_perm"_s, false, all), integer(u"Doc_perm"_s, false, all), smallint(u"Expires"_s),
          integer(u"Expire_date"_s, false, zero), smallint(u"Expired"_s), text(u"Phone"_s, 15),
          text(u"Email"_s, 128)},
         {unique(u"secUsers_K0"_s, {u"User_id"_s}),
          unique(u"secUsers_K1"_s, {u"User_name"_s}, {u"User_name"_s}),
          unique(u"secUsers_K2"_s, {u"Parent_id"_s, u"User_id"_s})}});

    // The unique key means one user can have at most one log row for a given date and time pair.
    t.push_back({u"secLog"_s,
                 {integer(u"Log_date"_s, true), integer(u"Log_time"_s, true), integer(u"User_id"_s, true),
                  integer(u"Op_security"_s, false, zero), integer(u"Op_folder"_s, false, zero),
                  integer(u"Op_doc"_s, false, zero), text(u"OP_Remarks"_s, 100)},
                 {unique(u"secLog_K0"_s, {u"Log_date"_s, u"Log_time"_s, u"User_id"_s})}});

    t.push_back({u"Settings"_s,
                 {integer(u"Setting_id"_s, true), text(u"Setting_name"_s, 50), text(u"Setting_value"_s, 128)},
                 {unique(u"Settings_K0"_s, {u"Setting_id"_s})}});

    // Folder_Code is unlimited text and has no helper for that type, so its ColumnDef is spelled
    // out in full.
    t.push_back({u"Folders"_s,
                 {integer(u"Folder_id"_s, true),
                  integer(u"Parent_id"_s, false, zero),
                  {u"Folder_Code"_s, ColumnType::LongText, 0, false, std::nullopt},
                  integer(u"Class_ID"_s, false, zero),
                  text(u"Caption"_s, 64),
                  integer(u"Doc_count"_s, false, zero),
                  text(u"Map"_s, 50),
                  smallint(u"Locked"_s),
                  integer(u"User_id"_s, false, zero)},
                 {unique(u"Folders_K0"_s, {u"Folder_id"_s}),
                  unique(u"Folders_K1"_s, {u"Parent_id"_s, u"Folder_id"_s}),
                  plain(u"Folders_K2"_s, {u"Caption"_s}, {u"Caption"_s})}});

    // Doc_path allows 2048 characters, the widest limited column here.
    t.push_back(
        {u"Doc_Store"_s,
         {integer(u"Doc_id"_s, true), smallint(u"Doc_type"_s), text(u"Doc_name"_s, 256),
          integer(u"Folder_id"_s, true), integer(u"Class_id"_s, false, zero),
          integer(u"Parent_Class_ID"_s, false, zero), text(u"Remarks"_s, 250), smallint(u"Shortcut"_s),
          integer(u"Link_id"_s, false, zero), smallint(u"Status_id"_s),
          integer(u"Status_date"_s, false, zero), text(u"Doc_path"_s, 2048), smallint(u"Locked"_s),
          integer(u"User_id"_s, false, zero), integer(u"Doc_ver"_s, false, zero)},
         {unique(u"Doc_Store_K0"_s, {u"Doc_id"_s}),
          plain(u"Doc_Store_K1"_s, {u"Doc_name"_s}, {u"Doc_name"_s}),
          plain(u"Doc_Store_K2"_s, {u"Folder_id"_s, u"Doc_id"_s}), plain(u"Doc_Store_K3"_s, {u"Status_id"_s}),
          plain(u"Doc_Store_K4"_s, {u"Status_date"_s}), plain(u"Doc_Store_K5"_s, {u"Class_id"_s})}});

    t.push_back(
        {u"Doc_Ver"_s,
         {integer(u"Folder_ID"_s, true), integer(u"Doc_id"_s, true), integer(u"Doc_ver"_s, false, zero),
          integer(u"Date_in"_s, false, zero), integer(u"Time_In"_s, false, zero), text(u"Doc_map"_s, 50),
          integer(u"Doc_size"_s, false, zero), integer(u"Doc_CRC"_s, false, zero), text(u"Remarks"_s, 250),
          integer(u"User_id"_s)},
         {unique(u"Doc_Ver_K0"_s, {u"Folder_ID"_s, u"Doc_id"_s, u"Doc_ver"_s}),
          plain(u"Doc_Ver_K1"_s, {u"Date_in"_s}), plain(u"Doc_Ver_K2"_s, {u"User_id"_s}),
          plain(u"Doc_Ver_K3"_s, {u"Doc_CRC"_s}), plain(u"Doc_Ver_K4"_s, {u"Date_in"_s}),
          // The document lists join each document to its current version.
          plain(u"Doc_Ver_K5"_s, {u"Doc_id"_s, u"Doc_ver"_s})}});

    // Type_id is a SmallInt that must not be null and has no default, which the smallint helper
    // cannot express, so it is written out in full.
    t.push_back({u"File_Type"_s,
                 {{u"Type_id"_s, ColumnType::SmallInt, 0, true, std::nullopt},
                  text(u"Description"_s, 100),
                  text(u"File_ext"_s, 50)},
                 {unique(u"File_Type_K0"_s, {u"Type_id"_s}),
                  unique(u"File_Type_K1"_s, {u"File_ext"_s}, {u"File_ext"_s})}});

    t.push_back({u"ValueLists"_s,
                 {integer(u"List_id"_s, true), text(u"List_name"_s, 64, true)},
                 {unique(u"ValueLists_K0"_s, {u"List_id"_s})}});

    t.push_back({u"ValueListsD"_s,
                 {integer(u"List_id"_s, true), integer(u"Row_id"_s, true), text(u"Row_data"_s, 64, true)},
                 {unique(u"ValueListsD_K0"_s, {u"List_id"_s, u"Row_id"_s})}});

    t.push_back({u"CustomFields"_s,
                 {integer(u"Field_id"_s, true), text(u"Field_name"_s, 32, true), smallint(u"Data_type"_s),
                  integer(u"List_id"_s), smallint(u"Duplicate"_s, u"1"_s)},
                 {unique(u"CustomFields_K0"_s, {u"Field_id"_s}),
                  plain(u"CustomFields_K1"_s, {u"Field_name"_s}, {u"Field_name"_s})}});

    t.push_back({u"Classes"_s,
                 {integer(u"Class_id"_s, true), text(u"Class_name"_s, 64, true)},
                 {unique(u"Classes_K0"_s, {u"Class_id"_s})}});

    // A Bit column with default "0" has no helper, so its ColumnDef is spelled out.
    t.push_back({u"ClassFields"_s,
                 {integer(u"Field_id"_s, true),
                  integer(u"Class_id"_s, true),
                  {u"Allow_Inhirit"_s, ColumnType::Bit, 0, false, u"0"_s}},
                 {unique(u"ClassFields_K0"_s, {u"Field_id"_s, u"Class_id"_s}),
                  plain(u"ClassFields_K1"_s, {u"Class_id"_s})}});

    t.push_back(
        {u"Keywords"_s,
         {text(u"Keyword"_s, 24, true), integer(u"Doc_id"_s, true), integer(u"Folder_ID"_s, false, zero)},
         // Keywords are searched through the folding comparison like every name.
         {unique(u"Keywords_K0"_s, {u"Keyword"_s, u"Folder_ID"_s, u"Doc_id"_s}),
          plain(u"Keywords_K1"_s, {u"Keyword"_s, u"Doc_id"_s}, {u"Keyword"_s})}});

    t.push_back({u"VellumexInfo"_s,
                 {integer(u"Doc_id"_s, true), integer(u"Folder_ID"_s, false, zero),
                  integer(u"Field_id"_s, true), text(u"Field_data"_s, 100)},
                 {unique(u"VellumexInfo_K0"_s, {u"Doc_id"_s, u"Folder_ID"_s, u"Field_id"_s}),
                  plain(u"VellumexInfo_K1"_s, {u"Field_id"_s, u"Folder_ID"_s, u"Field_data"_s})}});

    t.push_back(
        {u"SecFolderDoc"_s,
         {integer(u"User_id"_s, true), integer(u"Folder_ID"_s, true), integer(u"Doc_ID"_s, false, zero),
          integer(u"Folder_perm"_s, false, all), integer(u"Doc_perm"_s, false, all)},
         {unique(u"SecDocFolder_K0"_s, {u"User_id"_s, u"Folder_ID"_s, u"Doc_ID"_s})}});

    // Each pair of related documents is stored at most once in this direction; the key says
    // nothing about the reverse pair.
    t.push_back({u"Doc_RelationShips"_s,
                 {integer(u"Doc_id"_s, true), integer(u"Rel_Doc_ID"_s, true)},
                 {unique(u"Doc_RelationShips_K0"_s, {u"Doc_id"_s, u"Rel_Doc_ID"_s})}});

    // The queue of versions whose text is still to be read for the contents search: one row per
    // stored version, written in the transaction that stores the version (TextIndexStore.h).
    t.push_back({u"Text_Queue"_s,
                 {integer(u"Doc_id"_s, true), integer(u"Doc_ver"_s, true), smallint(u"State"_s),
                  integer(u"Attempts"_s, false, zero), integer(u"State_time"_s, false, zero),
                  integer(u"Pages"_s, false, zero), text(u"Reason"_s, 250)},
                 {unique(u"Text_Queue_K0"_s, {u"Doc_id"_s, u"Doc_ver"_s}),
                  plain(u"Text_Queue_K1"_s, {u"State"_s, u"Doc_id"_s})}});

    // The text of each document's indexed version, kept to cut the snippets of search results from.
    t.push_back({u"Text_Body"_s,
                 {integer(u"Doc_id"_s, true),
                  integer(u"Doc_ver"_s, true),
                  {u"Body"_s, ColumnType::LongText, 0, false, std::nullopt}},
                 {unique(u"Text_Body_K0"_s, {u"Doc_id"_s})}});
    // The vector is returned by value and kept only by ArchiveTables' static.
    return t;
}

// Qt's case-insensitive comparison only ignores letter case; unlike the database's folding
// function, diacritics still count here.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Linear scan in which the first match wins; the pointer stays valid as long as the TableDef does,
// which for tables from ArchiveTables is the whole program run.
const ColumnDef* TableDef::column(const QString& columnName) const
{
    for (const ColumnDef& c : columns) {
        if (sameName(c.name, columnName))
            return &c;
    }
    return nullptr;
}

// Built on the first call, with C++ guaranteeing that a function-local static is initialised only
// once even across threads; it is const afterwards, so look-ups need no lock.
const std::vector<TableDef>& ArchiveTables()
{
    static const std::vector<TableDef> tables = buildTables();
    return tables;
}

// The returned pointer points into the static vector and never dangles.
const TableDef* FindArchiveTable(const QString& tableName)
{
    for (const TableDef& t : ArchiveTables()) {
        if (sameName(t.name, tableName))
            return &t;
    }
    return nullptr;
}

namespace {

// The mutex guards byLower because RegisterArchiveSpelling may add entries while other threads
// read.
struct SpellingTable
{
    QMutex mutex;
    QHash<QString, QString> byLower;

    SpellingTable()
    {
        // Table and index names are inserted unconditionally and overwrite an earlier entry with
        // the same lower-case form. A column name only fills a gap, so the first table that has a
        // column decides its spelling: "folder_id" maps to Folders' "Folder_id", not to the
        // "Folder_ID" of later tables.
        for (const TableDef& t : ArchiveTables()) {
            byLower.insert(t.name.toLower(), t.name);
            for (const ColumnDef& c : t.columns) {
                if (!byLower.contains(c.name.toLower()))
                    byLower.insert(c.name.toLower(), c.name);
            }
            for (const IndexDef& i : t.indexes)
                byLower.insert(i.name.toLower(), i.name);
        }
    }
};

// Built on the first call of either ArchiveSpelling or RegisterArchiveSpelling.
SpellingTable& spellings()
{
    static SpellingTable table;
    return table;
}

} // namespace

// Look-up on the lower-case form, so "DOC_STORE" gives "Doc_Store"; a name that is not in the
// table comes back exactly as passed.
QString ArchiveSpelling(const QString& name)
{
    SpellingTable& t = spellings();
    QMutexLocker lock(&t.mutex);
    return t.byLower.value(name.toLower(), name);
}

// Never replaces a spelling already known, so an alias differing only in case from a schema name
// keeps the schema's spelling, and registering the same name twice changes nothing.
void RegisterArchiveSpelling(const QString& name)
{
    SpellingTable& t = spellings();
    QMutexLocker lock(&t.mutex);
    if (!t.byLower.contains(name.toLower()))
        t.byLower.insert(name.toLower(), name);
}
