/*
 * Tests TDGCompressor's block container. The input is cut into blocks of the buffer size, and each
 * block is an 8-byte header (uncompressed length, then compressed length, as little-endian 32-bit
 * numbers) followed by one complete zlib stream. Helpers build and split containers with zlib
 * directly, so output is checked apart from the code under test and containers from another writer
 * can be fed back in. Suites cover block layout, round trips whose bytes must not depend on thread
 * count, stored blocks for random data, piped and positioned streams, progress reports, the file
 * wrappers, and damaged containers that must fail and leave no destination.
 */
#include "TDGCompressor.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

// Keeps failure output short: a size and the first bytes instead of a raw object dump.
static void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << bytes.size() << " bytes [" << bytes.left(16).toHex(' ').toStdString()
        << (bytes.size() > 16 ? " ...]" : "]");
}

namespace {

// The compressor's default block size; LengthsAreLittleEndian pins it at 35840 bytes, and the
// cases below size their inputs around it.
constexpr int Block = TDGCompressor::DefaultBufferSize;

// Deterministic for a given seed. Each byte is the low 8 bits of a Mersenne Twister draw, so the
// data is practically incompressible.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    std::mt19937 gen(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = static_cast<char>(gen());
    return bytes;
}

// Ledger-like lines: compressible, but not trivially so.
QByteArray textBytes(qsizetype size, quint32 seed = 7)
{
    std::mt19937 gen(seed);
    QByteArray text;
    // Room for the last line, which overshoots size before the truncate below cuts the result to
    // exactly size bytes.
    text.reserve(size + 128);
    while (text.size() < size) {
        text += QByteArray::number(gen() % 100000) + ";customer-" + QByteArray::number(gen() % 5000) +
                ";Riyadh;" + QByteArray::number(gen() % 90000) + ".50 SAR;2024-" +
                QByteArray::number(1 + gen() % 12) + "-" + QByteArray::number(1 + gen() % 28) + "\n";
    }
    text.truncate(size);
    return text;
}

