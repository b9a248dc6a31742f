#pragma once

#include <QStringList>

// The server's command line: `serve`, `init`, `upgrade` and their options. Returns the process's
// exit code. Messages go to standard output and standard error.
int RunServerCommand(const QStringList& arguments);
