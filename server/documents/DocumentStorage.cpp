#include "DocumentStorage.h"

#include "TDGCompressor.h"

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
#include <sys/stat.h>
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
constexpr char16_t kEntrySuffix[] = u".entry";
// Where a file system cannot make unnamed files, an entry is written under this suffix first.
constexpr char16_t kNewEntrySuffix[] = u".new";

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

// Creates the journal entry `name` holding `bytes`, locked by this process and flushed, and returns
// its descriptor. The entry is written without a name (or, where the file system cannot do that,
// under a staged name), locked and flushed, and only then given its name, so that a reader never
// takes an entry its writer has not locked and filled, and a writer killed before leaves nothing.
// Throws StorageError.
int createEntry(const QString& journalDirectory, const QString& name, const QByteArray& bytes)
{
    if (!QDir().mkpath(journalDirectory))
        throw StorageError(u"Cannot create the folder %1."_s.arg(QDir::toNativeSeparators(journalDirectory)));
    const QString path = journalDirectory + u'/' + name;
    QString staged;
    int fd = ::open(native(journalDirectory).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            failWith(u"Cannot create"_s, path, errno);
        staged = path + QString::fromUtf16(kNewEntrySuffix);
        fd = ::open(native(staged).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            failWith(u"Cannot create"_s, staged, errno);
    }
    try {
        if (::flock(fd, LOCK_EX) != 0)
            failWith(u"Cannot lock"_s, path, errno);
        writeAllTo(fd, bytes, path);
        if (::fdatasync(fd) != 0)
            failWith(u"Cannot flush"_s, path, errno);
        if (staged.isEmpty()) {
            // Naming an unnamed file never replaces one.
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, native(path).constData(), AT_SYMLINK_FOLLOW) !=
                0)
                failWith(u"Cannot create"_s, path, errno);
        } else if (::renameat2(AT_FDCWD, native(staged).constData(), AT_FDCWD, native(path).constData(),
                               RENAME_NOREPLACE) != 0) {
            if (errno != EINVAL && errno != ENOSYS)
                failWith(u"Cannot create"_s, path, errno);
            if (::link(native(staged).constData(), native(path).constData()) != 0)
                failWith(u"Cannot create"_s, path, errno);
            ::unlink(native(staged).constData());
        }
        DocumentStorage::syncDirectory(journalDirectory);
    } catch (...) {
        if (!staged.isEmpty())
            ::unlink(native(staged).constData());
        ::close(fd);
        throw;
    }
    return fd;
}

QString journalLine(const DocumentStorage::JournalItem& item)
{
    const QString directory = QDir::cleanPath(item.directory);
    if (directory.contains(u'\t') || directory.contains(u'\n'))
        throw StorageError(u"The storage folder %1 cannot be named in the storage journal."_s.arg(
            QDir::toNativeSeparators(directory)));
    return directory + u'\t' + item.storedName + u'\t' + QString::number(item.crc) + u'\n';
}

