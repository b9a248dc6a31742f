/*
 * Reads and appends month files. A file is a 16-byte header (file magic and format version)
 * followed by sets; each set is a 16-byte set header (set magic and snapshot size), the snapshot
 * bytes and a 256-byte trailer carrying the set's metadata and its own CRC. scan walks the sets
 * from the file header and accepts a set only when its trailer checks out and its position exceeds
 * the previous one; otherwise it searches forward for the next set magic. append scans first to
 * learn the end and the next position, writes from there and truncates back on failure. extract
 * copies one listed set out and checks its CRC.
 */
#include "MonthFile.h"

#include "FileUtil.h"

#include <QFileInfo>
#include <QtEndian>

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr char kFileMagic[8] = {'V', 'X', 'B', 'A', 'C', 'K', 'U', 'P'};
constexpr char kSetMagic[8] = {'V', 'X', 'S', 'E', 'T', 'B', 'E', 'G'};
constexpr char kTrailerMagic[8] = {'V', 'X', 'S', 'E', 'T', 'E', 'N', 'D'};
constexpr quint32 kFormatVersion = 1;
constexpr qint64 kFileHeaderSize = 16;
constexpr qint64 kSetHeaderSize = 16;
constexpr qint64 kTrailerSize = 256;
constexpr int kLabelOffset = 56;
// 196 is 252 − 56, so the label never reaches the trailer's checksum.
constexpr int kLabelRoom = 196; // up to the trailer's own checksum at 252
// Copies and searches move one MiB at a time.
constexpr qint64 kChunk = 1 << 20;

quint32 backendCode(DbBackendKind kind)
{
    // Every kind other than PostgreSQL is stored as 1, and decodeTrailer accepts only 1 and 2.
    return kind == DbBackendKind::PostgreSQL ? 2 : 1;
}

template <typename T> void put(unsigned char* at, T value)
{
    qToLittleEndian(value, at);
}

template <typename T> T get(const unsigned char* at)
{
    return qFromLittleEndian<T>(at);
}

quint32 crcOf(const unsigned char* data, size_t size, quint32 crc = 0)
{
    // Passing the previous result as `crc` continues the checksum, so chunks fed in order give the
    // CRC of the whole; the first call starts from 0.
    return quint32(crc32_z(crc, data, size));
}

// The database name as it fits the trailer, cut at a character boundary.
QByteArray labelBytes(const QString& database)
{
    QString label = database;
    QByteArray bytes = label.toUtf8();
    // Characters are dropped from the end one at a time and the rest is re-encoded each time, so
    // the bytes are never cut inside a UTF-8 sequence.
    while (bytes.size() > kLabelRoom) {
        label.chop(1);
        bytes = label.toUtf8();
    }
    return bytes;
}

void encodeTrailer(const BackupSetInfo& set, unsigned char* t)
{
    // Layout: magic 0–7, position 8, type 12, backend code 16, label length 20, start and finish
    // milliseconds 24 and 32, snapshot size 40, snapshot CRC 48, label from 56, trailer CRC at
    // 252. Zeroing first leaves bytes 52–55 and the unused label room zero.
    std::memset(t, 0, kTrailerSize);
    std::memcpy(t, kTrailerMagic, 8);
    put<quint32>(t + 8, quint32(set.position));
    put<quint32>(t + 12, quint32(set.type));
    put<quint32>(t + 16, backendCode(set.backend));
    const QByteArray label = labelBytes(set.database);
    put<quint32>(t + 20, quint32(label.size()));
    put<qint64>(t + 24, set.startTime.toMSecsSinceEpoch());
    put<qint64>(t + 32, set.finishTime.toMSecsSinceEpoch());
    put<quint64>(t + 40, set.size);
    put<quint32>(t + 48, set.crc32);
    std::memcpy(t + kLabelOffset, label.constData(), size_t(label.size()));
    // The trailer's own CRC covers bytes 0–251, so it covers every field and the label.
    put<quint32>(t + 252, crcOf(t, 252));
}

