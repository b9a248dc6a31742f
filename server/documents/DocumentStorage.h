#pragma once

#include <QString>

#include <stdexcept>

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
// any failure path, removes the partial or renamed file again.
class IncomingFile final
{
public:
    // The directory is created when it is missing.
    IncomingFile(QString directory, QString storedName);
    ~IncomingFile();
    IncomingFile(const IncomingFile&) = delete;
    IncomingFile& operator=(const IncomingFile&) = delete;

    // Each throws StorageError.
    void open();
    void write(const char* data, qint64 size);
    // Flushes the data, renames the file to its stored name and flushes the directory.
    void commit();
    // The rows naming the file are committed: it stays.
    void keep() { m_kept = true; }
    // Removes the partial or committed file now.
    void discard();

    const QString& storedName() const { return m_storedName; }
    QString storedPath() const;
    qint64 bytesWritten() const { return m_written; }

private:
    QString partialPath() const;
    void closeFile();

    QString m_directory;
    QString m_storedName;
    int m_fd = -1;
    qint64 m_written = 0;
    bool m_created = false;
    bool m_committed = false;
    bool m_kept = false;
};
