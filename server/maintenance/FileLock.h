#pragma once

#include <QString>

// A lock held through a file (flock). The system lets go of it when the holding process ends, so a
// holder that crashed leaves nothing stale behind. The holder writes its process id and what it is
// doing into the file, for messages and for asking it to stop.
class FileLock final
{
public:
    // `role` is what the holder does ("serve", "restore"), written beside its process id.
    explicit FileLock(QString path, QString role = {});
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock when nobody holds it; false when another holder has it or the file cannot be
    // made (error() then says why).
    bool tryLock();
    // Takes the lock, waiting for another holder to let go; false when the file cannot be made.
    bool lock();
    void unlock();
    bool isLocked() const { return m_fd >= 0; }
    QString error() const { return m_error; }
    const QString& path() const { return m_path; }

    // Whether some holder (another process, or another FileLock of this one) has the lock now.
    static bool isHeld(const QString& path);
    // The process id the holder wrote; 0 when there is none.
    static qint64 holderPid(const QString& path);
    // The role the holder wrote.
    static QString holderRole(const QString& path);

private:
    bool acquire(bool wait);

    QString m_path;
    QString m_role;
    int m_fd = -1;
    QString m_error;
};