QByteArray le32(qint32 value)
{
    // Going through unsigned keeps the shifts defined for negative values: -1 becomes ff ff ff ff.
    const auto u = static_cast<quint32>(value);
    // Lowest byte first, so 35840 (0x8c00) is written as 00 8c 00 00.
    const char bytes[4] = {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
    return QByteArray(bytes, 4);
}

qint32 readLe32(const QByteArray& bytes, qsizetype at)
{
    quint32 u = 0;
    // Reads from the top byte down, shifting each one in. The quint8 cast keeps a byte above 0x7f
    // from sign-extending over the others.
    for (int i = 3; i >= 0; --i)
        u = (u << 8) | quint8(bytes[at + i]);
    return static_cast<qint32>(u);
}

void setLe32(QByteArray& bytes, qsizetype at, qint32 value)
{
    // Overwrites four bytes in place, so the offsets of later blocks don't move.
    bytes.replace(at, 4, le32(value));
}

// One block of a container: where its 8-byte header starts, the two lengths the header states, and
// the packed bytes after it.
struct BlockView
{
    qsizetype offset = 0;
    qint32 plainLen = 0;
    qint32 packedLen = 0;
    QByteArray packed;
};

// Splits a well-formed container by hand, without the code under test.
std::vector<BlockView> splitContainer(const QByteArray& container)
{
    std::vector<BlockView> blocks;
    qsizetype at = 0;
    while (at < container.size()) {
        // A partial header is reported and ends the walk rather than reading past the end.
        EXPECT_LE(at + 8, container.size()) << "incomplete header at " << at;
        if (at + 8 > container.size())
            break;
        BlockView b;
        b.offset = at;
        b.plainLen = readLe32(container, at);
        b.packedLen = readLe32(container, at + 4);
        // mid returns fewer bytes when the data is cut short, which the next check reports.
        b.packed = container.mid(at + 8, b.packedLen);
        EXPECT_EQ(b.packed.size(), b.packedLen) << "block data cut short at " << at;
        at += 8 + b.packedLen;
        blocks.push_back(b);
    }
    return blocks;
}

// Inflates one block with zlib itself and requires the stream to end exactly at the block's end.
QByteArray zlibInflate(const QByteArray& packed, qsizetype plainLen)
{
    // One spare byte: a stream expanding to more than plainLen either fills it, failing the
    // caller's length check, or runs out of room before Z_STREAM_END.
    QByteArray plain(plainLen + 1, '\0');
    z_stream zs{};
    EXPECT_EQ(inflateInit(&zs), Z_OK);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    zs.avail_in = uInt(packed.size());
    zs.next_out = reinterpret_cast<Bytef*>(plain.data());
    zs.avail_out = uInt(plain.size());
    // All input and output are given at once, so with Z_FINISH a good stream must end in this
    // single call.
    EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(zs.avail_in, 0u) << "bytes after the zlib stream";
    // total_out is what inflate produced, which may be less than the buffer.
    plain.truncate(qsizetype(zs.total_out));
    inflateEnd(&zs);
    return plain;
}

QByteArray zlibInflateContainer(const QByteArray& container)
{
    QByteArray plain;
    for (const BlockView& b : splitContainer(container)) {
        const QByteArray piece = zlibInflate(b.packed, b.plainLen);
        EXPECT_EQ(piece.size(), b.plainLen) << "block at " << b.offset;
        plain += piece;
    }
    return plain;
}

// A container written by plain zlib, as another writer of the format would.
QByteArray zlibContainer(const QByteArray& plain, int level = 6, int blockSize = Block)
{
    QByteArray container;
    // Steps by blockSize, so only the last piece can be shorter; an empty input gives an empty
    // container.
    for (qsizetype at = 0; at < plain.size(); at += blockSize) {
        const QByteArray piece = plain.mid(at, blockSize);
        // compressBound is zlib's worst case for this input, so compress2 can't run short of room.
        uLongf packedLen = compressBound(uLong(piece.size()));
        QByteArray packed(qsizetype(packedLen), '\0');
        EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packedLen,
                            reinterpret_cast<const Bytef*>(piece.constData()), uLong(piece.size()), level),
                  Z_OK);
        packed.truncate(qsizetype(packedLen));
        // Header order as the format expects: uncompressed length, then compressed length, then
        // the zlib stream.
        container += le32(qint32(piece.size())) + le32(qint32(packedLen)) + packed;
    }
    return container;
}

QByteArray compressBytes(const QByteArray& plain, int threads = 2, int bufferSize = Block)
{
    QBuffer in;
    in.setData(plain);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // The constructor argument is the block size the input is cut into.
    TDGCompressor compressor(bufferSize);
    compressor.setThreadCount(threads);
    compressor.CompressStream(in, out);
    return out.data();
}

QByteArray expandBytes(const QByteArray& container, int threads = 2)
{
    QBuffer in;
    in.setData(container);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // Default-constructed: block lengths come from the container's headers, which the 4096-byte
    // foreign case relies on.
    TDGCompressor compressor;
    compressor.setThreadCount(threads);
    compressor.DecompressStream(in, out);
    return out.data();
}

// Hands its data out a few bytes per read and cannot seek, like a pipe; signals the end the way a
// closed socket does (-1).
class TrickleDevice final : public QIODevice
{
public:
    // Unbuffered, so each read reaches readData rather than a buffer the device fills ahead.
    explicit TrickleDevice(QByteArray data) : m_data(std::move(data)) { open(ReadOnly | Unbuffered); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_pos >= m_data.size())
            return -1;
        // At most 7 bytes per read, so every header and block arrives over several reads.
        const qint64 n = std::min<qint64>({maxSize, 7, m_data.size() - m_pos});
        std::memcpy(data, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    // Read-only: any write fails.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

class TDGCompressorFiles : public ::testing::Test
{
protected:
    // m_dir is a new temporary directory for each test and is removed with the fixture.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        // An ASSERT in a helper returns only from the helper; the test goes on after a failed
        // write.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QByteArray readFile(const QString& name) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        // An unopened file reads as empty, so the comparison that follows also fails.
        return f.readAll();
    }

    QTemporaryDir m_dir;
};

// --- block layout, checked with zlib ------------------------------------------------------------

struct LayoutCase
{
    // Input length, block size, and the uncompressed length expected for each block in order.
    qsizetype size;
    int bufferSize;
    std::vector<qint32> plainLens;
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.size << " bytes in blocks of " << c.bufferSize;
}

class TDGCompressorLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(TDGCompressorLayout, BlocksAreFullExceptTheLastAndEachIsACompleteZlibStream)
{
    const LayoutCase& c = GetParam();
    const QByteArray plain = textBytes(c.size);
    const QByteArray container = compressBytes(plain, 2, c.bufferSize);

