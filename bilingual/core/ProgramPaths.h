#pragma once

#include <QString>

// Where a program keeps its settings file, temporary files, reports and trace log: beside the
// program when its folder is writable (a portable install and every build tree), otherwise in the
// per-user folders (config for the settings file, cache for temporary files, data for reports and
// the trace log). Every folder path ends with a separator.
struct ProgramPaths
{
    QString ProgPath;    // the folder of the running program
    QString ReportPath;  // report definitions
    QString TempPath;    // the program's "Temp" folder
    QString ConfigFile;  // the settings file, <program>.ini
    QString AppName;     // the program's file name without extension
    QString LogFilename; // the trace log, <program>.LOG

    // Paths for the program at programFile; configFile, when given, overrides the settings file.
    static ProgramPaths forProgram(const QString& programFile, const QString& configFile = {});
    // Paths with every file in one folder (tests and portable set-ups).
    static ProgramPaths inFolder(const QString& folder, const QString& appName);
};

// The paths in force. Until SetProgramPaths is called they are those of the running executable.
// Set once during start-up (or by a test); read from anywhere afterwards.
ProgramPaths CurrentProgramPaths();
void SetProgramPaths(const ProgramPaths& paths);
