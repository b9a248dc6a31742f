#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <stdexcept>

class QIODevice;

// Raised when a container cannot be written or read back; what() is a plain English sentence
// suitable for a log or a message box.
class ContainerError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Writes and reads the block container every stored document version lives in: a bare sequence of
// blocks, each an 8-byte header (uncompressed length, compressed length; signed 32-bit
// little-endian) followed by one complete zlib stream. Blocks are independent, so both directions
// spread the work over several threads while reading and writing stay strictly in order on the
// calling thread, with a fixed number of blocks in flight whatever the file size.
class TDGCompressor final
{
public:
    static constexpr int DefaultBufferSize = 35840;
    // Largest uncompressed block accepted when expanding. Our own blocks are far smaller; the
    // limit keeps a hostile header from making us allocate what it claims.
    static constexpr int MaxBlockSize = 1 << 20;
    // libdeflate's level. On a mix of text, programs and random bytes, level 5 writes 0.8% more than
    // level 6 for about a quarter less processor time (on text alone 4% more for a third less), and
    // stays within about 3% of gzip -6. Blocks that look incompressible are stored without a search.
    static constexpr int CompressionLevel = 5;
    // Largest single write into a container or expanded file: on the machines measured, 1 MiB
    // writes into the page cache cost up to four times the processor time per byte of 256 KiB ones.
    static constexpr qint64 WritePiece = qint64(256) << 10;

    TDGCompressor() = default;
    explicit TDGCompressor(int bufferSize) : BufferSize(bufferSize) {}

    int BufferSize = DefaultBufferSize; // uncompressed bytes per block when compressing
    qint64 InStreamSize = 0;            // bytes read by the last run (known size while it runs)
    qint64 OutStreamSize = 0;           // bytes written so far by the current or last run
    // Called on the calling thread after each block is written, in order. processed and total count
    // input bytes; total is -1 when the input is sequential and its size is unknown.
    std::function<void(qint64 processed, qint64 total)> OnProgress;

    void setThreadCount(int n);
    int threadCount() const { return m_threadCount; }

    // The File variants open the source read-only and write the destination through QSaveFile, so
    // the destination only appears (or is replaced) once it is complete.
    void CompressFile(const QString& src, const QString& dst);
    void DecompressFile(const QString& src, const QString& dst);
    // From in's current position to its end; in may be sequential (pipe, socket).
    void CompressStream(QIODevice& in, QIODevice& out);
    void DecompressStream(QIODevice& in, QIODevice& out);

private:
    static int defaultThreadCount();
    // True when a run over total input bytes (-1: unknown) is done on the calling thread alone.
    bool runsHere(qint64 total) const;

    int m_threadCount = defaultThreadCount();
};

// Convenience wrappers that never throw: true on success, otherwise false with the reason in
// *error when given. An existing destination is replaced on success and left alone on failure.
bool FCompress(const QString& sourcePath, const QString& destPath, QString* error = nullptr);
bool FDecompress(const QString& sourcePath, const QString& destPath, QString* error = nullptr);
