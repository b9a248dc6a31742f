// Arbitrary bytes as a stored-file container: the reader must either expand them or refuse them
// with ContainerError, never crash, read out of bounds or allocate what a header claims. Whatever
// it accepts must survive a trip through the writer and back unchanged.

#include "TDGCompressor.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool expand(const QByteArray& container, QByteArray& plain)
{
    QBuffer in;
    in.setData(container);
    in.open(QIODevice::ReadOnly);
    QBuffer out(&plain);
    out.open(QIODevice::WriteOnly);
    TDGCompressor compressor;
    compressor.setThreadCount(2);
    try {
        compressor.DecompressStream(in, out);
    } catch (const ContainerError&) {
        return false;
    }
    if (compressor.OutStreamSize != plain.size() || compressor.InStreamSize != container.size())
        std::abort();
    return true;
}

QByteArray compress(const QByteArray& plain, int bufferSize)
{
    QBuffer in;
    in.setData(plain);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TDGCompressor compressor(bufferSize);
    compressor.setThreadCount(2);
    compressor.CompressStream(in, out);
    return out.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray container =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray plain;
    if (!expand(container, plain))
        return 0;

    // Small blocks so that short inputs still make several of them.
    QByteArray again;
    if (!expand(compress(plain, 1 + int(size % 257)), again) || again != plain)
        std::abort();
    return 0;
}
