#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

// The few POSIX file operations the backup code needs for durable writes.
namespace FileUtil {

// An open file descriptor, closed when the object goes.
class Fd final
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void reset();

private:
    int m_fd = -1;
};

QByteArray native(const QString& path);
// "<what> <path>: <strerror(error)>"
QString errnoText(const QString& what, const QString& path, int error);

// Reads exactly `size` bytes at `offset`; false on a short read or an error.
bool preadAll(int fd, void* data, qint64 size, qint64 offset);
// Writes exactly `size` bytes at `offset`. Throws BackupError naming `path`.
void pwriteAll(int fd, const void* data, qint64 size, qint64 offset, const QString& path);
// Flushes a file that is already complete. Throws BackupError.
void syncFile(const QString& path);
// Flushes a directory's entries, so that a file made or renamed in it survives a crash.
void syncDirectory(const QString& directory);
// A name for a temporary file or folder: `prefix` followed by the process id and random digits.
QString temporaryName(const QString& prefix);

} // namespace FileUtil
