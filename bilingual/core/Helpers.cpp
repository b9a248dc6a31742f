#include "Helpers.h"

#include "Messages.h"

#include <QFile>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

QString AsString(bool value)
{
    return value ? u"TRUE"_s : u"FALSE"_s;
}

QString AsString(qint64 value)
{
    return QString::number(value);
}

QString AsString(const QString& value)
{
    return value;
}

bool AsBoolean(const QString& text)
{
    return text.compare(u"TRUE"_s, Qt::CaseInsensitive) == 0;
}

bool IsEmpty(const QString& text)
{
    return text.trimmed().isEmpty();
}

int AsInteger(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

QString Int2Str(int width, qint64 value)
{
    width = ((width % 16) + 16) % 16;
    const QString digits = QString::number(value < 0 ? -static_cast<quint64>(value) : quint64(value));
    return (value < 0 ? u"-"_s : QString()) + digits.rightJustified(width, u'0');
}

QString GetToken(QString& text, const QString& delimiters)
{
    qsizetype start = 0;
    if (!text.isEmpty() && delimiters.contains(text.front()))
        start = 1;
    qsizetype end = start;
    while (end < text.size() && !delimiters.contains(text.at(end)))
        ++end;
    const QString token = text.mid(start, end - start);
    text.remove(0, end);
    return token;
}

int GetInteger(QString& text, const QString& delimiters)
{
    return AsInteger(GetToken(text, delimiters));
}

bool GetBoolean(QString& text, const QString& delimiters)
{
    return AsBoolean(GetToken(text, delimiters));
}

quint32 UpdateCRC32(quint32 crc, const void* data, size_t size)
{
    return libdeflate_crc32(crc, data, size);
}

namespace {

// CRC-32 of size bytes of the open file from offset, read with pread so that several ranges of one
// file can be read at once; false with errno set when reading fails or the file ends early.
bool crcOfRange(int fd, qint64 offset, qint64 size, quint32& crc)
{
    std::vector<char> buffer(size_t(std::min<qint64>(size, qint64(1) << 20)));
    crc = 0;
    while (size > 0) {
        const ssize_t n =
            ::pread(fd, buffer.data(), size_t(std::min<qint64>(size, qint64(buffer.size()))), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO; // shorter than its size said: it changed while being read
            return false;
        }
        crc = UpdateCRC32(crc, buffer.data(), size_t(n));
        offset += n;
        size -= n;
    }
    return true;
}

// Reads the whole file into crc; on failure says why (and crc holds no useful value). A large file is read in
// two halves at once, their checksums joined: the pass over the file is then as short as reading it allows.
bool crcOfFile(const QString& fileName, quint32& crc, QString& error)
{
    crc = 0;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const qint64 size = file.size();
    constexpr qint64 kSplitFrom = qint64(8) << 20;
    if (file.isSequential() || size < kSplitFrom || std::thread::hardware_concurrency() < 2) {
        std::vector<char> buffer(1 << 20);
        for (;;) {
            const qint64 n = file.read(buffer.data(), qint64(buffer.size()));
            if (n < 0) {
                error = file.errorString();
                return false;
            }
            if (n == 0)
                return true;
            crc = UpdateCRC32(crc, buffer.data(), size_t(n));
        }
    }
    const qint64 firstPart = size / 2;
    quint32 second = 0;
    int secondErrno = 0;
    std::thread other([&] {
        if (!crcOfRange(file.handle(), firstPart, size - firstPart, second))
            secondErrno = errno;
    });
    const bool firstOk = crcOfRange(file.handle(), 0, firstPart, crc);
    const int firstErrno = errno;
    other.join();
    if (!firstOk || secondErrno != 0) {
        error = QString::fromLocal8Bit(std::strerror(firstOk ? secondErrno : firstErrno));
        return false;
    }
    crc = quint32(crc32_combine(crc, second, z_off_t(size - firstPart)));
    return true;
}

} // namespace

std::optional<quint32> FileCRC32(const QString& fileName, QString* error)
{
    quint32 crc = 0;
    QString why;
    if (!crcOfFile(fileName, crc, why)) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    return crc;
}

quint32 GetFileCRC32(const QString& fileName)
{
    quint32 crc = 0;
    QString why;
    if (!crcOfFile(fileName, crc, why))
        ShowError(fileName + u"\r\n"_s + why);
    return crc;
}