// False when the bytes are no trailer of a set of `size` bytes.
bool decodeTrailer(const unsigned char* t, quint64 size, BackupSetInfo& set)
{
    // A wrong magic or a checksum mismatch rejects the trailer before any field is used.
    if (std::memcmp(t, kTrailerMagic, 8) != 0 || get<quint32>(t + 252) != crcOf(t, 252))
        return false;
    const quint32 backend = get<quint32>(t + 16);
    const quint32 labelSize = get<quint32>(t + 20);
    // Position 0, a size that differs from the set header's, a label longer than its room, or an
    // unknown backend code also reject it. The type is taken as stored.
    if (get<quint32>(t + 8) == 0 || get<quint64>(t + 40) != size || labelSize > quint32(kLabelRoom) ||
        (backend != 1 && backend != 2))
        return false;
    set.position = int(get<quint32>(t + 8));
    set.type = BackupSetType(get<quint32>(t + 12));
    set.backend = backend == 2 ? DbBackendKind::PostgreSQL : DbBackendKind::SQLite;
    set.startTime = QDateTime::fromMSecsSinceEpoch(get<qint64>(t + 24), Qt::UTC);
    set.finishTime = QDateTime::fromMSecsSinceEpoch(get<qint64>(t + 32), Qt::UTC);
    set.size = size;
    set.crc32 = get<quint32>(t + 48);
    set.database = QString::fromUtf8(reinterpret_cast<const char*>(t + kLabelOffset), int(labelSize));
    return true;
}

// The complete set starting at `at`, if there is one.
bool readSetAt(int fd, quint64 at, quint64 fileSize, BackupSetInfo& set)
{
    unsigned char setHeader[kSetHeaderSize];
    // scan passes only offsets below fileSize, so the subtraction cannot wrap. The set header must
    // fit before the end and begin with the set magic.
    if (fileSize - at < quint64(kSetHeaderSize) ||
        !FileUtil::preadAll(fd, setHeader, kSetHeaderSize, qint64(at)) ||
        std::memcmp(setHeader, kSetMagic, 8) != 0)
        return false;
    const quint64 size = get<quint64>(setHeader + 8);
    const quint64 room = fileSize - at - quint64(kSetHeaderSize);
    // The snapshot and a whole trailer must fit in what is left. With fileSize 1000 and at 16,
    // room is 968: a size of 700 leaves 268 and passes, a size of 800 leaves 168 and fails.
    if (size > room || room - size < quint64(kTrailerSize))
        return false;
    unsigned char trailer[kTrailerSize];
    if (!FileUtil::preadAll(fd, trailer, kTrailerSize, qint64(at + kSetHeaderSize + size)) ||
        !decodeTrailer(trailer, size, set))
        return false;
    // offset points past the set header, at the first snapshot byte.
    set.offset = at + quint64(kSetHeaderSize);
    return true;
}

// Where the next set header after `from` begins; fileSize when there is none.
quint64 findSetMagic(int fd, quint64 from, quint64 fileSize)
{
    std::vector<char> buffer(static_cast<size_t>(kChunk));
    for (quint64 at = from; at + 8 <= fileSize;) {
        const qint64 want = qint64(std::min<quint64>(quint64(kChunk), fileSize - at));
        // A failed read ends the search as though no magic followed.
        if (!FileUtil::preadAll(fd, buffer.data(), want, qint64(at)))
            break;
        const void* hit = ::memmem(buffer.data(), size_t(want), kSetMagic, 8);
        if (hit)
            return at + quint64(static_cast<const char*>(hit) - buffer.data());
        if (at + quint64(want) >= fileSize)
            break;
        // Stepping back 7 bytes lets a magic that began in the last 7 bytes of one chunk be found
        // whole in the next. With 1 MiB chunks starting at 0, the second read starts at 1048569.
        at += quint64(want) - 7; // a magic may straddle two reads
    }
    return fileSize;
}

