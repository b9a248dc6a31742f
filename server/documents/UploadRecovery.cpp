/*
 * Removes uncommitted upload files. For each journal entry it counts Doc_Ver rows with that CRC-32
 * and stored name, and any count above zero keeps the file.
 */
#include "UploadRecovery.h"

#include "SetupData.h"
#include "Tx11AdoConnection.h"

using namespace Qt::Literals::StringLiterals;

DocumentStorage::UnfinishedUploads RemoveUnfinishedUploads(Tx11AdoConnection& connection)
{
    const QString storagePath = connection.ReadSetting(SettingStoragePath, u"False"_s).toString();
    return DocumentStorage::removeUnfinishedUploads(storagePath, [&](const QString& storedName, qint32 crc) {
        // The CRC-32 leads to the row through its index; the name decides.
        const DbResult r = connection.query(
            u"SELECT COUNT(*) FROM Doc_Ver WHERE Doc_CRC = ? AND Doc_map = ?"_s, {crc, storedName});
        return r.rows.front().value(0).toLongLong() > 0;
    });
}
