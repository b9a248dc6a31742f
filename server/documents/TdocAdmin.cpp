#include "TdocAdmin.h"

#include "DbTypes.h"
#include "SetupData.h"
#include "SqlFilter.h"
#include "Tx11AdoConnection.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Document providers and the column that names the folder each row's document lies in.
const std::pair<const char16_t*, const char16_t*> kDocumentFolderColumns[] = {
    {u"Doc_Store", u"Folder_id"},        {u"DocList", u"Folder_id"},       {u"DocList1", u"Folder_id"},
    {u"Doc_Search", u"Folder_id"},       {u"FolderDetails", u"Folder_id"}, {u"Doc_His", u"Folder_id"},
    {u"Doc_Relationship", u"Folder_id"}, {u"Doc_Ver", u"Folder_ID"},
};

QString folderColumnOf(const QString& provider)
{
    for (const auto& [name, column] : kDocumentFolderColumns) {
        if (provider.compare(QString::fromUtf16(name), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(column);
    }
    return {};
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
        throw DbError(TFolderDocSecurity::NoPermissionMessage());
}

DbResult TdocAdmin::OpenProvider(const QString& name, const std::function<bool(qint32)>& folderVisible)
{
    Tx11ProviderItem* item = m_provs.find(name);
    if (!item)
        throw DbError(u"SetParams: Provider name ("_s + name + u") not found."_s);
    DbResult rows = item->open();
    const QString folderColumn = folderColumnOf(item->Name());
    const int column = folderColumn.isEmpty() ? -1 : rows.columnIndex(folderColumn);
    if (column >= 0 && folderVisible) {
        std::erase_if(rows.rows, [&](const QVariantList& row) {
            const QVariant folder = row.value(column);
            // Rows without a document (a report's empty folders) name no document to hide.
            return folder.isValid() && !folderVisible(folder.toInt());
        });
    }
    return rows;
}

qint32 TdocAdmin::Get_Next_ID(const QString& TableName, const QString& FieldName, const QString& Criteria)
{
    return guarded<qint32>(0, [&] {
        const TableDef& table = RequireTable(TableName);
        const ColumnDef& column = RequireColumn(table, FieldName);
        const RenderedFilter criteria =
            ParseFilter(FilterKind::Criteria, Criteria, FilterScope{{{table.name}}, {}});
        const QVariant next =
            m_connection.GetNextID(table.name, column.name, BoundSql{criteria.sql, criteria.params});
        if (!next.isValid())
            throw DbError(m_connection.ErrorMessage());
        return next.toInt();
    });
}

QString TdocAdmin::GetVersion()
{
    return guarded<QString>({},
                            [&] { return m_connection.ReadSetting(SettingVersion, u"1.0.28"_s).toString(); });
}

bool TdocAdmin::SetProviderParams(const QString& pProviderName, const QString& pParams)
{
    m_errorMsg.clear();
    m_errorMsg = m_provs.SetParams(pProviderName, pParams);
    return m_errorMsg.isEmpty();
}

bool TdocAdmin::SetProviderSQL(const QString& pProviderName, const QString&, const QString&)
{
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
            throw DbError(u"Setting %1 can only be changed on the server."_s.arg(Set_Id));
        bool number = false;
        const qint64 serial = Set_DefaultValue.trimmed().toLongLong(&number);
        if (!number || serial < 0)
            throw DbError(u"The label serial \"%1\" is not a whole number."_s.arg(Set_DefaultValue));
        // Two workstations may print at once: compare and store in one transaction, keeping the
        // larger serial, so that the stored one never goes back.
        writeAll(m_connection, [&] {
            m_connection.lockForKeys(u"Settings"_s);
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
        return qint32(m_connection.DCount(table.name, BoundSql{criteria.sql, criteria.params}));
    });
}
