/*
 * Writes command text as UTF-8 to the process's stdout and stderr, and reports whether stderr is a
 * terminal.
 */
#include "CliOutput.h"

#include <cstdio>
#include <unistd.h>

namespace Cli {

void StandardOutput::writeOut(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
}

void StandardOutput::writeErr(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stderr);
}

bool StandardOutput::errIsTerminal() const
{
    return isatty(fileno(stderr));
}

} // namespace Cli