    const std::vector<BlockView> blocks = splitContainer(container);
    std::vector<qint32> plainLens;
    for (const BlockView& b : blocks) {
        plainLens.push_back(b.plainLen);
        // A zlib header: deflate with a 32 KiB window, no preset dictionary, a valid check value.
        ASSERT_GE(b.packed.size(), 2);
        EXPECT_EQ(quint8(b.packed[0]), 0x78);
        EXPECT_EQ(quint8(b.packed[1]) & 0x20, 0);
        // The two header bytes, read as a big-endian number, must divide by 31; for example 78 9c
        // is 30876, which is 31 × 996.
        EXPECT_EQ((quint8(b.packed[0]) * 256 + quint8(b.packed[1])) % 31, 0);
    }
    EXPECT_EQ(plainLens, c.plainLens);
    EXPECT_EQ(zlibInflateContainer(container), plain);
}

// A block-sized input gives one block and no empty trailer. One byte more adds a 1-byte block, and
// a 1000-byte block size cuts 2500 bytes into 1000, 1000 and 500.
INSTANTIATE_TEST_SUITE_P(Sizes, TDGCompressorLayout,
                         ::testing::Values(LayoutCase{1, Block, {1}}, LayoutCase{Block, Block, {Block}},
                                           LayoutCase{Block + 1, Block, {Block, 1}},
                                           LayoutCase{3 * Block + 17, Block, {Block, Block, Block, 17}},
                                           LayoutCase{2500, 1000, {1000, 1000, 500}}));

TEST(TDGCompressorBlocks, LengthsAreLittleEndian)
{
    // Block + 1 bytes make two blocks, the second holding one byte.
    const QByteArray container = compressBytes(textBytes(Block + 1));
    EXPECT_EQ(container.left(4), QByteArray::fromHex("008c0000")); // 35840
    const qint32 firstPacked = readLe32(container, 4);
    // The second header starts right after the first block's packed bytes, and its length 1 is
    // stored low byte first.
    EXPECT_EQ(container.mid(8 + firstPacked, 4), QByteArray::fromHex("01000000"));
}

// --- round trips --------------------------------------------------------------------------------

struct RoundTripCase
{
    const char* name;
    // Builds the input of the given size.
    QByteArray (*make)(qsizetype);
    qsizetype size;
};

void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}

class TDGCompressorRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

TEST_P(TDGCompressorRoundTrip, SameBytesForAnyThreadCountAndZlibAgrees)
{
    const RoundTripCase& c = GetParam();
    const QByteArray plain = c.make(c.size);

    // Single-threaded output is the reference. Four threads must give byte-identical output, so
    // block order and content can't depend on scheduling.
    const QByteArray single = compressBytes(plain, 1);
    EXPECT_EQ(compressBytes(plain, 4), single);
    EXPECT_EQ(zlibInflateContainer(single), plain);
    // Expanding with one thread and with three threads must both restore the input.
    EXPECT_EQ(expandBytes(single, 1), plain);
    EXPECT_EQ(expandBytes(single, 3), plain);
}

