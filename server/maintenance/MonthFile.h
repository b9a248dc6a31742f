#pragma once

#include "BackupError.h"
#include "DbTypes.h"

#include <QDateTime>
#include <QString>

#include <vector>

// What kind of copy a backup set is. Every set this server writes is a full snapshot of the archive
// database; the number is kept in the file so that a later release can add kinds that older ones
// refuse to restore.
enum class BackupSetType : quint32
{
    Full = 1,
};

// One backup set of a month file, as its trailer describes it.
struct BackupSetInfo
{
    int position = 0; // 1 for the month's first set, then in the order they were taken
    BackupSetType type = BackupSetType::Full;
    DbBackendKind backend = DbBackendKind::SQLite; // SQLite: a database file; PostgreSQL: a pg_dump archive
    QDateTime startTime;                           // UTC
    QDateTime finishTime;                          // UTC
    quint64 size = 0;                              // bytes of the snapshot
    quint32 crc32 = 0;                             // CRC-32 of the snapshot
    QString database;                              // the name of the database it was taken of
    quint64 offset = 0;                            // where the snapshot starts in the file

    QString typeName() const;
    QString backendName() const;
};

// The sets of a month file that are complete, in order.
struct MonthFileListing
{
    std::vector<BackupSetInfo> sets;
    quint64 end = 0;      // the file's size: where the next set goes
    bool damaged = false; // some bytes are no complete set (an append cut short, or damage)
};

// The month file: one file per calendar month holding that month's backup sets one after another.
// Sets are only ever appended, and a set counts once it is complete and flushed: an append that fails
// is cut off again, and one cut short by a crash leaves bytes that readers step over to the next set
// header. A set's number is fixed when it is written, so damage to one set costs no other set its
// number or its content. The layout is described in this folder's README.
namespace MonthFile {

// The complete sets of a month file. Throws BackupError when the file cannot be read or is no
// month file.
MonthFileListing read(const QString& path);

// Appends the snapshot in `snapshotFile` as the next set (numbered one past the last complete set),
// with the type, backend, database name and times of `info`; position, size, checksum and offset are
// filled in. The file is created when it does not exist. Throws BackupError (BackupCancelled when
// `cancelled` says so); the month file is then as it was.
BackupSetInfo append(const QString& path, const QString& snapshotFile, const BackupSetInfo& info,
                     const CancelCheck& cancelled = {});

// Copies the snapshot of a set (as read() lists it) into `destination`, checking its size and CRC-32.
// Throws BackupError, removing the partly written destination.
void extract(const QString& path, const BackupSetInfo& set, const QString& destination,
             const CancelCheck& cancelled = {});

} // namespace MonthFile
