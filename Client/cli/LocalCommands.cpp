#include "LocalCommands.h"

#include "CliCommon.h"
#include "Helpers.h"
#include "TDGCompressor.h"

#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace Cli {

namespace {

void printProgress(qint64 done, qint64 total)
{
    if (total > 0)
        std::fprintf(stderr, "\r%3d%%", int(done * 100 / total));
}

} // namespace

int runContainer(bool pack, const QString& source, const QString& dest)
{
    if (!QFileInfo(source).isFile())
        return fail(u"'%1' is not a readable file."_s.arg(source));
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(dest).canonicalFilePath())
        return fail(u"Source and destination must be different files."_s);
    TDGCompressor compressor;
    const bool tty = isatty(fileno(stderr));
    if (tty)
        compressor.OnProgress = printProgress;
    try {
        if (pack)
            compressor.CompressFile(source, dest);
        else
            compressor.DecompressFile(source, dest);
    } catch (const ContainerError& e) {
        if (tty)
            std::fprintf(stderr, "\r");
        return fail(QString::fromUtf8(e.what()));
    }
    if (tty)
        std::fprintf(stderr, "\r");
    out(u"%1: %2 bytes -> %3 bytes"_s.arg(dest).arg(compressor.InStreamSize).arg(compressor.OutStreamSize));
    return 0;
}

int runCrc32(const QString& file)
{
    QString error;
    const auto crc = FileCRC32(file, &error);
    if (!crc)
        return fail(u"Cannot read '%1': %2"_s.arg(file, error));
    std::printf("%08x %d\n", *crc, static_cast<qint32>(*crc));
    return 0;
}

} // namespace Cli
