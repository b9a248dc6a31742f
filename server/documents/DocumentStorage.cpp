#include "DocumentStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void failWith(const QString& what, const QString& path, int error)
{
    throw StorageError(u"%1 %2: %3"_s.arg(what, QDir::toNativeSeparators(path), systemError(error)));
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

constexpr char16_t kPartialSuffix[] = u".part";
constexpr char16_t kJournalFolder[] = u".vellumex-uploads";
constexpr char16_t kJournalSuffix[] = u".upload";
constexpr char16_t kBatchSuffix[] = u".batch";

void writeAllTo(int fd, const QByteArray& bytes, const QString& path)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failWith(u"Cannot write"_s, path, errno);
        }
        data += n;
        left -= n;
    }
}

// The directory an entry names must be the storage path or one folder directly below it.
bool liesInStorage(const QString& directory, const QString& root)
{
    const QString clean = QDir::cleanPath(directory);
    const QString name = QFileInfo(clean).fileName();
    return clean == root ||
           (QFileInfo(clean).path() == root && !name.isEmpty() && name != u"."_s && name != u".."_s);
}

} // namespace

namespace DocumentStorage {

QString folderDirectory(const QString& storagePath, const QString& map)
{
    const QString base = storagePath.trimmed();
    // A Settings row that was never written reads as its default, the text "False".
    if (base.isEmpty() || base.compare(u"False"_s, Qt::CaseInsensitive) == 0)
        throw StorageError(u"The archive has no storage path."_s);
    const QString root = QDir::cleanPath(base);
    if (map.isEmpty())
        return root;
    // Map is made by the server, but a row is data: it must not lead out of the storage path.
    if (map.contains(u'/') || map.contains(u'\\') || map.contains(QChar(0)) || map == u"."_s ||
        map == u".."_s)
        throw StorageError(u"The storage sub-folder name \"%1\" is not valid."_s.arg(map));
    return root + u'/' + map;
}

QString newFileName()
{
    const QUuid id = QUuid::createUuid();
    unsigned char bytes[16];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(id.data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) {
        bytes[4 + i] = static_cast<unsigned char>(id.data2 >> (8 * i));
        bytes[6 + i] = static_cast<unsigned char>(id.data3 >> (8 * i));
    }
    std::memcpy(bytes + 8, id.data4, 8);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), 16).toHex().toUpper());
}

bool isStoredFileName(const QString& name)
{
    if (name.size() != 32)
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f')))
            return false;
    }
    return true;
}

bool isPartialFileName(const QString& name)
{
    const QString suffix = QString::fromUtf16(kPartialSuffix);
    return name.endsWith(suffix) && isStoredFileName(name.chopped(suffix.size()));
}

QString partialFileName(const QString& storedName)
{
    return storedName + QString::fromUtf16(kPartialSuffix);
}

QString journalDirectory(const QString& storagePath)
{
    return folderDirectory(storagePath, {}) + u'/' + QString::fromUtf16(kJournalFolder);
}

UnfinishedUploads removeUnfinishedUploads(const QString& storagePath,
                                          const std::function<bool(const QString&, qint32)>& committed)
{
    UnfinishedUploads found;
    const QString root = folderDirectory(storagePath, {});
    const QString journal = journalDirectory(storagePath);
    const QString single = QString::fromUtf16(kJournalSuffix);
    const QString batch = QString::fromUtf16(kBatchSuffix);
    const QStringList entries =
        QDir(journal).entryList({u"*"_s + single, u"*"_s + batch}, QDir::Files | QDir::Hidden);
    for (const QString& name : entries) {
        const QString path = journal + u'/' + name;
        const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue; // finished meanwhile
        // A process still receiving the file holds its entry's lock.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        QFile entry;
        entry.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
        const QStringList lines = QString::fromUtf8(entry.read(16 * 1024 * 1024)).split(u'\n');
        ++found.entries;
        // A single upload's entry is named after its file and holds its directory and CRC-32; a
        // group's holds one line "directory<TAB>stored name<TAB>CRC-32" for each of its files.
        std::vector<JournalItem> items;
        bool valid = true;
        const auto add = [&](const QString& directory, const QString& storedName, const QString& crcText) {
            bool crcOk = false;
            const qint32 crc = crcText.toInt(&crcOk);
            if (!isStoredFileName(storedName) || !crcOk || !liesInStorage(directory, root))
                valid = false;
            else
                items.push_back({directory, storedName, crc});
        };
        if (name.endsWith(single)) {
            add(lines.value(0), name.chopped(single.size()), lines.value(1));
        } else {
            for (const QString& line : lines) {
                if (line.isEmpty())
                    continue;
                const QStringList fields = line.split(u'\t');
                if (fields.size() != 3)
                    valid = false;
                else
                    add(fields[0], fields[1], fields[2]);
            }
        }
        if (!valid) {
            found.errors.append(u"The upload journal entry %1 is not valid; it was left alone."_s.arg(
                QDir::toNativeSeparators(path)));
            continue;
        }
        bool handled = true;
        std::set<QString> touched;
        for (const JournalItem& item : items) {
            if (committed(item.storedName, item.crc))
                continue;
            for (const QString& file : {item.directory + u'/' + item.storedName,
                                        item.directory + u'/' + partialFileName(item.storedName)}) {
                const bool existed = QFileInfo::exists(file);
                QString error;
                if (!removeFile(file, &error)) {
                    found.errors.append(error);
                    handled = false;
                } else if (existed) {
                    ++found.filesRemoved;
                    touched.insert(item.directory);
                }
            }
        }
        for (const QString& directory : touched) {
            try {
                syncDirectory(directory);
            } catch (const StorageError& e) {
                found.errors.append(QString::fromUtf8(e.what()));
                handled = false;
            }
        }
        if (handled)
            removeFile(path);
    }
    return found;
}

