#pragma once

#include "BackupError.h"

#include <QString>

// The day file of the storage folder: a zip of every file and folder under it, with paths relative
// to it. Stored files are compressed containers already, so entries are stored as they are.
namespace StorageZip {

struct ZipSummary
{
    qint64 files = 0;
    qint64 folders = 0;
    qint64 bytes = 0; // of the files
};

// Writes the zip of everything under `folder` to `zipFile`, which must not exist yet. Whatever lies
// under `excluded` (the backup folder, when it is inside the storage folder) is left out. The zip
// appears complete or not at all. Throws BackupError (BackupCancelled when `cancelled` says so).
ZipSummary zipFolder(const QString& folder, const QString& zipFile, const QString& excluded = {},
                     const CancelCheck& cancelled = {});

// Makes `folder` hold exactly what the zip holds: the zip is extracted beside the folder and the two
// are then swapped, after which the previous content is removed. The folder `excluded` (the backup
// folder, when it is inside the storage folder) is carried over unchanged. A zip whose entry names
// would lead outside the folder is refused as a whole. Throws BackupError; the folder is then
// unchanged.
ZipSummary restoreFolder(const QString& zipFile, const QString& folder, const QString& excluded = {});

} // namespace StorageZip
