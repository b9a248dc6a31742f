/*
 * Serves one session's general document-service calls over one database connection. Most methods
 * run their body through guarded, which clears the error text and turns any exception into the
 * failure value. Writes go through writeAll, so they either commit as one transaction or throw.
 * OpenProvider reads a named provider's rows and then filters them in memory: by a document's
 * folder column, by the folder each listed document lies in now, and by user for the activity log.
 */
#include "TdocAdmin.h"

#include "ArchiveVersion.h"
#include "DbTypes.h"
#include "SetupData.h"
#include "SqlFilter.h"
#include "Tx11AdoConnection.h"

#include <QHash>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace {

// Document providers and the column that names the folder each row's document lies in.
const std::pair<const char16_t*, const char16_t*> kDocumentFolderColumns[] = {
    {u"Doc_Store", u"Folder_id"},        {u"DocList", u"Folder_id"},       {u"DocList1", u"Folder_id"},
    {u"Doc_Search", u"Folder_id"},       {u"FolderDetails", u"Folder_id"}, {u"Doc_His", u"Folder_id"},
    {u"Doc_Relationship", u"Folder_id"},
};

// Providers whose rows name a document but not the folder it lies in now (a version row keeps the
// folder it was made in): their documents' folders are looked up.
const std::pair<const char16_t*, const char16_t*> kDocumentIdColumns[] = {
    {u"Doc_Ver", u"Doc_id"},
    {u"Keywords", u"Doc_id"},
};

