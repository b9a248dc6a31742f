#pragma once

#include <QString>

#include <chrono>
#include <functional>

class Tx11AdoConnection;

// One thing the integrity check found wrong.
struct IntegrityFinding
{
    enum class Kind
    {
        MissingFile, // a version row whose file is not where the row says
        DamagedFile, // a container that does not expand, or not to the row's size and CRC-32
        StrayFile,   // a file in the storage folder that no version row names, or a copy of one
                     // lying outside the folder its rows place it in
    };
    Kind kind = Kind::MissingFile;
    qint32 docId = 0; // version findings only
    qint32 version = 0;
    qint32 folderId = 0;
    QString path; // the file concerned; for a missing file, where it should be (empty when unknown)
    QString detail;
    bool removed = false; // a stray the check removed

    // One line for a person: "missing: document 12 version 0 in folder 6: /path: detail".
    QString describe() const;
};

struct IntegrityOptions
{
    // Remove stray files that carry a stored or partial file name. Nothing else is ever changed.
    bool removeStrays = false;
    // Strays younger than this stay even when removing: a running server may be between writing
    // a file and committing its rows.
    std::chrono::seconds strayMinimumAge = std::chrono::hours(1);
};

struct IntegritySummary
{
    qint64 versionRows = 0;
    qint64 filesExpanded = 0;
    qint64 bytesExpanded = 0;
    qint64 missing = 0;
    qint64 damaged = 0;
    qint64 stray = 0;
    qint64 removed = 0;

    bool clean() const { return missing == 0 && damaged == 0 && stray == 0; }
};

// Walks an archive's version rows and storage folder and reports version rows whose file is
// missing, files that no row names, and containers whose expanded size or CRC-32 differ from their
// row. Containers are expanded as a stream into a counting sink, never to disk. It reads only,
// unless asked to remove strays.
class IntegrityCheck final
{
public:
    explicit IntegrityCheck(Tx11AdoConnection& connection) : m_connection(connection) {}
    IntegrityCheck(const IntegrityCheck&) = delete;
    IntegrityCheck& operator=(const IntegrityCheck&) = delete;

    // Calls report for every finding as it is found. Throws DbError or StorageError when the
    // archive cannot be read at all (no storage path, a failing query).
    IntegritySummary run(const IntegrityOptions& options,
                         const std::function<void(const IntegrityFinding&)>& report);

private:
    Tx11AdoConnection& m_connection;
};
