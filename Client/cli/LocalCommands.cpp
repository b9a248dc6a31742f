/*
 * Implements the commands that need no server: packing or unpacking a file with `TDGCompressor`,
 * and printing a file's CRC-32. On a terminal, packing and unpacking show a percentage.
 */
#include "LocalCommands.h"

#include "CliCommand.h"
#include "CliCommon.h"
#include "Helpers.h"
#include "TDGCompressor.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace Cli {

namespace {

void printProgress(qint64 done, qint64 total)
{
    // A total of zero is skipped to avoid dividing by it. For example, 512 of 2048 shows " 25%",
    // padded to width 3.
    if (total > 0)
        progress(u"\r%1%"_s.arg(int(done * 100 / total), 3));
}

} // namespace

int runContainer(bool pack, const QString& source, const QString& dest)
{
    if (!QFileInfo(source).isFile())
        return fail(u"'%1' is not a readable file."_s.arg(source));
    // A destination that does not exist yet has an empty canonical path, so this matches only when
    // an existing destination is the same file as the source, symbolic links included.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(dest).canonicalFilePath())
        return fail(u"Source and destination must be different files."_s);
    TDGCompressor compressor;
    const bool tty = showsProgress();
    if (tty)
        compressor.OnProgress = printProgress;
    try {
        if (pack)
            compressor.CompressFile(source, dest);
        else
            compressor.DecompressFile(source, dest);
    } catch (const ContainerError& e) {
        // Returns the cursor to the start of the line so the error message is written over the
        // percentage.
        if (tty)
            progress(u"\r"_s);
        return fail(QString::fromUtf8(e.what()));
    }
    if (tty)
        progress(u"\r"_s);
    // The sizes are read from the compressor after the run.
    out(u"%1: %2 bytes -> %3 bytes"_s.arg(dest).arg(compressor.InStreamSize).arg(compressor.OutStreamSize));
    return 0;
}

int runCrc32(const QString& file)
{
    QString error;
    const auto crc = FileCRC32(file, &error);
    if (!crc)
        return fail(u"Cannot read '%1': %2"_s.arg(file, error));
    // Prints the checksum as eight zero-padded hex digits and as a signed 32-bit number. For
    // example, 0xFFFFFFFF prints "ffffffff -1".
    out(u"%1 %2"_s.arg(uint(*crc), 8, 16, QChar(u'0')).arg(static_cast<qint32>(*crc)));
    return 0;
}

CommandGroup localCommands()
{
    // Builds the pack or unpack handler; both need exactly a source and a destination.
    const auto container = [](bool pack) {
        return [pack](const Invocation& c) {
            if (c.args.size() != 3)
                return usage(u"%1 needs SOURCE and DEST."_s.arg(c.args.at(0)));
            return runContainer(pack, c.args.at(1), c.args.at(2));
        };
    };
    return {u"Local commands"_s,
            {
                {u"pack"_s, u"pack SOURCE DEST"_s, u"the stored-file container"_s, false, container(true)},
                {u"unpack"_s, u"unpack SOURCE DEST"_s, u"back from the container"_s, false, container(false)},
                {u"crc32"_s, u"crc32 FILE"_s, u"the checksum the archive compares"_s, false,
                 [](const Invocation& c) {
                     if (c.args.size() != 2)
                         return usage(u"crc32 needs FILE."_s);
                     return runCrc32(c.args.at(1));
                 }},
            },
            {}};
}

} // namespace Cli