MonthFileListing scan(int fd, const QString& path)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        throw BackupError(FileUtil::errnoText(u"Cannot read"_s, path, errno));
    const quint64 fileSize = quint64(st.st_size);
    unsigned char header[kFileHeaderSize];
    // A file shorter than its header, or one without the file magic, is refused before any set is
    // read.
    if (fileSize < quint64(kFileHeaderSize) || !FileUtil::preadAll(fd, header, kFileHeaderSize, 0) ||
        std::memcmp(header, kFileMagic, 8) != 0)
        throw BackupError(path + u" is not a Vellumex backup file."_s);
    // Only format version 1 is read; any other number is reported as coming from a later release.
    if (get<quint32>(header + 8) != kFormatVersion)
        throw BackupError(path +
                          u" was written by a later release (format %1)."_s.arg(get<quint32>(header + 8)));

    // Bytes that are no complete set (an append cut short, or damage) are stepped over to the next
    // set header, so that they cost no set but their own.
    MonthFileListing listing;
    quint64 at = kFileHeaderSize;
    while (at < fileSize) {
        BackupSetInfo set;
        const int last = listing.sets.empty() ? 0 : listing.sets.back().position;
        // A set must be numbered past the one before it. A set whose number repeats or goes
        // backwards is treated as damage.
        if (readSetAt(fd, at, fileSize, set) && set.position > last) {
            listing.sets.push_back(set);
            // The next set starts right after this set's trailer.
            at = set.offset + set.size + quint64(kTrailerSize);
            continue;
        }
        listing.damaged = true;
        // The search starts one byte on, so the same broken header is not found again. When
        // nothing is found, fileSize comes back and the loop ends.
        at = findSetMagic(fd, at + 1, fileSize);
    }
    // end is the whole file size, trailing damage included, so an append goes after those bytes
    // instead of over them.
    listing.end = fileSize;
    return listing;
}

} // namespace

QString BackupSetInfo::typeName() const
{
    // Types other than Full are shown with their number.
    return type == BackupSetType::Full ? u"Full"_s : u"Unknown (%1)"_s.arg(quint32(type));
}

QString BackupSetInfo::backendName() const
{
    return backend == DbBackendKind::PostgreSQL ? u"PostgreSQL"_s : u"SQLite"_s;
}

