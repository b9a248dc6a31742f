/*
 * Applies a client's batch of row inserts, updates and deletes to one of a fixed set of editable
 * providers. Each provider maps to one archive table, a whitelist of columns and a rule for which
 * right guards a change. ApplyProviderUpdates first checks every change against the caller's
 * rights, then runs all of them in one connection transaction. Each statement is built from the
 * whitelisted column spellings and from the table's first unique index, which serves as the row
 * key. The result is an empty string on success and otherwise a message: either a refusal text or
 * the connection's error after the transaction failed.
 */
#include "ProviderUpdates.h"

#include "ArchiveSchema.h"
#include "DbTypes.h"
#include "Tx11AdoConnection.h"

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

enum class Guard
{
    Principals, // inserts and deletes need CanAddUser, updates CanEditPerm
    Catalogue,  // every change needs CanEditPerm
};

struct EditableProvider
{
    // The provider name a client sends is matched without regard to case; table is the archive
    // table written, and columns are the only names a change may set.
    const char16_t* provider;
    const char16_t* table;
    std::vector<const char16_t*> columns;
    Guard guard;
};

const std::vector<EditableProvider>& editableProviders()
{
    // Built once, on first use. The spellings listed here are the ones that reach the SQL,
    // whatever case the client used.
    static const std::vector<EditableProvider> list{
        {u"SecUser",
         u"secUsers",
         {u"User_id", u"Parent_id", u"User_name", u"User_pass", u"Features", u"Folder_perm", u"Doc_perm",
          u"Expires", u"Expire_date", u"Expired", u"Phone", u"Email"},
         Guard::Principals},
        {u"Doc_Classes", u"Classes", {u"Class_id", u"Class_name"}, Guard::Catalogue},
        {u"Class_Fields", u"ClassFields", {u"Field_id", u"Class_id", u"Allow_Inhirit"}, Guard::Catalogue},
        {u"Custom_Fields",
         u"CustomFields",
         {u"Field_id", u"Field_name", u"Data_type", u"List_id", u"Duplicate"},
         Guard::Catalogue},
        {u"Value_Lists", u"ValueLists", {u"List_id", u"List_name"}, Guard::Catalogue},
        {u"Value_ListD", u"ValueListsD", {u"List_id", u"Row_id", u"Row_data"}, Guard::Catalogue},
    };
    return list;
}

const EditableProvider* findEditable(const QString& provider)
{
    for (const EditableProvider& e : editableProviders()) {
        if (provider.compare(QString::fromUtf16(e.provider), Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

// The schema spelling of an editable column, or nothing.
QString editableColumn(const EditableProvider& e, const QString& name)
{
    for (const char16_t* c : e.columns) {
        if (name.compare(QString::fromUtf16(c), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(c);
    }
    return {};
}

QStringList keyColumns(const TableDef& table)
{
    // The row key is the first unique index of the table; a table with none gives an empty key.
    for (const IndexDef& index : table.indexes) {
        if (index.unique)
            return index.columns;
    }
    return {};
}

// A value of the map under a column name given in any letter case.
std::optional<QVariant> valueOf(const QVariantMap& map, const QString& column)
{
    // Client maps may spell a column in any case, so the first case-insensitive match is used.
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return std::nullopt;
}

} // namespace

QString ApplyProviderUpdates(Tx11AdoConnection& connection, const QString& provider,
                             const std::vector<ProviderRowChange>& changes, const UpdateRights& rights,
                             const std::function<QString(const QString&)>& hashPassword)
{
    const EditableProvider* editable = findEditable(provider);
    if (!editable)
        return u"Provider "_s + provider + u" cannot be changed."_s;
    const TableDef* table = FindArchiveTable(QString::fromUtf16(editable->table));
    const QStringList key = keyColumns(*table);

    // Rights are checked for every change before any statement runs, so one refused change rejects
    // the whole batch with no row written.
    for (const ProviderRowChange& change : changes) {
        const bool structural = change.kind != ProviderRowChange::Kind::Update;
        const bool granted = editable->guard == Guard::Catalogue ? rights.canEditPerm
                             : structural                        ? rights.canAddUser
                                                                 : rights.canEditPerm;
        if (!granted)
            return u"You have no premission to do this task"_s;
    }

    QString failure;
    const bool done = connection.Transaction([&] {
        for (const ProviderRowChange& change : changes) {
            QStringList where;
            QVariantList keyValues;
            // Inserts need no key. Updates and deletes need every key column in change.key, or the
            // whole batch fails.
            if (change.kind != ProviderRowChange::Kind::Insert) {
                for (const QString& k : key) {
                    const auto value = valueOf(change.key, k);
                    if (!value)
                        throw DbError(u"The change does not name the row's "_s + k + u'.');
                    where.append(k + u" = ?"_s);
                    keyValues.append(*value);
                }
            }
            QStringList columns;
            QVariantList values;
            for (auto it = change.values.begin(); it != change.values.end(); ++it) {
                // Each name is mapped to its schema spelling, and any name outside the whitelist
                // fails the batch. Only whitelisted spellings ever become column identifiers.
                const QString column = editableColumn(*editable, it.key());
                if (column.isEmpty())
                    throw DbError(u"Column "_s + it.key() + u" of "_s + provider + u" cannot be changed."_s);
                columns.append(column);
                // User_pass is stored through hashPassword when one is given, and as sent
                // otherwise.
                values.append(column == u"User_pass"_s && hashPassword
                                  ? QVariant(hashPassword(it.value().toString()))
                                  : it.value());
            }
            DbResult result;
            switch (change.kind) {
            case ProviderRowChange::Kind::Insert: {
                if (columns.isEmpty())
                    throw DbError(u"An inserted row has no values."_s);
                QStringList marks(columns.size(), u"?"_s);
                result = connection.query(u"INSERT INTO "_s + table->name + u" ("_s + columns.join(u", "_s) +
                                              u") VALUES ("_s + marks.join(u", "_s) + u')',
                                          values);
                break;
            }
            case ProviderRowChange::Kind::Update: {
                // An update with no values is skipped, so it also escapes the affected-row check
                // below.
                if (columns.isEmpty())
                    continue;
                QStringList sets;
                for (const QString& c : columns)
                    sets.append(c + u" = ?"_s);
                // SET placeholders come first and key placeholders last, matching the order of
                // values followed by keyValues.
                result = connection.query(u"UPDATE "_s + table->name + u" SET "_s + sets.join(u", "_s) +
                                              u" WHERE "_s + where.join(u" AND "_s),
                                          values + keyValues);
                break;
            }
            case ProviderRowChange::Kind::Delete:
                result = connection.query(
                    u"DELETE FROM "_s + table->name + u" WHERE "_s + where.join(u" AND "_s), keyValues);
                break;
            }
            // Another session changed or removed the row meanwhile: nothing of this batch stays.
            if (change.kind != ProviderRowChange::Kind::Insert && result.rowsAffected != 1)
                throw DbError(u"The row changed since it was read; please refresh and try again."_s);
        }
    });
    // On success failure stays empty, which is what callers see as success.
    if (!done)
        failure = connection.ErrorMessage();
    return failure;
}
