#include "TextWorkFolder.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

QString commonFolder()
{
    return QDir::tempPath() + QStringLiteral("/vellumex-text-work");
}

// Whether a process of this id runs (or may run: one we may not signal still runs).
bool processRuns(qint64 pid)
{
    if (pid <= 0)
        return false;
    return kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

} // namespace

QString TextWorkFolder()
{
    const QString own = commonFolder() + u'/' + QString::number(qint64(getpid()));
    return QDir().mkpath(own) ? own : QString();
}

int ClearStaleTextWorkFolders()
{
    QDir common(commonFolder());
    int removed = 0;
    const qint64 self = getpid();
    for (const QString& name : common.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = name.toLongLong(&numeric);
        // This process's own folder is in use by its other servers (a process may host several).
        if (!numeric || pid == self || processRuns(pid))
            continue;
        if (QDir(common.filePath(name)).removeRecursively())
            ++removed;
    }
    return removed;
}

QString TextWorkTemplate()
{
    const QString own = TextWorkFolder();
    return own.isEmpty()
               ? QDir::tempPath() + u'/' + QCoreApplication::applicationName() + QStringLiteral("-XXXXXX")
               : own + QStringLiteral("/XXXXXX");
}
