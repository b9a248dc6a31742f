#pragma once

#include "CliOutput.h"

#include <QStringList>

namespace Cli {

// Runs one command line (without the program's name): parses the options, finds the command in
// the table, connects and logs in when the command needs it, and runs it, writing to output.
// Returns the exit code: 0 done, 1 failed, 2 wrong usage. When programFile is given, the settings
// file lies beside it (or is the one --config names); otherwise the program paths already set are
// used, as a test sets them.
int run(const QStringList& arguments, CliOutput& output, const QString& programFile = {});
// Whether the command line names a command that paints (prints), which needs a GUI application.
bool needsGuiApplication(const QStringList& arguments);

} // namespace Cli
