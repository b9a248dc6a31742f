// vellumex-cli: the command-line client. For now it works on local files only: it packs and
// unpacks the stored-file container (so an administrator can read a stored version straight from
// the storage folder) and prints the checksum the archive records for a file.

#include "Helpers.h"
#include "ProgramPaths.h"
#include "TDGCompressor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr char kUsage[] =
    "Usage: vellumex-cli COMMAND ARGUMENTS\n"
    "\n"
    "Commands:\n"
    "  pack SOURCE DEST     pack a file into the stored-file container\n"
    "  unpack SOURCE DEST   unpack a stored-file container into a file\n"
    "  crc32 FILE           print the CRC-32 the archive records for a file\n"
    "                       (hexadecimal, then as the signed 32-bit number stored)\n"
    "  help                 show this text\n";

void printError(const QString& text)
{
    std::fprintf(stderr, "vellumex-cli: %s\n", text.toLocal8Bit().constData());
}

void printProgress(qint64 done, qint64 total)
{
    if (total > 0)
        std::fprintf(stderr, "\r%3d%%", int(done * 100 / total));
}

int runContainer(bool pack, const QString& source, const QString& dest)
{
    if (!QFileInfo(source).isFile()) {
        printError(u"'%1' is not a readable file."_s.arg(source));
        return 1;
    }
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(dest).canonicalFilePath()) {
        printError(u"Source and destination must be different files."_s);
        return 1;
    }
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
        printError(QString::fromUtf8(e.what()));
        return 1;
    }
    if (tty)
        std::fprintf(stderr, "\r");
    std::printf("%s: %lld bytes -> %lld bytes\n", dest.toLocal8Bit().constData(),
                static_cast<long long>(compressor.InStreamSize), static_cast<long long>(compressor.OutStreamSize));
    return 0;
}

int runCrc32(const QString& file)
{
    QString error;
    const auto crc = FileCRC32(file, &error);
    if (!crc) {
        printError(u"Cannot read '%1': %2"_s.arg(file, error));
        return 1;
    }
    std::printf("%08x %d\n", *crc, static_cast<qint32>(*crc));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    SetProgramPaths(ProgramPaths::forProgram(QCoreApplication::applicationFilePath()));
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);

    if (command == u"pack"_s || command == u"unpack"_s) {
        if (args.size() != 3) {
            printError(u"%1 needs SOURCE and DEST."_s.arg(command));
            return 2;
        }
        return runContainer(command == u"pack"_s, args.at(1), args.at(2));
    }
    if (command == u"crc32"_s) {
        if (args.size() != 2) {
            printError(u"crc32 needs FILE."_s);
            return 2;
        }
        return runCrc32(args.at(1));
    }
    if (command == u"help"_s || command == u"--help"_s || command == u"-h"_s) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!command.isEmpty())
        printError(u"unknown command '%1'."_s.arg(command));
    std::fputs(kUsage, stderr);
    return 2;
}
