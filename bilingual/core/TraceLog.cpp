/*
 * The trace log reopens the log file for every line, so its location follows CurrentProgramPaths.
 * One mutex guards both the file writes and the shared indentation counter.
 */
#include "TraceLog.h"

#include "ProgramPaths.h"

#include <QFile>
#include <QMutex>

namespace {

QMutex g_logMutex;
int g_indent = 0;

} // namespace

void LogAdd(const QString& text)
{
    QMutexLocker lock(&g_logMutex);
    QFile file(CurrentProgramPaths().LogFilename);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return; // tracing must never disturb the work it traces
    file.write((QString(g_indent, u' ') + text + u'\n').toUtf8());
}

void LogStart(const QString& text)
{
    // LogAdd takes the mutex itself, so the line is written before the lock is taken again to
    // indent.
    if (!text.isEmpty())
        LogAdd(text);
    QMutexLocker lock(&g_logMutex);
    g_indent += 4;
}

void LogEnd()
{
    QMutexLocker lock(&g_logMutex);
    g_indent = std::max(0, g_indent - 4);
}

int LogIndent()
{
    QMutexLocker lock(&g_logMutex);
    return g_indent;
}