std::vector<QString> flushTogether(const std::vector<IncomingFile*>& files)
{
    std::vector<QString> failures(files.size());
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < files.size(); i = next++) {
            try {
                files[i]->flush();
            } catch (const StorageError& e) {
                failures[i] = QString::fromUtf8(e.what());
            }
        }
    };
    // Flushes mostly wait on the disk, not on a core: more of them than cores are worth waiting.
    constexpr size_t kFlushers = 8;
    std::vector<std::thread> flushers;
    for (size_t t = 1; t < std::min(kFlushers, files.size()); ++t)
        flushers.emplace_back(work);
    work();
    for (std::thread& t : flushers)
        t.join();
    return failures;
}

void syncDirectory(const QString& directory)
{
    const int fd = ::open(native(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        failWith(u"Cannot open the folder"_s, directory, errno);
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0)
        failWith(u"Cannot flush the folder"_s, directory, error);
}

bool removeFile(const QString& path, QString* error)
{
    if (::unlink(native(path).constData()) == 0 || errno == ENOENT)
        return true;
    if (error)
        *error = u"Cannot remove %1: %2"_s.arg(QDir::toNativeSeparators(path), systemError(errno));
    return false;
}

void moveFile(const QString& from, const QString& to)
{
    if (::rename(native(from).constData(), native(to).constData()) != 0) {
        if (errno != EXDEV)
            failWith(u"Cannot move the file to"_s, to, errno);
        // A storage sub-folder on another file system: copy, flush, then drop the original.
        IncomingFile copy(QFileInfo(to).absolutePath(), QFileInfo(to).fileName());
        QFile source(from);
        if (!source.open(QIODevice::ReadOnly))
            throw StorageError(
                u"Cannot read %1: %2"_s.arg(QDir::toNativeSeparators(from), source.errorString()));
        copy.open();
        QByteArray buffer(1 << 16, Qt::Uninitialized);
        for (qint64 n; (n = source.read(buffer.data(), buffer.size())) > 0;)
            copy.write(buffer.constData(), n);
        if (!source.atEnd())
            throw StorageError(
                u"Cannot read %1: %2"_s.arg(QDir::toNativeSeparators(from), source.errorString()));
        copy.commit();
        copy.keep();
        ::unlink(native(from).constData());
    }
    syncDirectory(QFileInfo(to).absolutePath());
    syncDirectory(QFileInfo(from).absolutePath());
}

} // namespace DocumentStorage

IncomingFile::IncomingFile(QString directory, QString storedName, QString journalDirectory, qint32 crc)
    : m_directory(std::move(directory)), m_storedName(std::move(storedName)),
      m_journalDirectory(std::move(journalDirectory)), m_crc(crc)
{}

IncomingFile::~IncomingFile()
{
    if (!m_kept)
        discard();
    dropJournalEntry();
}

QString IncomingFile::journalPath() const
{
    return m_journalDirectory + u'/' + m_storedName + QString::fromUtf16(kJournalSuffix);
}

void IncomingFile::writeJournalEntry()
{
    if (m_journalDirectory.isEmpty())
        return;
    if (!QDir().mkpath(m_journalDirectory))
        throw StorageError(
            u"Cannot create the folder %1."_s.arg(QDir::toNativeSeparators(m_journalDirectory)));
    const QString path = journalPath();
    m_journalFd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (m_journalFd < 0)
        failWith(u"Cannot create"_s, path, errno);
    if (::flock(m_journalFd, LOCK_EX) != 0)
        failWith(u"Cannot lock"_s, path, errno);
    writeAllTo(m_journalFd, (QDir::cleanPath(m_directory) + u'\n' + QString::number(m_crc) + u'\n').toUtf8(),
               path);
    if (::fdatasync(m_journalFd) != 0)
        failWith(u"Cannot flush"_s, path, errno);
    DocumentStorage::syncDirectory(m_journalDirectory);
}