namespace MonthFile {

MonthFileListing read(const QString& path)
{
    FileUtil::Fd fd(::open(FileUtil::native(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        throw BackupError(FileUtil::errnoText(u"Cannot open"_s, path, errno));
    return scan(fd.get(), path);
}

BackupSetInfo append(const QString& path, const QString& snapshotFile, const BackupSetInfo& info,
                     const CancelCheck& cancelled)
{
    FileUtil::Fd source(::open(FileUtil::native(snapshotFile).constData(), O_RDONLY | O_CLOEXEC));
    if (!source)
        throw BackupError(FileUtil::errnoText(u"Cannot read"_s, snapshotFile, errno));
    struct stat sourceStat
    {
    };
    if (::fstat(source.get(), &sourceStat) != 0)
        throw BackupError(FileUtil::errnoText(u"Cannot read"_s, snapshotFile, errno));

    FileUtil::Fd fd(::open(FileUtil::native(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!fd)
        throw BackupError(FileUtil::errnoText(u"Cannot open"_s, path, errno));
    struct stat st
    {
    };
    if (::fstat(fd.get(), &st) != 0)
        throw BackupError(FileUtil::errnoText(u"Cannot read"_s, path, errno));
    // An existing empty file also counts as created: it gets a file header, and undo removes it.
    const bool created = st.st_size == 0;

    MonthFileListing listing;
    if (created)
        listing.end = kFileHeaderSize;
    else
        listing = scan(fd.get(), path); // refuses a file that is not ours, so it is never written to

    BackupSetInfo set = info;
    // The new position is one past the last complete set; an empty listing gives 1.
    set.position = listing.sets.empty() ? 1 : listing.sets.back().position + 1;
    // The size is taken from the snapshot when it is opened. If the snapshot later shrinks, the
    // short read in the copy loop throws.
    set.size = quint64(sourceStat.st_size);
    set.offset = listing.end + quint64(kSetHeaderSize);

    // Undoes a failed append: the file ends where it ended before (or goes, when this append made it).
    auto undo = [&] {
        // Undo removes a file this call made, or else truncates back to listing.end and flushes.
        // Its own failures are ignored, so the original error is the one rethrown.
        if (created) {
            ::unlink(FileUtil::native(path).constData());
        } else if (::ftruncate(fd.get(), off_t(listing.end)) == 0) {
            ::fsync(fd.get());
        }
    };
    try {
        if (created) {
            unsigned char header[kFileHeaderSize] = {};
            std::memcpy(header, kFileMagic, 8);
            put<quint32>(header + 8, kFormatVersion);
            FileUtil::pwriteAll(fd.get(), header, kFileHeaderSize, 0, path);
        }
        unsigned char setHeader[kSetHeaderSize];
        std::memcpy(setHeader, kSetMagic, 8);
        put<quint64>(setHeader + 8, set.size);
        // The set header goes at listing.end: the old file size, or 16 for a new file.
        FileUtil::pwriteAll(fd.get(), setHeader, kSetHeaderSize, qint64(listing.end), path);

        std::vector<unsigned char> buffer(static_cast<size_t>(kChunk));
        quint32 crc = 0;
        quint64 copied = 0;
        while (copied < set.size) {
            // Cancellation is checked before each chunk, and its throw passes through undo like
            // any other failure.
            throwIfCancelled(cancelled);
            const qint64 want = qint64(std::min<quint64>(quint64(kChunk), set.size - copied));
            if (!FileUtil::preadAll(source.get(), buffer.data(), want, qint64(copied)))
                throw BackupError(u"The snapshot "_s + snapshotFile +
                                  u" changed while it was being stored."_s);
            // The CRC is taken over the bytes as they are copied, so the trailer describes exactly
            // what was written.
            crc = crcOf(buffer.data(), size_t(want), crc);
            FileUtil::pwriteAll(fd.get(), buffer.data(), want, qint64(set.offset + copied), path);
            copied += quint64(want);
        }
        set.crc32 = crc;
        unsigned char trailer[kTrailerSize];
        encodeTrailer(set, trailer);
        // The trailer is written last. A crash before it leaves a set that readSetAt refuses, so
        // readers step over it.
        FileUtil::pwriteAll(fd.get(), trailer, kTrailerSize, qint64(set.offset + set.size), path);
        // The fsync makes the set durable before it is returned as stored.
        if (::fsync(fd.get()) != 0)
            throw BackupError(FileUtil::errnoText(u"Cannot flush"_s, path, errno));
        // For a new file, the directory entry is flushed too, so the file itself survives a crash.
        if (created)
            FileUtil::syncDirectory(QFileInfo(path).absolutePath());
    } catch (...) {
        undo();
        throw;
    }
    return set;
}

void extract(const QString& path, const BackupSetInfo& set, const QString& destination,
             const CancelCheck& cancelled)
{
    FileUtil::Fd fd(::open(FileUtil::native(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        throw BackupError(FileUtil::errnoText(u"Cannot open"_s, path, errno));
    FileUtil::Fd out(
        ::open(FileUtil::native(destination).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!out)
        throw BackupError(FileUtil::errnoText(u"Cannot create"_s, destination, errno));
    try {
        std::vector<unsigned char> buffer(static_cast<size_t>(kChunk));
        quint32 crc = 0;
        quint64 copied = 0;
        while (copied < set.size) {
            throwIfCancelled(cancelled);
            const qint64 want = qint64(std::min<quint64>(quint64(kChunk), set.size - copied));
            // A short read means the month file ends before the listed size.
            if (!FileUtil::preadAll(fd.get(), buffer.data(), want, qint64(set.offset + copied)))
                throw BackupError(u"Backup set %1 of %2 is cut short."_s.arg(set.position).arg(path));
            crc = crcOf(buffer.data(), size_t(want), crc);
            FileUtil::pwriteAll(out.get(), buffer.data(), want, qint64(copied), destination);
            copied += quint64(want);
        }
        // The CRC is compared only after every byte has been written; a mismatch still removes the
        // destination through the catch.
        if (crc != set.crc32)
            throw BackupError(
                u"Backup set %1 of %2 is damaged: its checksum does not match."_s.arg(set.position)
                    .arg(path));
        if (::fsync(out.get()) != 0)
            throw BackupError(FileUtil::errnoText(u"Cannot flush"_s, destination, errno));
    } catch (...) {
        // The descriptor is closed before the unlink. The catch removes the destination whatever
        // was thrown, cancellation included.
        out.reset();
        ::unlink(FileUtil::native(destination).constData());
        throw;
    }
}

} // namespace MonthFile
