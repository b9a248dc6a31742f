/*
 * Finds a report definition file: the copy in the reports folder when it exists, else the shipped
 * one in the program's Reports folder; when neither exists, the reports-folder path is returned.
 */
#include "ReportFiles.h"

#include "BiLang.h"
#include "ProgramPaths.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

QString ReportFile(const QString& name)
{
    const ProgramPaths paths = CurrentProgramPaths();
    const QString preferred = paths.ReportPath + name;
    if (QFileInfo::exists(preferred))
        return preferred;
    const QString shipped = paths.ProgPath + u"Reports/"_s + name;
    return QFileInfo::exists(shipped) ? shipped : preferred;
}

QString ReportFileFor(const QString& arabicName)
{
    return ReportFile(BiStr(QString(), u"e"_s) + arabicName);
}
