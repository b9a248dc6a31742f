#pragma once

#include "ArchiveVersion.h"
#include "DbTypes.h"

#include <QString>

#include <functional>

class Tx11AdoConnection;

// Creates every table and index of the archive (and the folding function the indexes use) on an
// empty database. Throws DbError.
void CreateArchiveSchema(Tx11AdoConnection& connection);
// The file types every archive knows, and the starting templates (a value list, custom fields and
// two classes). Throw DbError.
void InsertFileTypes(Tx11AdoConnection& connection);
void InsertStartingTemplates(Tx11AdoConnection& connection);

// What the new-archive dialog collects.
struct NewArchiveRequest
{
    QString archiveName;
    QString storagePath;
    QString groupName;
    QString userName;
    QString password;
    QString confirmPassword;
    QString backupPath; // the server program's folder followed by "BackUp/"
};

// The message pairs of the new-archive dialog, by number.
QString NewArchiveMessage(int id);

// Checks the request in the dialog's order and gives the number of the first message that
// applies (1 to 7), or 0 when the request may go ahead.
int ValidateNewArchive(const NewArchiveRequest& request);

// Creates a new archive: the storage folder, the database (for PostgreSQL the database named in
// `database` is created on the server; for SQLite the file must not exist yet), the schema, the
// file types, the templates, the administrators group, the first user, the root folder with their
// permission rows and the starting settings. Either all of it exists afterwards or none of it:
// on failure whatever was made is removed again. Returns an empty text on success, else the
// message to show. On success `connection` is left open on the new archive.
QString CreateNewArchive(Tx11AdoConnection& connection, const ConnectionParams& database,
                         const NewArchiveRequest& request);

// Whether an open database is an archive: it must hold the tables Classes, ClassFields,
// Doc_Store, Folders and Keywords. Returns an empty text, or the message to show.
QString CheckIsArchive(Tx11AdoConnection& connection);

// The upgrade check: brings an archive of an older release up to kArchiveVersion step by step,
// from the version stored in setting 1, and widens the text columns this release made wider
// (whatever the stored version says), in one transaction (all or none). `progress` is called once
// per version step with a short description. Returns true when the archive is current (whether or
// not anything had to be done); false with `error` holding the reason.
bool UpgradeArchive(Tx11AdoConnection& connection, QString* error = nullptr,
                    const std::function<void(const QString&)>& progress = {});
// Whether the archive needs the upgrade check to do anything: an older version, or a widened
// column still narrower than described.
bool ArchiveNeedsUpgrade(Tx11AdoConnection& connection);

// The declared length in characters of a limited text column of the database as it stands; 0 when
// the table or column is missing or the column's text is unlimited. Throws DbError.
int DeclaredTextLength(Tx11AdoConnection& connection, const QString& table, const QString& column);
