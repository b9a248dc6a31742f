#pragma once

#include <QString>

// The commands that work on files here, without a server.
namespace Cli {

// pack SOURCE DEST or unpack SOURCE DEST: the stored-file container.
int runContainer(bool pack, const QString& source, const QString& dest);
// crc32 FILE: the checksum the archive compares.
int runCrc32(const QString& file);

} // namespace Cli
