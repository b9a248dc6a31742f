#pragma once

#include <QString>

#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

class IncomingFile;

// A failure of the storage folder (a file that cannot be written, moved or read); what() is a plain
// English sentence that the module keeps as its error text.
class StorageError : public std::runtime_error
{
public:
    explicit StorageError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Where the archive keeps the files of document versions. Every folder's files lie in the folder's
// storage sub-folder (its Map) directly under the storage path; the root folder, whose Map is
// empty, keeps them in the storage path itself. Stored file names are made here, never taken from a
// client, so nothing a client sends can name a path on the server.
namespace DocumentStorage {

// The directory of a folder's files. Throws StorageError when the storage path is not set or when
// the Map would lead anywhere but one level below it.
QString folderDirectory(const QString& storagePath, const QString& map);
// A fresh stored file name: the 16 bytes of a new random GUID in memory order as 32 upper-case
// hexadecimal digits.
QString newFileName();
// True for a name newFileName could have made (what a version row may name as its file).
bool isStoredFileName(const QString& name);
// True for the name of a file that was being received when its upload or its server stopped.
bool isPartialFileName(const QString& name);
// The name a file is received under before it is renamed to its stored name.
QString partialFileName(const QString& storedName);

// The folder of the storage journal, directly under the storage path. Every change to the
// storage folder that rows must follow or precede has one entry there from before the first file
// changes until the files agree with the committed rows: an upload (from before its file is
// created until its rows are committed or its file is removed), a group of uploads, a move and a
// delete. An entry names the places its files may lie in (directory, stored name and the CRC-32
// the rows carry) and stays locked (flock) by the process doing the change, so that another process
// settles it only when that one is gone.
QString journalDirectory(const QString& storagePath);

// One place a journal entry names: a stored file in one directory.
struct JournalItem
{
    QString directory;
    QString storedName;
    qint32 crc = 0;
};

// Where the rows say a stored file lies: its directory, or an empty string when no row names it.
// Throws DbError or StorageError when that cannot be told.
using PlaceOf = std::function<QString(const QString& storedName, qint32 crc)>;

// What settling entries did.
struct Settlement
{
    int entries = 0;      // entries settled (or found settled) and removed
    int filesRemoved = 0; // files the rows do not name where they lay, removed
    int filesMoved = 0;   // files moved to where the rows say they lie
    QStringList errors;   // entries or files that could not be handled (left for the next time)

    void add(const Settlement& other);
};

// Makes the files the items name agree with the rows, whatever the change was and however far it
// got: for each stored name, a partial file is removed; a file no row names is removed from every
// place named; otherwise the file is moved where the rows say when it lies only in another place
// named, and then every other copy goes. Run it while the rows cannot change (inside a writing
// transaction), so that another process's change of the same file cannot come in between.
Settlement settleItems(const std::vector<JournalItem>& items, const PlaceOf& placeOf);

// Settles every entry no running process holds; `settleEntry` settles one entry's items (through
// settleItems, inside a writing transaction). Entries whose items are settled without error go.
// Only the journal is read; the storage folder is never walked.
Settlement settleJournal(const QString& storagePath,
                         const std::function<Settlement(const std::vector<JournalItem>&)>& settleEntry);

// Flushes the data of every file to disk, several at once: the file system joins flushes that
// wait together into one commit of its own journal, where flushing one file after another pays a
// commit for each. Returns each file's failure, empty for a file that was flushed.
std::vector<QString> flushTogether(const std::vector<IncomingFile*>& files);

// Flushes a directory's entries, so that a rename or a new file in it survives a crash.
void syncDirectory(const QString& directory);
// Removes a file when it exists. False (with the reason) when it exists and cannot be removed.
bool removeFile(const QString& path, QString* error = nullptr);
// Moves a stored file into another directory under the same name, durably. Throws StorageError.
void moveFile(const QString& from, const QString& to);
// Makes the file also lie at `to` (a hard link, or a flushed copy on another file system) and
// flushes that directory; a copy already there under that name is replaced. Throws StorageError.
void placeCopy(const QString& from, const QString& to);

} // namespace DocumentStorage

// A file being received into the storage folder. It is written under a partial name beside its
// final place, flushed to disk and only then renamed to its stored name, so a file under a stored
// name is always complete. Until keep() is called the object owns what it wrote: destroying it, on
// any failure path, removes the partial or renamed file again. With a journal folder, an entry is
// written and flushed there before the file is created, so that files left by a process that died
// before keep() are found and removed at the next start (DocumentStorage::settleJournal).
class IncomingFile final
{
public:
    // The directory is created when it is missing.
    IncomingFile(QString directory, QString storedName, QString journalDirectory = {}, qint32 crc = 0);
    ~IncomingFile();
    IncomingFile(const IncomingFile&) = delete;
    IncomingFile& operator=(const IncomingFile&) = delete;

    // Each throws StorageError.
    void open();
    void write(const char* data, qint64 size);
    // Flushes the data to disk.
    void flush();
    // Flushes the data (unless flush() did), renames the file to its stored name and flushes the
    // directory; a caller storing many files into one directory may flush it once itself.
    void commit(bool syncDirectory = true);
    // The rows naming the file are committed: it stays, and its journal entry goes.
    void keep();
    // Removes the partial or committed file now.
    void discard();
    // Whether the rows naming the file were committed cannot be told now: the file and its
    // journal entry stay for start-up (or `check --remove-strays`) to settle by the rows.
    void leaveToJournal();

    const QString& storedName() const { return m_storedName; }
    const QString& directory() const { return m_directory; }
    QString storedPath() const;
    qint64 bytesWritten() const { return m_written; }

private:
    QString partialPath() const;
    QString journalPath() const;
    void closeFile();
    void writeJournalEntry();
    void dropJournalEntry();

    QString m_directory;
    QString m_storedName;
    QString m_journalDirectory;
    qint32 m_crc = 0;
    int m_journalFd = -1;
    int m_fd = -1;
    qint64 m_written = 0;
    qint64 m_writebackStarted = 0; // bytes whose disk writes were started
    bool m_created = false;
    bool m_flushed = false;
    bool m_committed = false;
    bool m_kept = false;
};

// An entry of the storage journal naming many places: a group of uploads received in one call,
// a move or a delete. It is written and flushed before the first file changes, and appended to
// (flushed again) when the change finds more places inside its transaction. It stays locked while
// its process lives. drop() removes it once the files agree with the rows; an entry not dropped is
// left for start-up (or `check --remove-strays`) to settle.
class JournalEntry final
{
public:
    // Throws StorageError.
    JournalEntry(const QString& journalDirectory, const std::vector<DocumentStorage::JournalItem>& items);
    ~JournalEntry();
    JournalEntry(const JournalEntry&) = delete;
    JournalEntry& operator=(const JournalEntry&) = delete;

    // Adds the items the entry does not name yet, flushed before it returns. Throws StorageError.
    void append(const std::vector<DocumentStorage::JournalItem>& items);
    const std::vector<DocumentStorage::JournalItem>& items() const { return m_items; }
    // The change is settled: the entry goes.
    void drop();

private:
    QString m_path;
    int m_fd = -1;
    std::vector<DocumentStorage::JournalItem> m_items;
};