void IncomingFile::dropJournalEntry()
{
    if (m_journalFd < 0)
        return;
    // Not flushed: an entry that outlives a crash only makes start-up look at a committed row.
    ::unlink(native(journalPath()).constData());
    ::close(m_journalFd);
    m_journalFd = -1;
}

void IncomingFile::keep()
{
    m_kept = true;
    dropJournalEntry();
}

QString IncomingFile::storedPath() const
{
    return m_directory + u'/' + m_storedName;
}

QString IncomingFile::partialPath() const
{
    return m_directory + u'/' + DocumentStorage::partialFileName(m_storedName);
}

void IncomingFile::open()
{
    writeJournalEntry();
    if (!QDir().mkpath(m_directory))
        throw StorageError(u"Cannot create the folder %1."_s.arg(QDir::toNativeSeparators(m_directory)));
    m_fd = ::open(native(partialPath()).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (m_fd < 0)
        failWith(u"Cannot create"_s, partialPath(), errno);
    m_created = true;
}

void IncomingFile::write(const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failWith(u"Cannot write"_s, partialPath(), errno);
        }
        data += n;
        size -= n;
        m_written += n;
    }
    // Start the disk writes of what arrived so far: the disk then works while the rest comes in,
    // and the flush before the rename finds little left. Nothing is waited for here.
    constexpr qint64 kWritebackStep = qint64(8) << 20;
    if (m_written - m_writebackStarted >= kWritebackStep) {
        ::sync_file_range(m_fd, m_writebackStarted, m_written - m_writebackStarted, SYNC_FILE_RANGE_WRITE);
        m_writebackStarted = m_written;
    }
}

void IncomingFile::flush()
{
    if (::fdatasync(m_fd) != 0)
        failWith(u"Cannot flush"_s, partialPath(), errno);
    m_flushed = true;
}

void IncomingFile::commit(bool syncDirectory)
{
    if (!m_flushed)
        flush();
    closeFile();
    // A stored name is never replaced: it belongs to exactly one version.
    if (::renameat2(AT_FDCWD, native(partialPath()).constData(), AT_FDCWD, native(storedPath()).constData(),
                    RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS)
            failWith(u"Cannot store the file as"_s, storedPath(), errno);
        if (::rename(native(partialPath()).constData(), native(storedPath()).constData()) != 0)
            failWith(u"Cannot store the file as"_s, storedPath(), errno);
    }
    m_committed = true;
    if (syncDirectory)
        DocumentStorage::syncDirectory(m_directory);
}

void IncomingFile::discard()
{
    closeFile();
    if (!m_created)
        return;
    ::unlink(native(m_committed ? storedPath() : partialPath()).constData());
    m_kept = true; // nothing left to own
}

void IncomingFile::closeFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

UploadBatchJournal::UploadBatchJournal(const QString& journalDirectory,
                                       const std::vector<DocumentStorage::JournalItem>& items)
{
    QString text;
    for (const DocumentStorage::JournalItem& item : items) {
        const QString directory = QDir::cleanPath(item.directory);
        if (directory.contains(u'\t') || directory.contains(u'\n'))
            throw StorageError(u"The storage folder %1 cannot be named in the upload journal."_s.arg(
                QDir::toNativeSeparators(directory)));
        text += directory + u'\t' + item.storedName + u'\t' + QString::number(item.crc) + u'\n';
    }
    if (!QDir().mkpath(journalDirectory))
        throw StorageError(u"Cannot create the folder %1."_s.arg(QDir::toNativeSeparators(journalDirectory)));
    m_path = journalDirectory + u'/' + DocumentStorage::newFileName() + QString::fromUtf16(kBatchSuffix);
    m_fd = ::open(native(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (m_fd < 0)
        failWith(u"Cannot create"_s, m_path, errno);
    try {
        if (::flock(m_fd, LOCK_EX) != 0)
            failWith(u"Cannot lock"_s, m_path, errno);
        writeAllTo(m_fd, text.toUtf8(), m_path);
        if (::fdatasync(m_fd) != 0)
            failWith(u"Cannot flush"_s, m_path, errno);
        DocumentStorage::syncDirectory(journalDirectory);
    } catch (...) {
        ::unlink(native(m_path).constData());
        ::close(m_fd);
        throw;
    }
}

UploadBatchJournal::~UploadBatchJournal()
{
    if (m_fd < 0)
        return;
    // Not flushed: an entry that outlives a crash only makes start-up look at committed rows.
    ::unlink(native(m_path).constData());
    ::close(m_fd);
}
