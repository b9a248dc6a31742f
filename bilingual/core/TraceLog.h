#pragma once

#include <QString>

// The program's indented trace log (CurrentProgramPaths().LogFilename): plain UTF-8 lines, opened
// and closed on each write. The indentation is one process-wide counter.

// Appends one line: the current indentation in blanks, then the text.
void LogAdd(const QString& text);
// Writes the text (when not empty), then indents the following lines by four more blanks.
void LogStart(const QString& text = {});
// Takes four blanks of indentation away, never going below zero.
void LogEnd();
int LogIndent();
