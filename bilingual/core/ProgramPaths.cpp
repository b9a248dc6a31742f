/*
 * These functions work out the folders and files a program uses, either all beside the executable
 * or in per-user standard locations when that folder cannot be written. inFolder builds the layout
 * with everything in one folder, and forProgram starts from it and moves the writable parts
 * elsewhere. CurrentProgramPaths lazily fills a mutex-guarded global from the running executable
 * on first use, unless SetProgramPaths has set it first. Callers always get a copy.
 */
#include "ProgramPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

QString withSeparator(const QString& folder)
{
    // cleanPath strips a trailing slash except on the root: "/opt/app/" becomes "/opt/app" and
    // gets its slash back, while "/" stays "/".
    QString f = QDir::cleanPath(folder);
    return f.endsWith(u'/') ? f : f + u'/';
}

QString perUserFolder(QStandardPaths::StandardLocation location)
{
    // Each per-user location gets the program family's own fixed subfolder.
    return withSeparator(QStandardPaths::writableLocation(location) + u"/Vellumex"_s);
}

QMutex g_pathsMutex;
std::unique_ptr<ProgramPaths> g_paths;

} // namespace

ProgramPaths ProgramPaths::inFolder(const QString& folder, const QString& appName)
{
    ProgramPaths p;
    p.AppName = appName;
    p.ProgPath = withSeparator(folder);
    p.ReportPath = p.ProgPath + u"Reports/"_s;
    p.TempPath = p.ProgPath + u"Temp/"_s;
    p.ConfigFile = p.ProgPath + appName + u".ini"_s;
    p.LogFilename = p.ProgPath + appName + u".LOG"_s;
    return p;
}

ProgramPaths ProgramPaths::forProgram(const QString& programFile, const QString& configFile)
{
    const QFileInfo program(programFile);
    // completeBaseName drops only the last suffix: "/opt/ledger/ledger.bin" gives "ledger", which
    // names "ledger.ini" and "ledger.LOG".
    const QString appName = program.completeBaseName();
    ProgramPaths p = inFolder(program.absolutePath(), appName);
    // ProgPath keeps the program's folder even when it is not writable; only the files written at
    // run time move.
    if (!QFileInfo(p.ProgPath).isWritable()) {
        p.TempPath = perUserFolder(QStandardPaths::GenericCacheLocation) + u"Temp/"_s;
        p.ConfigFile = perUserFolder(QStandardPaths::GenericConfigLocation) + appName + u".ini"_s;
        const QString data = perUserFolder(QStandardPaths::GenericDataLocation);
        p.ReportPath = data + u"Reports/"_s;
        p.LogFilename = data + appName + u".LOG"_s;
    }
    if (!configFile.isEmpty())
        p.ConfigFile = QFileInfo(configFile).absoluteFilePath();
    return p;
}

ProgramPaths CurrentProgramPaths()
{
    QMutexLocker lock(&g_pathsMutex);
    if (!g_paths)
        g_paths = std::make_unique<ProgramPaths>(
            ProgramPaths::forProgram(QFileInfo(u"/proc/self/exe"_s).canonicalFilePath()));
    return *g_paths;
}

void SetProgramPaths(const ProgramPaths& paths)
{
    QMutexLocker lock(&g_pathsMutex);
    g_paths = std::make_unique<ProgramPaths>(paths);
}
