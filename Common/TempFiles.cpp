/*
 * Hands out unused file paths in the program's temp folder and empties that folder.
 * GetTempFileName creates the folder, then tries Temp0.Temp, Temp1.Temp and so on, and returns the
 * first path that does not exist.
 */
#include "TempFiles.h"

#include "ProgramPaths.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

QString GetTempFileName()
{
    const QString folder = CurrentProgramPaths().TempPath;
    QDir().mkpath(folder);
    // The search starts at 0 every call, so once Temp0 and Temp1 exist the next name is
    // Temp2.Temp.
    for (qint64 n = 0;; ++n) {
        const QString path = folder + u"Temp"_s + QString::number(n) + u".Temp"_s;
        if (!QFileInfo::exists(path))
            return path;
    }
}

void ClearTempFiles()
{
    QDir folder(CurrentProgramPaths().TempPath);
    if (!folder.exists())
        return;
    const auto entries =
        folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A symlink to a folder is removed as a link, so the recursive delete never reaches
        // outside the temp folder.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}
