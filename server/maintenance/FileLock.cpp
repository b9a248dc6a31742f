#include "FileLock.h"

#include "FileUtil.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

FileLock::FileLock(QString path, QString role) : m_path(std::move(path)), m_role(std::move(role)) {}

FileLock::~FileLock()
{
    unlock();
}

bool FileLock::acquire(bool wait)
{
    if (m_fd >= 0)
        return true;
    m_error.clear();
    const int fd = ::open(FileUtil::native(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        m_error = FileUtil::errnoText(u"Cannot open"_s, m_path, errno);
        return false;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (errno != EWOULDBLOCK)
            m_error = FileUtil::errnoText(u"Cannot lock"_s, m_path, errno);
        ::close(fd);
        return false;
    }
    const QByteArray pid =
        QByteArray::number(QCoreApplication::applicationPid()) + '\n' + m_role.toUtf8() + '\n';
    // The id only serves messages and the request to stop; a lock without it is still a lock.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size())
        m_error = FileUtil::errnoText(u"Cannot write"_s, m_path, errno);
    m_fd = fd;
    return true;
}

bool FileLock::tryLock()
{
    return acquire(false);
}

bool FileLock::lock()
{
    return acquire(true);
}

void FileLock::unlock()
{
    if (m_fd < 0)
        return;
    // The file stays: removing it would let a second holder lock a new file while a third still
    // waits on the old one.
    const int ignored = ::ftruncate(m_fd, 0);
    (void)ignored;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

bool FileLock::isHeld(const QString& path)
{
    const int fd = ::open(FileUtil::native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // also lets go of the shared lock when it was taken
    return held;
}

qint64 FileLock::holderPid(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readLine().trimmed().toLongLong();
}

QString FileLock::holderRole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    file.readLine();
    return QString::fromUtf8(file.readLine().trimmed());
}
