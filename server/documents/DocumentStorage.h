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

// The folder of the journal of uploads in flight, directly under the storage path. Each upload
// has one entry there from before its file is created until its rows are committed (or its file
// is removed); the entry names the file's directory and stored name and the CRC-32 its rows will
// carry, and stays locked (flock) by the process receiving it.
QString journalDirectory(const QString& storagePath);

// One file of a group of uploads received together, as the journal names it.
struct JournalItem
{
    QString directory;
    QString storedName;
    qint32 crc = 0;
};

// What start-up found of uploads that never finished.
struct UnfinishedUploads
{
    int entries = 0;      // journal entries of uploads whose process is gone
    int filesRemoved = 0; // their files that no row names, removed
    QStringList errors;   // entries or files that could not be handled (left for the next start)
};
// Handles the journal entries no running process holds: the files of an entry whose upload did
// not commit (`committed(storedName, crc)` is false) are removed, partial or stored, and the
// entry goes. Only the journal is read; the storage folder is never walked.
UnfinishedUploads
removeUnfinishedUploads(const QString& storagePath,
                        const std::function<bool(const QString& storedName, qint32 crc)>& committed);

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

} // namespace DocumentStorage

// A file being received into the storage folder. It is written under a partial name beside its
// final place, flushed to disk and only then renamed to its stored name, so a file under a stored
// name is always complete. Until keep() is called the object owns what it wrote: destroying it, on
// any failure path, removes the partial or renamed file again. With a journal folder, an entry is
// written and flushed there before the file is created, so that files left by a process that died
// before keep() are found and removed at the next start (DocumentStorage::removeUnfinishedUploads).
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

// The journal entry of a group of uploads received in one call: it names every file of the group,
// and is written and flushed once, before the first of them is created, instead of one entry per
// file. It stays locked while the group is received and goes when its rows are committed or its
// files removed (destroying the object); start-up handles an entry left by a process that died.
class UploadBatchJournal final
{
public:
    // Throws StorageError.
    UploadBatchJournal(const QString& journalDirectory,
                       const std::vector<DocumentStorage::JournalItem>& items);
    ~UploadBatchJournal();
    UploadBatchJournal(const UploadBatchJournal&) = delete;
    UploadBatchJournal& operator=(const UploadBatchJournal&) = delete;

private:
    QString m_path;
    int m_fd = -1;
};