// True while `fd` is still the file at `path`: its writer removes an entry before it unlocks it,
// so an entry locked and still in place belongs to a process that is gone.
bool stillNamed(int fd, const QString& path)
{
    struct stat held
    {
    };
    struct stat named
    {
    };
    return ::fstat(fd, &held) == 0 && ::stat(native(path).constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Copies a file to `to` through a partial name, flushed, without replacing anything there.
void copyFile(const QString& from, const QString& to)
{
    IncomingFile copy(QFileInfo(to).absolutePath(), QFileInfo(to).fileName());
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw StorageError(u"Cannot read %1: %2"_s.arg(QDir::toNativeSeparators(from), source.errorString()));
    copy.open();
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (qint64 n; (n = source.read(buffer.data(), buffer.size())) > 0;)
        copy.write(buffer.constData(), n);
    if (!source.atEnd())
        throw StorageError(u"Cannot read %1: %2"_s.arg(QDir::toNativeSeparators(from), source.errorString()));
    copy.commit();
    copy.keep();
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

void Settlement::add(const Settlement& other)
{
    entries += other.entries;
    filesRemoved += other.filesRemoved;
    filesMoved += other.filesMoved;
    errors += other.errors;
}

Settlement settleItems(const std::vector<JournalItem>& items, const PlaceOf& placeOf)
{
    Settlement done;
    // Each stored name with every place the entry names for it, in the entry's order.
    std::vector<std::pair<JournalItem, std::vector<QString>>> names;
    for (const JournalItem& item : items) {
        const QString directory = QDir::cleanPath(item.directory);
        auto it = std::find_if(names.begin(), names.end(),
                               [&](const auto& n) { return n.first.storedName == item.storedName; });
        if (it == names.end())
            names.push_back({item, {directory}});
        else if (std::find(it->second.begin(), it->second.end(), directory) == it->second.end())
            it->second.push_back(directory);
    }
    std::set<QString> touched;
    const auto remove = [&](const QString& directory, const QString& name) {
        const QString path = directory + u'/' + name;
        const bool existed = QFileInfo::exists(path);
        QString error;
        if (!removeFile(path, &error)) {
            done.errors.append(error);
            return false;
        }
        if (existed) {
            ++done.filesRemoved;
            touched.insert(directory);
        }
        return true;
    };
    for (const auto& [item, places] : names) {
        const QString& name = item.storedName;
        QString wanted;
        try {
            wanted = placeOf(name, item.crc);
        } catch (const std::exception& e) {
            done.errors.append(u"Where %1 lies cannot be told: %2"_s.arg(name, QString::fromUtf8(e.what())));
            continue;
        }
        // A partial file was never part of a committed change.
        for (const QString& directory : places)
            remove(directory, partialFileName(name));
        if (wanted.isEmpty()) {
            for (const QString& directory : places)
                remove(directory, name);
            continue;
        }
        wanted = QDir::cleanPath(wanted);
        if (!QFileInfo::exists(wanted + u'/' + name)) {
            remove(wanted, partialFileName(name));
            for (const QString& directory : places) {
                if (directory == wanted || !QFileInfo::exists(directory + u'/' + name))
                    continue;
                try {
                    if (!QDir().mkpath(wanted))
                        throw StorageError(
                            u"Cannot create the folder %1."_s.arg(QDir::toNativeSeparators(wanted)));
                    moveFile(directory + u'/' + name, wanted + u'/' + name);
                    ++done.filesMoved;
                } catch (const StorageError& e) {
                    done.errors.append(QString::fromUtf8(e.what()));
                }
                break;
            }
        }
        // Only with the file where the rows say does any other copy go; a file found nowhere is
        // left for `check` to report.
        if (QFileInfo::exists(wanted + u'/' + name)) {
            for (const QString& directory : places) {
                if (directory != wanted)
                    remove(directory, name);
            }
        }
    }
    for (const QString& directory : touched) {
        try {
            syncDirectory(directory);
        } catch (const StorageError& e) {
            done.errors.append(QString::fromUtf8(e.what()));
        }
    }
    return done;
}

Settlement settleJournal(const QString& storagePath,
                         const std::function<Settlement(const std::vector<JournalItem>&)>& settleEntry)
{
    Settlement found;
    const QString root = folderDirectory(storagePath, {});
    const QString journal = journalDirectory(storagePath);
    const QString single = QString::fromUtf16(kJournalSuffix);
    const QString staged = QString::fromUtf16(kNewEntrySuffix);
    const QStringList entries =
        QDir(journal).entryList({u"*"_s + single, u"*"_s + QString::fromUtf16(kBatchSuffix),
                                 u"*"_s + QString::fromUtf16(kEntrySuffix), u"*"_s + staged},
                                QDir::Files | QDir::Hidden);
    for (const QString& name : entries) {
        const QString path = journal + u'/' + name;
        const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue; // finished meanwhile
        // A process still doing the change holds its entry's lock.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !stillNamed(fd, path)) {
            ::close(fd);
            continue;
        }
        QFile entry;
        entry.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
        if (name.endsWith(staged)) {
            // Its writer died before the entry was in place, so before anything changed. (A writer
            // that has not taken its lock yet finds its entry gone and fails its change.)
            removeFile(path);
            continue;
        }
        const QStringList lines = QString::fromUtf8(entry.read(16 * 1024 * 1024)).split(u'\n');
        // A single upload's entry is named after its file and holds its directory and CRC-32; any
        // other holds one line "directory<TAB>stored name<TAB>CRC-32" for each place it names.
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
            found.errors.append(u"The storage journal entry %1 is not valid; it was left alone."_s.arg(
                QDir::toNativeSeparators(path)));
            continue;
        }
        Settlement settled;
        try {
            settled = settleEntry(items);
        } catch (const std::exception& e) {
            settled.errors.append(QString::fromUtf8(e.what()));
        }
        found.add(settled);
        if (settled.errors.isEmpty()) {
            removeFile(path);
            ++found.entries;
        }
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
        copyFile(from, to);
        ::unlink(native(from).constData());
    }
    syncDirectory(QFileInfo(to).absolutePath());
    syncDirectory(QFileInfo(from).absolutePath());
}

void placeCopy(const QString& from, const QString& to)
{
    for (int attempt = 0;; ++attempt) {
        if (::link(native(from).constData(), native(to).constData()) == 0)
            break;
        const int error = errno;
        if (error == EXDEV) {
            // A storage sub-folder on another file system gets a copy of its own.
            removeFile(to);
            copyFile(from, to);
            break;
        }
        if (error != EEXIST || attempt > 0)
            failWith(u"Cannot place the file at"_s, to, error);
        struct stat source
        {
        };
        struct stat there
        {
        };
        if (::stat(native(from).constData(), &source) == 0 && ::stat(native(to).constData(), &there) == 0 &&
            source.st_dev == there.st_dev && source.st_ino == there.st_ino)
            break; // the same file already
        // What lies there under this name is a copy no row places there: a change that never
        // finished left it.
        QString why;
        if (!removeFile(to, &why))
            throw StorageError(why);
    }
    syncDirectory(QFileInfo(to).absolutePath());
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
    m_journalFd =
        createEntry(m_journalDirectory, QFileInfo(journalPath()).fileName(),
                    (QDir::cleanPath(m_directory) + u'\n' + QString::number(m_crc) + u'\n').toUtf8());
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

void IncomingFile::leaveToJournal()
{
    closeFile();
    m_kept = true;
    // Closing the entry without removing it lets another process settle it.
    if (m_journalFd >= 0) {
        ::close(m_journalFd);
        m_journalFd = -1;
    }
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
        const ssize_t n = ::write(m_fd, data, size_t(std::min(size, TDGCompressor::WritePiece)));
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

JournalEntry::JournalEntry(const QString& journalDirectory,
                           const std::vector<DocumentStorage::JournalItem>& items)
    : m_items(items)
{
    QString text;
    for (const DocumentStorage::JournalItem& item : items)
        text += journalLine(item);
    const QString name = DocumentStorage::newFileName() + QString::fromUtf16(kEntrySuffix);
    m_fd = createEntry(journalDirectory, name, text.toUtf8());
    m_path = journalDirectory + u'/' + name;
}

JournalEntry::~JournalEntry()
{
    // An entry not dropped stays for start-up to settle; closing it lets another process take it.
    if (m_fd >= 0)
        ::close(m_fd);
}

void JournalEntry::append(const std::vector<DocumentStorage::JournalItem>& items)
{
    const auto named = [&](const DocumentStorage::JournalItem& item) {
        return std::any_of(m_items.begin(), m_items.end(), [&](const DocumentStorage::JournalItem& m) {
            return m.storedName == item.storedName &&
                   QDir::cleanPath(m.directory) == QDir::cleanPath(item.directory);
        });
    };
    QString text;
    std::vector<DocumentStorage::JournalItem> added;
    for (const DocumentStorage::JournalItem& item : items) {
        if (!named(item) && std::none_of(added.begin(), added.end(), [&](const auto& a) {
                return a.storedName == item.storedName && a.directory == item.directory;
            })) {
            text += journalLine(item);
            added.push_back(item);
        }
    }
    if (added.empty())
        return;
    if (m_fd < 0)
        throw StorageError(
            u"The storage journal entry %1 is closed."_s.arg(QDir::toNativeSeparators(m_path)));
    writeAllTo(m_fd, text.toUtf8(), m_path);
    if (::fdatasync(m_fd) != 0)
        failWith(u"Cannot flush"_s, m_path, errno);
    m_items.insert(m_items.end(), added.begin(), added.end());
}

void JournalEntry::drop()
{
    if (m_fd < 0)
        return;
    // Not flushed: an entry that outlives a crash is only settled again, finding nothing to do.
    ::unlink(native(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}