// Sizes at the edges: one byte, one short of a block, nine blocks plus 3 bytes, about 2 MB of text
// over many blocks, and highly repetitive zeros.
INSTANTIATE_TEST_SUITE_P(
    Data, TDGCompressorRoundTrip,
    ::testing::Values(
        RoundTripCase{"RandomOneByte", [](qsizetype n) { return randomBytes(n, 1); }, 1},
        RoundTripCase{"RandomJustUnderABlock", [](qsizetype n) { return randomBytes(n, 2); }, Block - 1},
        RoundTripCase{"RandomSeveralBlocks", [](qsizetype n) { return randomBytes(n, 3); }, 9 * Block + 3},
        RoundTripCase{"TextTwoMegabytes", [](qsizetype n) { return textBytes(n); }, 2'000'123},
        RoundTripCase{"Zeros", [](qsizetype n) { return QByteArray(n, '\0'); }, 300'000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TDGCompressorBlocks, IncompressibleBlocksMayGrowPastTheBlockSize)
{
    // Random data has nothing to compress, so deflate's framing makes every packed block longer
    // than its plain block.
    const QByteArray plain = randomBytes(2 * Block, 11);
    const QByteArray container = compressBytes(plain);
    for (const BlockView& b : splitContainer(container))
        EXPECT_GT(b.packedLen, Block);
    EXPECT_EQ(expandBytes(container), plain);
}

// Random-looking blocks skip the match search and go out as stored deflate blocks, which any zlib
// reader expands; data whose bytes are as evenly spread but which repeats is still compressed.
TEST(TDGCompressorBlocks, EvenlySpreadBlocksAreStoredUnlessTheyRepeat)
{
    // Byte values 0 to 250 occur nearly equally often, so byte frequencies look as even as random
    // data, yet the pattern repeats every 251 bytes.
    QByteArray gradient(Block, Qt::Uninitialized);
    for (qsizetype i = 0; i < gradient.size(); ++i)
        gradient[i] = char(i % 251);
    // A quarter block of random bytes, repeated four times below to fill one block: evenly spread
    // bytes, but with long repeats.
    const QByteArray stretch = randomBytes(Block / 4, 12);
    const struct
    {
        const char* name;
        QByteArray block;
        bool stored;
    } cases[] = {{"random", randomBytes(Block, 13), true},
                 {"gradient", gradient, false},
                 {"repeated random stretch", stretch.repeated(4), false},
                 {"text", textBytes(Block), false}};
    QByteArray plain;
    for (const auto& c : cases)
        plain += c.block;
    const QByteArray container = compressBytes(plain);
    const std::vector<BlockView> blocks = splitContainer(container);
    // Each case is exactly one block long, so each lands in its own container block.
    ASSERT_EQ(blocks.size(), std::size(cases));
    for (size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QByteArray& packed = blocks[i].packed;
        ASSERT_GT(packed.size(), 2);
        // The deflate block type sits in bits 1-2 of the first byte after the zlib header: 0 is stored.
        const bool stored = (quint8(packed[2]) & 0x06) == 0;
        EXPECT_EQ(stored, cases[i].stored);
        if (cases[i].stored)
            EXPECT_EQ(packed.size(), Block + 11); // zlib header, one stored block's header, Adler-32
        else
            EXPECT_LT(packed.size(), Block * 3 / 4);
    }
    EXPECT_EQ(zlibInflateContainer(container), plain);
    EXPECT_EQ(expandBytes(container), plain);
}

struct ForeignCase
{
    // The zlib compression level and the block size used to write the container.
    int level;
    int blockSize;
};

void PrintTo(const ForeignCase& c, std::ostream* os)
{
    *os << "level " << c.level << ", blocks of " << c.blockSize;
}

class TDGCompressorForeign : public ::testing::TestWithParam<ForeignCase>
{
};

TEST_P(TDGCompressorForeign, ContainerWrittenWithZlibExpands)
{
    // Text followed by random bytes, so the container holds both compressible and incompressible
    // blocks.
    const QByteArray plain = textBytes(200'000) + randomBytes(50'000, 5);
    const QByteArray container = zlibContainer(plain, GetParam().level, GetParam().blockSize);
    EXPECT_EQ(expandBytes(container), plain);
}

// Level 0 writes only stored deflate blocks and level 9 compresses hardest. The 4096-byte blocks
// differ from the compressor's own size.
INSTANTIATE_TEST_SUITE_P(Writers, TDGCompressorForeign,
                         ::testing::Values(ForeignCase{6, Block}, ForeignCase{0, Block},
                                           ForeignCase{9, 4096}));

// --- streams ------------------------------------------------------------------------------------

TEST(TDGCompressorStreams, SequentialInputDeliveredInSmallPieces)
{
    // Three full blocks and a 999-byte tail: four blocks.
    const QByteArray plain = textBytes(3 * Block + 999);
    // Reference output from a seekable buffer; the piped run must match it byte for byte.
    const QByteArray expected = compressBytes(plain);

    TrickleDevice pipedPlain(plain);
    QBuffer container;
    container.open(QIODevice::WriteOnly);
    TDGCompressor compressor;
    std::vector<qint64> totals;
    // Records the total passed with each report.
    compressor.OnProgress = [&](qint64, qint64 total) {
        totals.push_back(total);
    };
    compressor.CompressStream(pipedPlain, container);
    EXPECT_EQ(container.data(), expected);
    EXPECT_EQ(totals, std::vector<qint64>(4, -1)) << "size of a pipe is unknown";
    // With no size known beforehand, InStreamSize still ends as the count of bytes read.
    EXPECT_EQ(compressor.InStreamSize, plain.size());

    TrickleDevice pipedContainer(expected);
    QBuffer expanded;
    expanded.open(QIODevice::WriteOnly);
    // The same compressor object then expands the piped container.
    compressor.DecompressStream(pipedContainer, expanded);
    EXPECT_EQ(expanded.data(), plain);
}

TEST(TDGCompressorStreams, CompressionStartsAtTheCurrentPosition)
{
    const QByteArray plain = textBytes(Block + 10);
    QBuffer in;
    in.setData(plain);
    in.open(QIODevice::ReadOnly);
    // Starting at byte 100: the first 100 bytes are neither counted nor compressed.
    in.seek(100);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TDGCompressor compressor;
    qint64 lastTotal = 0;
    compressor.OnProgress = [&](qint64, qint64 total) {
        lastTotal = total;
    };
    compressor.CompressStream(in, out);
    // The total is what remains from the position: Block + 10 - 100 bytes.
    EXPECT_EQ(lastTotal, plain.size() - 100);
    EXPECT_EQ(expandBytes(out.data()), plain.mid(100));
}

TEST(TDGCompressorStreams, ProgressAfterEveryBlockInOrder)
{
    const QByteArray plain = randomBytes(3 * Block + 5, 9);
    QBuffer in;
    in.setData(plain);
    in.open(QIODevice::ReadOnly);
    QBuffer container;
    container.open(QIODevice::WriteOnly);
    TDGCompressor compressor;
    // Four threads, yet reports must come in block order.
    compressor.setThreadCount(4);
    std::vector<std::pair<qint64, qint64>> calls;
    compressor.OnProgress = [&](qint64 done, qint64 total) {
        calls.emplace_back(done, total);
    };
    compressor.CompressStream(in, container);

    const qint64 n = plain.size();
    // done grows by each block's uncompressed length: three full blocks, then the 5-byte tail.
    // Each report carries the known total.
    const std::vector<std::pair<qint64, qint64>> expected{{Block, n}, {2 * Block, n}, {3 * Block, n}, {n, n}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(compressor.InStreamSize, n);
    // OutStreamSize counts the container bytes written.
    EXPECT_EQ(compressor.OutStreamSize, container.data().size());

    calls.clear();
    QBuffer packed;
    packed.setData(container.data());
    packed.open(QIODevice::ReadOnly);
    QBuffer expanded;
    expanded.open(QIODevice::WriteOnly);
    // When expanding, progress counts container bytes read. done therefore reaches each block's
    // end in the container, and total is the container size.
    compressor.DecompressStream(packed, expanded);
    const qint64 m = container.data().size();
    std::vector<qint64> done;
    for (const auto& [d, total] : calls) {
        EXPECT_EQ(total, m);
        done.push_back(d);
    }
    std::vector<qint64> blockEnds;
    // A block ends after its 8-byte header and its packed bytes.
    for (const BlockView& b : splitContainer(container.data()))
        blockEnds.push_back(b.offset + 8 + b.packedLen);
    EXPECT_EQ(done, blockEnds);
    // The two sizes swap roles: the input is now the container and the output the plain bytes.
    EXPECT_EQ(compressor.InStreamSize, m);
    EXPECT_EQ(compressor.OutStreamSize, n);
}

// Small inputs run on the calling thread with a codec kept for the next run; a run started from a
// progress report must not write into the buffers of the run that reported.
TEST(TDGCompressorStreams, RunStartedFromAProgressReportKeepsBothOutputsIntact)
{
    const QByteArray outer = randomBytes(3 * Block + 5, 21);
    const QByteArray inner = textBytes(2 * Block + 7);
    QBuffer in;
    in.setData(outer);
    in.open(QIODevice::ReadOnly);
    QBuffer container;
    container.open(QIODevice::WriteOnly);
    TDGCompressor compressor;
    QByteArray innerContainer;
    // Fires after the first block and runs a whole nested single-threaded compression on the same
    // thread mid-run.
    compressor.OnProgress = [&](qint64 done, qint64) {
        if (done == Block)
            innerContainer = compressBytes(inner, 1);
    };
    compressor.CompressStream(in, container);

    EXPECT_EQ(expandBytes(container.data(), 1), outer);
    EXPECT_EQ(expandBytes(innerContainer, 1), inner);
    // The outer run must still equal a fresh four-threaded run of the same input.
    EXPECT_EQ(container.data(), compressBytes(outer, 4));
}

TEST(TDGCompressorStreams, BlockSizeOutsideTheSupportedRangeIsRefused)
{
    // Zero, negative, and one above MaxBlockSize. The constructor takes them, and the refusal is
    // raised by CompressStream.
    for (const int size : {0, -1, TDGCompressor::MaxBlockSize + 1}) {
        QBuffer in;
        in.setData("abc");
        in.open(QIODevice::ReadOnly);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        TDGCompressor compressor(size);
        EXPECT_THROW(compressor.CompressStream(in, out), ContainerError) << size;
    }
}

// --- files --------------------------------------------------------------------------------------

TEST_F(TDGCompressorFiles, EmptyFileAndEmptyContainer)
{
    // An empty source has no blocks, so the container is an existing file of zero bytes, and it
    // expands back to an empty file.
    writeFile(u"empty"_s, {});
    QString error;
    ASSERT_TRUE(FCompress(path(u"empty"_s), path(u"empty.tdg"_s), &error)) << error.toStdString();
    ASSERT_TRUE(QFile::exists(path(u"empty.tdg"_s)));
    EXPECT_EQ(QFile(path(u"empty.tdg"_s)).size(), 0);

    ASSERT_TRUE(FDecompress(path(u"empty.tdg"_s), path(u"back"_s), &error)) << error.toStdString();
    ASSERT_TRUE(QFile::exists(path(u"back"_s)));
    EXPECT_EQ(QFile(path(u"back"_s)).size(), 0);
}

TEST_F(TDGCompressorFiles, RoundTripReplacesAnExistingDestination)
{
    const QByteArray plain = textBytes(5 * Block + 77);
    writeFile(u"plain"_s, plain);
    // Both destinations already hold other bytes, back more than the result, so leftovers would
    // show if a file weren't replaced whole.
    writeFile(u"plain.tdg"_s, "old contents, longer than nothing");
    writeFile(u"back"_s, QByteArray(10 * Block, 'x'));

    QString error;
    ASSERT_TRUE(FCompress(path(u"plain"_s), path(u"plain.tdg"_s), &error)) << error.toStdString();
    EXPECT_EQ(zlibInflateContainer(readFile(u"plain.tdg"_s)), plain);
    ASSERT_TRUE(FDecompress(path(u"plain.tdg"_s), path(u"back"_s), &error)) << error.toStdString();
    EXPECT_EQ(readFile(u"back"_s), plain);
}

TEST_F(TDGCompressorFiles, ExpandingIntoAFileWithWorkersLeavesWhatWritingInOrderWould)
{
    // Several batches, so the workers write their parts of the file themselves.
    const QByteArray plain = textBytes(60 * Block + 123);
    // Built single-threaded; the expansions below use three workers.
    QByteArray container = compressBytes(plain, 1);
    const auto expandInto = [&](const QByteArray& packed, QIODevice& out) {
        QBuffer in;
        in.setData(packed);
        in.open(QIODevice::ReadOnly);
        TDGCompressor compressor;
        compressor.setThreadCount(3);
        compressor.DecompressStream(in, out);
    };

    // After what the file already holds, and its position left at the end for whoever writes on.
    QFile out(path(u"out"_s));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("head");
    expandInto(container, out);
    out.write("tail");
    out.close();
    EXPECT_EQ(readFile(u"out"_s), "head" + plain + "tail");

    // A fault in a later block: the file holds exactly what an in-order write leaves, nothing of the
    // blocks after the fault that workers had already expanded.
    const std::vector<BlockView> blocks = splitContainer(container);
    // Random bytes of the same length over block 40's data keep every header intact, so only that
    // block fails to expand.
    container.replace(blocks[40].offset + 8, blocks[40].packedLen, randomBytes(blocks[40].packedLen, 9));
    QBuffer inOrder;
    inOrder.open(QIODevice::WriteOnly);
    // In-memory reference: the bytes an in-order write keeps before the fault, including the
    // earlier blocks.
    EXPECT_THROW(expandInto(container, inOrder), ContainerError);
    ASSERT_GT(inOrder.data().size(), 0);
    QFile damaged(path(u"damaged"_s));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    EXPECT_THROW(expandInto(container, damaged), ContainerError);
    damaged.close();
    // The file must match that reference exactly.
    EXPECT_EQ(readFile(u"damaged"_s), inOrder.data());
}

TEST_F(TDGCompressorFiles, UnreadableSourceOrUnwritableDestinationFails)
{
    writeFile(u"plain"_s, textBytes(1000));
    // A destination whose directory doesn't exist, so it can't be created.
    const QString missingDir = path(u"no-such-dir/out.tdg"_s);

    QString error;
    EXPECT_FALSE(FCompress(path(u"missing"_s), path(u"out.tdg"_s), &error));
    // The message names the path that could not be read, and no destination is left behind.
    EXPECT_TRUE(error.contains(path(u"missing"_s))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path(u"out.tdg"_s)));

    EXPECT_FALSE(FCompress(path(u"plain"_s), missingDir, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(FDecompress(path(u"missing"_s), path(u"out"_s), &error));
    EXPECT_FALSE(QFile::exists(path(u"out"_s)));

    TDGCompressor compressor;
    // The method form reports the same failure by throwing ContainerError instead of returning
    // false.
    EXPECT_THROW(compressor.CompressFile(path(u"missing"_s), path(u"out.tdg"_s)), ContainerError);
}

// --- damaged containers -------------------------------------------------------------------------

struct DamageCase
{
    const char* name;
    std::function<void(QByteArray&, const std::vector<BlockView>&)> damage;
    // Pieces that must each appear in the error message.
    std::vector<const char*> messageFragments;
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

class TDGCompressorDamaged : public TDGCompressorFiles, public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P(TDGCompressorDamaged, FailsWithoutLeavingOrTouchingADestination)
{
    // Four blocks, the last one short; written by zlib so the damage is applied to a known-good file.
    QByteArray container = zlibContainer(textBytes(3 * Block + 500));
    const std::vector<BlockView> blocks = splitContainer(container);
    // Three full blocks and a 500-byte tail give four blocks, which the damage cases index 0 to 3
    // and the messages number 1 to 4.
    ASSERT_EQ(blocks.size(), 4u);
    GetParam().damage(container, blocks);
    writeFile(u"bad.tdg"_s, container);
    writeFile(u"existing"_s, "keep me");

    QString error;
    // A fresh destination must not be created at all.
    EXPECT_FALSE(FDecompress(path(u"bad.tdg"_s), path(u"fresh"_s), &error));
    for (const char* fragment : GetParam().messageFragments)
        EXPECT_TRUE(error.contains(QString::fromUtf8(fragment))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path(u"fresh"_s)));

    // Called without an error pointer; an existing destination must keep its contents.
    EXPECT_FALSE(FDecompress(path(u"bad.tdg"_s), path(u"existing"_s)));
    EXPECT_EQ(readFile(u"existing"_s), "keep me");
}

// Replaces block 2's packed data with random bytes of the same length, so the headers stay valid
// and only zlib decoding fails.
const auto garbage = [](QByteArray& c, const std::vector<BlockView>& b) {
    c.replace(b[1].offset + 8, b[1].packedLen, randomBytes(b[1].packedLen, 4));
};

// Each case damages one spot: extra bytes after the last block, a cut header or block, or negative
// or oversized lengths. Others use garbage data, a flipped Adler-32 bit, an empty stream, or a
// stated length one off either way. Bytes after a block's stream are covered by its stated length.
INSTANTIATE_TEST_SUITE_P(
    Cases, TDGCompressorDamaged,
    ::testing::Values(
        DamageCase{"HeaderCutShort",
                   [](QByteArray& c, const auto&) { c += le32(100) + "\x10"; },
                   {"truncated: block 5 header"}},
        DamageCase{"OnlyPartOfTheFirstHeader",
                   [](QByteArray& c, const auto&) { c.truncate(3); },
                   {"truncated: block 1 header at offset 0"}},
        DamageCase{
            "LastBlockCutShort", [](QByteArray& c, const auto&) { c.chop(10); }, {"truncated: block 4"}},
        DamageCase{"HeaderWithoutData",
                   [](QByteArray& c, const auto& b) { c.truncate(b[2].offset + 8); },
                   {"truncated: block 3"}},
        DamageCase{"NegativeUncompressedLength",
                   [](QByteArray& c, const auto&) { setLe32(c, 0, -1); },
                   {"block 1 at offset 0 states a negative uncompressed length"}},
        DamageCase{"NegativeCompressedLength",
                   [](QByteArray& c, const auto& b) { setLe32(c, b[1].offset + 4, -5); },
                   {"block 2 at offset", "negative compressed length (-5)"}},
        DamageCase{"HugeUncompressedLength",
                   [](QByteArray& c, const auto&) { setLe32(c, 0, INT32_MAX); },
                   {"uncompressed length of 2147483647 bytes, above the limit"}},
        DamageCase{"UncompressedLengthJustAboveTheLimit",
                   [](QByteArray& c, const auto&) { setLe32(c, 0, TDGCompressor::MaxBlockSize + 1); },
                   {"above the limit"}},
        DamageCase{"HugeCompressedLength",
                   [](QByteArray& c, const auto&) { setLe32(c, 4, INT32_MAX); },
                   {"compressed length of 2147483647 bytes, above the limit"}},
        DamageCase{
            "GarbageInsteadOfZlib", garbage, {"block 2 at offset", "does not hold a valid zlib stream"}},
        DamageCase{"BrokenChecksum",
                   [](QByteArray& c, const auto& b) { c[b[0].offset + 8 + b[0].packedLen - 1] ^= 0x01; },
                   {"valid zlib stream"}},
        DamageCase{"EmptyCompressedData",
                   [](QByteArray& c, const auto&) { c = le32(10) + le32(0) + c; },
                   {"valid zlib stream"}},
        DamageCase{"UncompressedLengthTooLarge",
                   [](QByteArray& c, const auto& b) { setLe32(c, b[3].offset, b[3].plainLen + 1); },
                   {"expands to 500 bytes but its header states 501"}},
        DamageCase{"UncompressedLengthTooSmall",
                   [](QByteArray& c, const auto& b) { setLe32(c, b[1].offset, b[1].plainLen - 1); },
                   {"expands to more than"}},
        DamageCase{"TrailingBytesInsideABlock",
                   [](QByteArray& c, const auto& b) {
                       // Three bytes after block 3's zlib stream, with the stated packed length
                       // grown by 3 to cover them, so the header still walks to block 4.
                       c.insert(b[2].offset + 8 + b[2].packedLen, "xyz");
                       setLe32(c, b[2].offset + 4, b[2].packedLen + 3);
                   },
                   {"3 trailing bytes"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TDGCompressorStreams, DamagedContainerThrowsContainerError)
{
    QByteArray container = zlibContainer(textBytes(Block));
    // Dropping the last byte cuts the only block's stream; the stream form throws rather than
    // returning false.
    container.chop(1);
    EXPECT_THROW(expandBytes(container), ContainerError);
}

} // namespace
