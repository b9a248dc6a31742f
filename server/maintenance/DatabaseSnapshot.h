#pragma once

#include "BackupError.h"
#include "DbTypes.h"

#include <QString>

// Full copies of an archive database: taken while the database is in use, and put back as a whole.
// SQLite copies go through the engine's online backup into a database file; PostgreSQL copies are
// pg_dump archives in its custom format, restored with pg_restore (both run as child processes,
// preferring the programs of the server's own major version).
namespace DatabaseSnapshot {

// Writes a consistent snapshot of the database to `file`. Throws BackupError.
void take(const ConnectionParams& database, const QString& file, const CancelCheck& cancelled = {});

// Replaces the database with the snapshot in `file`. The snapshot is first restored beside the
// database (SQLite: a file in the same folder; PostgreSQL: a new database on the same server), checked
// to be an archive, and only then swapped in: on any failure the database is as it was and
// BackupError says why. Nobody may be using the database meanwhile; PostgreSQL sessions still
// connected to it are ended before the swap. A SQLite snapshot file lying in the archive's folder is
// moved into place rather than copied.
void restore(const ConnectionParams& database, const QString& file);

// The name a set records for the database it was taken of: the SQLite file's name, or the
// PostgreSQL database's name.
QString databaseLabel(const ConnectionParams& database);

// The full path of a PostgreSQL client program ("pg_dump", "pg_restore") for the server's major
// version when it is installed, else the name to be found on PATH.
QString postgresProgram(const QString& name, const ConnectionParams& server);

} // namespace DatabaseSnapshot