// Scans the table without regard to case and returns the provider's column. An empty string means
// the provider is not listed, and the caller then applies no filter of that kind.
template <size_t N>
QString columnOf(const std::pair<const char16_t*, const char16_t*> (&table)[N], const QString& provider)
{
    for (const auto& [name, column] : table) {
        if (provider.compare(QString::fromUtf16(name), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(column);
    }
    return {};
}

// The folders the documents lie in, for the ids given (documents that do not exist are left out).
QHash<qint32, qint32> foldersOf(Tx11AdoConnection& connection, const QSet<qint32>& docs)
{
    QHash<qint32, qint32> folders;
    const QList<qint32> ids(docs.begin(), docs.end());
    constexpr qsizetype kBatch = 500;
    // Ids go in batches of at most 500 placeholders, so 1200 ids make three queries of 500, 500
    // and 200. An id with no Doc_Store row gets no entry.
    for (qsizetype at = 0; at < ids.size(); at += kBatch) {
        QVariantList params;
        QStringList marks;
        for (qsizetype i = at; i < qMin(at + kBatch, ids.size()); ++i) {
            params.append(ids[i]);
            marks.append(u"?"_s);
        }
        const DbResult r = connection.query(u"SELECT Doc_id, Folder_id FROM Doc_Store WHERE Doc_id IN ("_s +
                                                marks.join(u", "_s) + u')',
                                            params);
        for (const QVariantList& row : r.rows)
            folders.insert(row.value(0).toInt(), row.value(1).toInt());
    }
    return folders;
}

} // namespace

TdocAdmin::TdocAdmin(Tx11AdoConnection& connection, ServerEnvironment environment)
    : m_connection(connection), m_environment(std::move(environment)), m_provs(connection),
      m_foldDocSec(connection)
{}

void TdocAdmin::writeAll(Tx11AdoConnection& connection, const std::function<void()>& work)
{
    if (!connection.Transaction(work))
        throw DbError(connection.ErrorMessage());
}

void TdocAdmin::require(bool granted)
{
    if (!granted)
        throw RefusalError(TFolderDocSecurity::NoPermissionMessage());
}

DbResult TdocAdmin::OpenProvider(const QString& name, const ProviderReader& reader)
{
    Tx11ProviderItem* item = m_provs.find(name);
    if (!item)
        throw NotFoundError(u"SetParams: Provider name ("_s + name + u") not found."_s);
    DbResult rows = item->read();
    // Removes every row for which hidden answers true at the named column. A provider without that
    // column is an error, rather than every row staying visible.
    const auto dropIf = [&](const QString& columnName, const std::function<bool(const QVariant&)>& hidden) {
        const int column = rows.columnIndex(columnName);
        if (column < 0)
            throw DbError(u"The provider %1 has no column %2."_s.arg(item->Name(), columnName));
        std::erase_if(rows.rows, [&](const QVariantList& row) { return hidden(row.value(column)); });
    };
    if (const QString folderColumn = columnOf(kDocumentFolderColumns, item->Name());
        !folderColumn.isEmpty()) {
        // Rows without a document (a report's empty folders) name no document to hide.
        dropIf(folderColumn, [&](const QVariant& folder) {
            // A row stays only when its folder value is invalid or a folderVisible test accepts
            // the folder. With no test set, every row naming a folder is dropped.
            return folder.isValid() && !(reader.folderVisible && reader.folderVisible(folder.toInt()));
        });
    }
    if (const QString docColumn = columnOf(kDocumentIdColumns, item->Name()); !docColumn.isEmpty()) {
        const int column = rows.columnIndex(docColumn);
        // The set collapses repeated ids, so a document named by many version or keyword rows
        // costs one lookup.
        QSet<qint32> docs;
        for (const QVariantList& row : rows.rows)
            docs.insert(row.value(column).toInt());
        const QHash<qint32, qint32> folders = foldersOf(m_connection, docs);
        dropIf(docColumn, [&](const QVariant& doc) {
            const auto it = folders.constFind(doc.toInt());
            // A document missing from Doc_Store has no current folder, so its rows are dropped
            // along with the hidden ones.
            return it == folders.cend() || !(reader.folderVisible && reader.folderVisible(it.value()));
        });
    }
    // The activity log of other users is for those who may view it.
    if (item->Name().compare(u"User_log"_s, Qt::CaseInsensitive) == 0 && !reader.readsEveryLog)
        dropIf(u"User_id"_s, [&](const QVariant& user) { return user.toInt() != reader.userId; });
    return rows;
}

qint32 TdocAdmin::Get_Next_ID(const QString& TableName, const QString& FieldName, const QString& Criteria)
{
    return guarded<qint32>(0, [&] {
        const TableDef& table = RequireTable(TableName);
        const ColumnDef& column = RequireColumn(table, FieldName);
        // The criteria are parsed as a filter scoped to this one table. They reach GetNextID as
        // rendered SQL with separate parameters, beside the table and column names that the
        // definitions return.
        const RenderedFilter criteria =
            ParseFilter(FilterKind::Criteria, Criteria, FilterScope{{{table.name}}, {}});
        const QVariant next =
            m_connection.GetNextID(table.name, column.name, BoundSql{criteria.sql, criteria.params});
        // An invalid value means the database failed. guarded turns this DbError into 0 and keeps
        // the connection's text.
        if (!next.isValid())
            throw DbError(m_connection.ErrorMessage());
        return next.toInt();
    });
}

QString TdocAdmin::GetVersion()
{
    return guarded<QString>({}, [&] {
        return m_connection.ReadSetting(SettingVersion, QString::fromUtf16(kArchiveVersion)).toString();
    });
}

bool TdocAdmin::SetProviderParams(const QString& pProviderName, const QString& pParams)
{
    m_errorMsg.clear();
    m_errorMsg = m_provs.SetParams(pProviderName, pParams);
    return m_errorMsg.isEmpty();
}

bool TdocAdmin::SetProviderSQL(const QString& pProviderName, const QString&, const QString&)
{
    // Any statement sent for any provider is refused, and the text names the provider.
    m_errorMsg = u"The statement of provider "_s + pProviderName + u" cannot be replaced."_s;
    return false;
}

QString TdocAdmin::ReadGeneralSetting(qint32 Set_Id, const QString& Set_DefaultValue)
{
    return guarded<QString>({},
                            [&] { return m_connection.ReadSetting(Set_Id, Set_DefaultValue).toString(); });
}

void TdocAdmin::SaveGeneralSetting(qint32 Set_Id, const QString& Set_Name, const QString& Set_DefaultValue)
{
    guarded<bool>(false, [&] {
        // Clients keep only the label printer's serial here; the archive's own settings (storage
        // path, backups, naming) change on the server.
        if (Set_Id != SettingLastBarcodeDocSerial)
            throw RefusalError(u"Setting %1 can only be changed on the server."_s.arg(Set_Id));
        bool number = false;
        // Surrounding spaces are trimmed, and text such as "12a" or "-3" is refused.
        const qint64 serial = Set_DefaultValue.trimmed().toLongLong(&number);
        if (!number || serial < 0)
            throw DbError(u"The label serial \"%1\" is not a whole number."_s.arg(Set_DefaultValue));
        // Two workstations may print at once: compare and store in one transaction, keeping the
        // larger serial, so that the stored one never goes back.
        writeAll(m_connection, [&] {
            // The Settings lock comes before the read, so the comparison and the store belong
            // together. With 120 stored, a save of 118 writes nothing, and a save of 121 stores
            // 121.
            m_connection.lockForKeys(u"Settings"_s);
            // A missing setting reads as "0", so the first serial above zero is stored.
            const qint64 stored = m_connection.ReadSetting(Set_Id, u"0"_s).toString().trimmed().toLongLong();
            if (serial > stored)
                m_connection.SaveSetting(Set_Id, Set_Name, QString::number(serial));
        });
        return true;
    });
}

qint32 TdocAdmin::NameExistCount(const QString& TableName, const QString& Cri)
{
    return guarded<qint32>(0, [&] {
        const TableDef& table = RequireTable(TableName);
        const RenderedFilter criteria =
            ParseFilter(FilterKind::Criteria, Cri, FilterScope{{{table.name}}, {}});
        // Counts the rows that match criteria parsed as in Get_Next_ID.
        return qint32(m_connection.DCount(table.name, BoundSql{criteria.sql, criteria.params}));
    });
}
