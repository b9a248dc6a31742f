/*
 * Brings stored files into line with the committed rows after a stop. SettleStorageJournal reads
 * the storage path once and gives DocumentStorage::settleJournal a callback that settles one entry
 * at a time through SettleJournalItems. That runs DocumentStorage::settleItems inside one
 * transaction and asks StoredFilePlace where each named file should lie. StoredFilePlace throws on
 * failure, while SettleJournalItems turns every failure into error text on the settlement it
 * returns.
 */
#include "StorageJournal.h"

#include "DbTypes.h"
#include "SetupData.h"
#include "Tx11AdoConnection.h"

using namespace Qt::Literals::StringLiterals;

QString StoredFilePlace(Tx11AdoConnection& connection, const QString& storedName, qint32 crc)
{
    // The CRC-32 leads to the rows through its index; the name decides. Every row naming a file is
    // its version or a move's copy of it, so the latest one says where it lies.
    const DbResult r = connection.query(
        u"SELECT Doc_Ver.Folder_ID, Folders.Folder_id, Folders.Map FROM Doc_Ver "
        u"LEFT JOIN Folders ON Folders.Folder_id = Doc_Ver.Folder_ID "
        u"WHERE Doc_Ver.Doc_CRC = ? AND Doc_Ver.Doc_map = ? ORDER BY Doc_Ver.Doc_ver DESC LIMIT 1"_s,
        {crc, storedName});
    if (r.rows.empty())
        return {};
    const QVariantList& row = r.rows.front();
    // A version row whose Folder_ID matches no folder leaves the joined Folders.Folder_id null.
    // That is an inconsistency in the rows, not an absent file, so it throws instead of returning
    // an empty place.
    if (row.value(1).isNull())
        throw StorageError(
            u"The folder (%1) of %2 does not exist."_s.arg(row.value(0).toInt()).arg(storedName));
    const QString storagePath = connection.ReadSetting(SettingStoragePath, u"False"_s).toString();
    return DocumentStorage::folderDirectory(storagePath, row.value(2).toString());
}

DocumentStorage::Settlement SettleJournalItems(Tx11AdoConnection& connection,
                                               const std::vector<DocumentStorage::JournalItem>& items)
{
    DocumentStorage::Settlement done;
    try {
        const bool ran = connection.Transaction([&] {
            done = DocumentStorage::settleItems(items, [&](const QString& storedName, qint32 crc) {
                return StoredFilePlace(connection, storedName, crc);
            });
        });
        // False means the transaction did not commit, and the connection holds the reason. A throw
        // from StoredFilePlace or settleItems lands in the catch instead, before done was
        // assigned, so done keeps only that error.
        if (!ran)
            done.errors.append(connection.ErrorMessage());
    } catch (const std::exception& e) {
        done.errors.append(QString::fromUtf8(e.what()));
    }
    return done;
}

DocumentStorage::Settlement SettleStorageJournal(Tx11AdoConnection& connection)
{
    const QString storagePath = connection.ReadSetting(SettingStoragePath, u"False"_s).toString();
    return DocumentStorage::settleJournal(storagePath,
                                          [&](const std::vector<DocumentStorage::JournalItem>& items) {
                                              return SettleJournalItems(connection, items);
                                          });
}
