/*
 * Thin wrappers over the POSIX calls used for durable writes. Fd owns a descriptor, the read and
 * write loops retry on EINTR until every byte is moved, and the sync helpers flush a file's data
 * or a directory's entries. errnoText turns each failure into BackupError text.
 */
#include "FileUtil.h"

#include "BackupError.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace FileUtil {

void Fd::reset()
{
    // Calling reset twice closes nothing the second time, because the descriptor is set to -1
    // after closing.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString errnoText(const QString& what, const QString& path, int error)
{
    return what + u' ' + path + u": "_s + QString::fromLocal8Bit(std::strerror(error));
}

bool preadAll(int fd, void* data, qint64 size, qint64 offset)
{
    auto* at = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::pread(fd, at, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // A zero return is end of file, so a read past the end gives false instead of looping for
        // ever.
        if (n <= 0)
            return false;
        at += n;
        size -= n;
        offset += n;
    }
    return true;
}

void pwriteAll(int fd, const void* data, qint64 size, qint64 offset, const QString& path)
{
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, at, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // A pwrite that returns zero sets no errno, so ENOSPC is reported in its place.
        if (n <= 0)
            throw BackupError(errnoText(u"Cannot write"_s, path, n < 0 ? errno : ENOSPC));
        at += n;
        size -= n;
        offset += n;
    }
}

void syncFile(const QString& path)
{
    Fd fd(::open(native(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd || ::fsync(fd.get()) != 0)
        throw BackupError(errnoText(u"Cannot flush"_s, path, errno));
}

void syncDirectory(const QString& directory)
{
    Fd fd(::open(native(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A directory that cannot be opened or flushed is ignored; nothing is thrown.
    if (fd)
        ::fsync(fd.get());
}

QString temporaryName(const QString& prefix)
{
    // The modulo keeps the random part to at most twelve digits.
    return prefix + QString::number(QCoreApplication::applicationPid()) + u'-' +
           QString::number(QRandomGenerator::global()->generate64() % 1'000'000'000'000ULL);
}

} // namespace FileUtil
