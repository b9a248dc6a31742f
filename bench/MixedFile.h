#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The test file of the whole-file benchmarks: generated prose and ledger lines, program and
// library bytes from /usr, and random bytes, interleaved in 1 MiB pieces so every part is mixed.
// The same size always gives the same text and random parts.
bool makeMixedFile(const QString& path, qint64 size);

// Runs gzip with these arguments, its standard output written to outputPath; true when it succeeded.
bool runGzip(const QStringList& args, const QString& outputPath);

// Whether two files hold the same bytes.
bool sameContents(const QString& a, const QString& b);
