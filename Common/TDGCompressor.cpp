#include "TDGCompressor.h"

#include <QFile>
#include <QFileDevice>
#include <QIODevice>
#include <QSaveFile>

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int HeaderSize = 8;
constexpr int MaxThreads = 64;
// Output to a socket or a process only drains while we wait for it; past this much pending data we
// do, so a slow reader cannot make us buffer the whole container.
constexpr qint64 MaxPendingWrite = qint64(4) << 20;

[[noreturn]] void fail(const QString& message)
{
    throw ContainerError(message.toStdString());
}

void putLe32(unsigned char* p, qint32 value)
{
    const auto u = static_cast<quint32>(value);
    p[0] = static_cast<unsigned char>(u);
    p[1] = static_cast<unsigned char>(u >> 8);
    p[2] = static_cast<unsigned char>(u >> 16);
    p[3] = static_cast<unsigned char>(u >> 24);
}

qint32 getLe32(const unsigned char* p)
{
    const quint32 u = quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
    return static_cast<qint32>(u);
}

qint64 maxCompressedBlock()
{
    static const qint64 bound = qint64(libdeflate_zlib_compress_bound(nullptr, TDGCompressor::MaxBlockSize));
    return bound;
}

// Reads until size bytes arrived or the input ended. A pipe or socket may deliver a block in many
// pieces; on such devices -1 is how Qt reports a closed stream, so it counts as the end, and a
// container cut short that way is still caught as truncated by its own framing.
qint64 readFully(QIODevice& device, unsigned char* data, qint64 size)
{
    qint64 got = 0;
    while (got < size) {
        const qint64 n = device.read(reinterpret_cast<char*>(data) + got, size - got);
        if (n < 0) {
            if (device.isSequential())
                break;
            fail(u"Cannot read the input: %1"_s.arg(device.errorString()));
        }
        if (n == 0) {
            if (!device.isSequential() || !device.waitForReadyRead(-1))
                break;
            continue;
        }
        got += n;
    }
    return got;
}

void writeAll(QIODevice& device, const unsigned char* data, qint64 size)
{
    if (size == 0)
        return;
    if (device.write(reinterpret_cast<const char*>(data), size) != size)
        fail(u"Cannot write the output: %1"_s.arg(device.errorString()));
    if (device.isSequential()) {
        while (device.bytesToWrite() > MaxPendingWrite && device.waitForBytesWritten(-1)) {
        }
    }
}

// Starts the disk writes of an output file while it grows, so that the flush a QSaveFile makes
// before its rename finds little left to write: the disk works while the blocks are made instead
// of after them. Nothing is waited for here; other devices are left alone.
class Writeback
{
public:
    explicit Writeback(QIODevice& out)
    {
        auto* file = qobject_cast<QFileDevice*>(&out);
        if (file && file->handle() >= 0) {
            m_file = file;
            m_started = file->pos();
        }
    }
    // The output was written through the device up to its position.
    void advance()
    {
        if (!m_file || m_file->pos() - m_started < Step)
            return;
        if (!m_file->flush())
            return; // the next write reports it
        startUpTo(m_file->pos());
    }
    // The output was written past the device, straight to its file, up to `end`.
    void advanceTo(qint64 end)
    {
        if (m_file && end - m_started >= Step)
            startUpTo(end);
    }

private:
    void startUpTo(qint64 end)
    {
        ::sync_file_range(m_file->handle(), m_started, end - m_started, SYNC_FILE_RANGE_WRITE);
        m_started = end;
    }

    static constexpr qint64 Step = qint64(8) << 20;
    QFileDevice* m_file = nullptr;
    qint64 m_started = 0;
};

// The file of an output device that expanded batches may be written to directly, each at its own
// offset by the worker that expanded it: the calling thread then only reads and keeps order, and
// the copies into the page cache run on all cores. Only a file being appended to qualifies (its
// device's buffer is flushed first), so that cutting it back after a fault leaves exactly what a
// write in order would have left.
struct DirectOutput
{
    int fd = -1;
    qint64 base = 0; // the file's size when the run started

    static DirectOutput of(QIODevice& out)
    {
        auto* file = qobject_cast<QFileDevice*>(&out);
        // Appending writes ignore the offset they are given, so a device opened to append is not.
        if (!file || file->handle() < 0 || file->isSequential() || (file->openMode() & QIODevice::Append) ||
            !file->flush() || file->pos() != file->size())
            return {};
        return {file->handle(), file->pos()};
    }
    bool used() const { return fd >= 0; }
};

// One block within a batch: where its bytes sit in the batch's buffers.
struct BlockSpan
{
    qint64 number = 0; // 1-based, for messages
    qint64 offset = 0; // of the block in the input, for messages
    qint64 inStart = 0;
    qint64 inLen = 0;
    qint64 outStart = 0;
    qint64 outLen = 0; // for expansion, set by the reader to the header's uncompressed length
};

// A batch of consecutive blocks in flight: the calling thread fills `in`, a worker fills `out`, the
// calling thread writes `out` with one call and reuses the slot. Handing over several blocks at a
// time keeps thread hand-offs and system calls from dominating: a single block is only 35 KB.
// Buffers keep their capacity between batches.
struct Slot
{
    std::vector<unsigned char> in;
    std::vector<unsigned char> out;
    std::vector<BlockSpan> blocks;
    qint64 inUsed = 0;
    qint64 outUsed = 0;
    int writeFd = -1; // when set, the worker writes `out` to this file at writeAt itself
    qint64 writeAt = 0;
    std::string error;
    bool done = true;
};

// Uncompressed bytes aimed at per batch, and a limit on blocks per batch so that a container of
// tiny blocks cannot grow the bookkeeping either.
constexpr qint64 BatchBytes = qint64(512) << 10;
constexpr size_t MaxBlocksPerBatch = 256;

// Codec state owned by one worker thread; libdeflate objects must not be shared between threads.
class BlockWorker
{
public:
    virtual ~BlockWorker() = default;
    virtual void process(Slot& slot) = 0;
};

using WorkerFactory = std::function<std::unique_ptr<BlockWorker>()>;

// Tells blocks that deflate cannot shrink by more than a couple of percent: their bytes are spread
// almost evenly over all 256 values, so Huffman codes gain next to nothing, and hardly any 8 bytes
// recur, so there is nothing for matches either. Compressed, encrypted and random content look like
// this, and the match search spends as long on such a block as on text only to end in a stored
// block. Both looks cost about a tenth of that search; the second one only runs on blocks that pass
// the first, and it keeps evenly spread but repetitive data (a gradient, a table of counters, a
// repeated stretch of compressed bytes) with the match search.
class IncompressibleTest
{
public:
    bool operator()(const unsigned char* data, size_t size)
    {
        return size >= MinSize && evenlySpread(data, size) && hardlyRepeats(data, size);
    }

private:
    static constexpr size_t MinSize = 4096;        // a shorter block's byte counts say too little
    static constexpr double MinBitsPerByte = 7.95; // Huffman codes could save at most 0.6%
    static constexpr int AnchorBits = 5;
    static constexpr int HashBits = 12;

    // Counts the first MinSize bytes and stops there when they are plainly uneven (text, programs,
    // pictures before compression: most blocks); otherwise counts the rest and judges the whole.
    static bool evenlySpread(const unsigned char* data, size_t size)
    {
        // Four tables, so that runs of one byte value do not stall on a single counter.
        std::array<std::array<quint32, 256>, 4> counts{};
        const auto count = [&counts, data](size_t from, size_t to) {
            size_t i = from;
            for (; i + 4 <= to; i += 4) {
                ++counts[0][data[i]];
                ++counts[1][data[i + 1]];
                ++counts[2][data[i + 2]];
                ++counts[3][data[i + 3]];
            }
            for (; i < to; ++i)
                ++counts[0][data[i]];
        };
        const auto bitsPerByte = [&counts](size_t n) {
            double sum = 0; // of c * log2(c); the entropy is log2(n) - sum / n bits per byte
            for (size_t v = 0; v < 256; ++v) {
                const quint32 c = counts[0][v] + counts[1][v] + counts[2][v] + counts[3][v];
                if (c > 1)
                    sum += double(c) * std::log2(double(c));
            }
            return std::log2(double(n)) - sum / double(n);
        };
        count(0, MinSize);
        // Random bytes give about 7.95 bits per byte over MinSize bytes.
        if (bitsPerByte(MinSize) < 7.5)
            return false;
        count(MinSize, size);
        return bitsPerByte(size) >= MinBitsPerByte;
    }

    // Looks for recurring bytes as a match finder would, but only at anchors: the places whose 8
    // bytes hash to a value with its top AnchorBits bits clear, about one in 32. Every copy of a
    // stretch picks the same anchors wherever it lies, so an anchor found again stands for about 32
    // repeated bytes, and the table is only touched at anchors.
    bool hardlyRepeats(const unsigned char* data, size_t size)
    {
        m_last.fill(0);
        size_t anchors = 0;
        size_t repeats = 0;
        for (size_t i = 0; i + 8 <= size; ++i) {
            std::uint64_t here = 0;
            std::memcpy(&here, data + i, 8);
            const std::uint64_t hash = here * 0x9E3779B97F4A7C15ULL;
            if (hash >> (64 - AnchorBits) != 0)
                continue;
            ++anchors;
            const auto slot = size_t(hash >> (64 - AnchorBits - HashBits)) & (m_last.size() - 1);
            const quint32 seen = m_last[slot]; // 1-based; 0 when nothing was seen there
            m_last[slot] = quint32(i + 1);
            if (seen != 0 && std::memcmp(data + seen - 1, data + i, 8) == 0)
                ++repeats;
        }
        return repeats * 50 < std::max<size_t>(anchors, 1); // under 2%
    }

    std::array<quint32, size_t(1) << HashBits> m_last{};
};

class DeflateWorker final : public BlockWorker
{
public:
    DeflateWorker()
        : m_compressor(libdeflate_alloc_compressor(TDGCompressor::CompressionLevel)),
          m_storer(libdeflate_alloc_compressor(0))
    {
        if (!m_compressor || !m_storer) {
            libdeflate_free_compressor(m_compressor);
            libdeflate_free_compressor(m_storer);
            throw std::bad_alloc();
        }
    }
    ~DeflateWorker() override
    {
        libdeflate_free_compressor(m_compressor);
        libdeflate_free_compressor(m_storer);
    }
    DeflateWorker(const DeflateWorker&) = delete;
    DeflateWorker& operator=(const DeflateWorker&) = delete;

    void process(Slot& slot) override
    {
        size_t needed = 0;
        for (const BlockSpan& b : slot.blocks)
            needed += HeaderSize + libdeflate_zlib_compress_bound(nullptr, size_t(b.inLen));
        if (slot.out.size() < needed)
            slot.out.resize(needed);
        size_t at = 0;
        for (BlockSpan& b : slot.blocks) {
            unsigned char* header = slot.out.data() + at;
            const unsigned char* plain = slot.in.data() + b.inStart;
            // Such a block is written as stored deflate blocks: still one plain zlib stream.
            libdeflate_compressor* compressor =
                m_incompressible(plain, size_t(b.inLen)) ? m_storer : m_compressor;
            const size_t n = libdeflate_zlib_compress(compressor, plain, size_t(b.inLen), header + HeaderSize,
                                                      needed - at - HeaderSize);
            if (n == 0 || n > size_t(INT32_MAX)) {
                slot.error = "Compression of block " + std::to_string(b.number) + " failed";
                return;
            }
            putLe32(header, qint32(b.inLen));
            putLe32(header + 4, qint32(n));
            b.outStart = qint64(at);
            b.outLen = HeaderSize + qint64(n);
            at += HeaderSize + n;
        }
        slot.outUsed = qint64(at);
    }

private:
    libdeflate_compressor* m_compressor = nullptr;
    libdeflate_compressor* m_storer = nullptr; // level 0: stored blocks only
    IncompressibleTest m_incompressible;
};

class InflateWorker final : public BlockWorker
{
public:
    InflateWorker() : m_decompressor(libdeflate_alloc_decompressor())
    {
        if (!m_decompressor)
            throw std::bad_alloc();
    }
    ~InflateWorker() override { libdeflate_free_decompressor(m_decompressor); }
    InflateWorker(const InflateWorker&) = delete;
    InflateWorker& operator=(const InflateWorker&) = delete;

    void process(Slot& slot) override
    {
        // The reader has capped each block at MaxBlockSize and the batch near BatchBytes.
        const qint64 total = slot.blocks.back().outStart + slot.blocks.back().outLen;
        if (qint64(slot.out.size()) < std::max<qint64>(total, 1))
            slot.out.resize(size_t(std::max<qint64>(total, 1)));
        for (const BlockSpan& b : slot.blocks) {
            if (!expand(slot, b))
                return;
        }
        slot.outUsed = total;
        if (slot.writeFd >= 0)
            writeOut(slot);
    }

private:
    static void writeOut(Slot& slot)
    {
        const unsigned char* data = slot.out.data();
        qint64 left = slot.outUsed;
        qint64 at = slot.writeAt;
        while (left > 0) {
            const ssize_t n =
                ::pwrite(slot.writeFd, data, size_t(std::min(left, TDGCompressor::WritePiece)), at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                slot.error = std::string("Cannot write the output: ") + std::strerror(n < 0 ? errno : ENOSPC);
                return;
            }
            data += n;
            left -= n;
            at += n;
        }
    }

    bool expand(Slot& slot, const BlockSpan& b)
    {
        const auto expected = size_t(b.outLen);
        size_t inUsed = 0;
        size_t outUsed = 0;
        const libdeflate_result result =
            libdeflate_zlib_decompress_ex(m_decompressor, slot.in.data() + b.inStart, size_t(b.inLen),
                                          slot.out.data() + b.outStart, expected, &inUsed, &outUsed);
        const std::string where = "Container is corrupt: block " + std::to_string(b.number) + " at offset " +
                                  std::to_string(b.offset);
        switch (result) {
        case LIBDEFLATE_SUCCESS:
            break;
        case LIBDEFLATE_INSUFFICIENT_SPACE:
            slot.error =
                where + " expands to more than the " + std::to_string(expected) + " bytes its header states";
            return false;
        default:
            slot.error = where + " does not hold a valid zlib stream";
            return false;
        }
        if (outUsed != expected) {
            slot.error = where + " expands to " + std::to_string(outUsed) + " bytes but its header states " +
                         std::to_string(expected);
            return false;
        }
        if (qint64(inUsed) != b.inLen) {
            slot.error = where + " has " + std::to_string(b.inLen - qint64(inUsed)) +
                         " trailing bytes after its zlib stream";
            return false;
        }
        return true;
    }

    libdeflate_decompressor* m_decompressor = nullptr;
};

// A fixed ring of slots served by worker threads: two batches per worker keep every worker busy
// while the calling thread reads and writes, and bound the memory whatever the file size (about
// 1 MB per slot, at most 3 MB when a hostile container claims the largest blocks). The calling
// thread owns a slot from the moment wait() returns it until it submits it again, so the buffers
// need no locking of their own.
class BlockPool
{
public:
    BlockPool(int threads, const WorkerFactory& factory) : m_slots(size_t(2 * threads + 2))
    {
        m_threads.reserve(size_t(threads));
        try {
            for (int i = 0; i < threads; ++i)
                m_threads.emplace_back([this, factory] { run(factory); });
        } catch (...) {
            stop();
            throw;
        }
    }
    ~BlockPool() { stop(); }
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    qint64 capacity() const { return qint64(m_slots.size()); }
    Slot& slot(qint64 sequence) { return m_slots[size_t(sequence % capacity())]; }

    void submit(qint64 sequence)
    {
        Slot& s = slot(sequence);
        s.error.clear();
        s.outUsed = 0;
        {
            std::lock_guard lock(m_mutex);
            s.done = false;
            m_queue.push_back(&s);
        }
        m_workReady.notify_one();
    }

    Slot& wait(qint64 sequence)
    {
        Slot& s = slot(sequence);
        std::unique_lock lock(m_mutex);
        m_slotDone.wait(lock, [&s] { return s.done; });
        return s;
    }

private:
    void run(const WorkerFactory& factory)
    {
        std::unique_ptr<BlockWorker> worker;
        std::string setupError;
        try {
            worker = factory();
        } catch (const std::exception& e) {
            setupError = std::string("Cannot set up a worker thread: ") + e.what();
        }
        for (;;) {
            Slot* s = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_workReady.wait(lock, [this] { return m_stop || !m_queue.empty(); });
                if (m_stop)
                    return;
                s = m_queue.front();
                m_queue.pop_front();
            }
            try {
                if (worker)
                    worker->process(*s);
                else
                    s->error = setupError;
            } catch (const std::bad_alloc&) {
                s->error = "Out of memory while processing block " + std::to_string(s->blocks.front().number);
            } catch (const std::exception& e) {
                s->error = e.what();
            }
            {
                std::lock_guard lock(m_mutex);
                s->done = true;
            }
            m_slotDone.notify_all();
        }
    }

    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_workReady.notify_all();
        for (std::thread& t : m_threads)
            t.join();
        m_threads.clear();
    }

    std::vector<Slot> m_slots;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_workReady;
    std::condition_variable m_slotDone;
    std::deque<Slot*> m_queue;
    bool m_stop = false;
};

// Keeps the ring full from readNext (which fills a slot with a batch and returns false at the end of
// the input) and hands each finished batch to finish in input order. A fault the reader finds is
// raised only once every block before it has been finished, so the first fault in the input is the
// one reported whatever the thread count.
template <typename ReadNext, typename Finish> void pump(BlockPool& pool, ReadNext&& readNext, Finish&& finish)
{
    qint64 submitted = 0;
    qint64 finished = 0;
    bool inputEnded = false;
    std::exception_ptr readError;
    for (;;) {
        while (!inputEnded && submitted - finished < pool.capacity()) {
            try {
                if (!readNext(pool.slot(submitted))) {
                    inputEnded = true;
                    break;
                }
            } catch (const ContainerError&) {
                readError = std::current_exception();
                inputEnded = true;
                break;
            }
            pool.submit(submitted++);
        }
        if (finished == submitted)
            break;
        Slot& s = pool.wait(finished++);
        if (!s.error.empty())
            throw ContainerError(s.error);
        finish(s);
    }
    if (readError)
        std::rethrow_exception(readError);
}

// The same batches run on the calling thread, one block at a time: with a single worker, or an
// input that fits one batch, starting threads and filling fresh batch buffers cost more than the
// work itself. The codec and its buffers stay with the thread for its next run; a buffer that a
// large block grew is given back afterwards.
template <typename Worker, typename ReadNext, typename Finish>
void pumpHere(ReadNext&& readNext, Finish&& finish)
{
    struct Local
    {
        Worker worker;
        Slot slot;
    };
    static thread_local std::unique_ptr<Local> kept;
    // A run started from inside another one's progress report gets its own.
    std::unique_ptr<Local> local = kept ? std::move(kept) : std::make_unique<Local>();
    Slot& s = local->slot;
    const auto trim = [&s] {
        constexpr size_t Keep = size_t(256) << 10;
        for (auto* buffer : {&s.in, &s.out}) {
            if (buffer->capacity() > Keep) {
                buffer->clear();
                buffer->shrink_to_fit();
            }
        }
    };
    try {
        while (readNext(s)) {
            s.error.clear();
            s.outUsed = 0;
            local->worker.process(s);
            if (!s.error.empty())
                throw ContainerError(s.error);
            finish(s);
        }
    } catch (...) {
        trim();
        kept = std::move(local);
        throw;
    }
    trim();
    kept = std::move(local);
}

qint64 remainingSize(const QIODevice& in)
{
    return in.isSequential() ? -1 : std::max<qint64>(0, in.size() - in.pos());
}

template <typename Run>
void runOnFiles(const QString& src, const QString& dst, const QString& verb, Run&& run)
{
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly))
        fail(u"Cannot open \"%1\" for reading: %2"_s.arg(src, in.errorString()));
    QSaveFile out(dst);
    if (!out.open(QIODevice::WriteOnly))
        fail(u"Cannot create \"%1\": %2"_s.arg(dst, out.errorString()));
    try {
        run(in, out);
    } catch (const ContainerError& e) {
        // QSaveFile discards its temporary file on destruction, so dst is left as it was.
        fail(u"Cannot %1 \"%2\": %3"_s.arg(verb, src, QString::fromStdString(e.what())));
    }
    if (!out.commit())
        fail(u"Cannot write \"%1\": %2"_s.arg(dst, out.errorString()));
}

template <typename Method> bool runNoThrow(Method&& method, QString* error)
{
    try {
        method();
        return true;
    } catch (const std::bad_alloc&) {
        if (error)
            *error = u"Out of memory"_s;
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromStdString(e.what());
    }
    return false;
}

} // namespace

int TDGCompressor::defaultThreadCount()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : int(std::min<unsigned>(n, MaxThreads));
}

bool TDGCompressor::runsHere(qint64 total) const
{
    return m_threadCount == 1 || (total >= 0 && total <= BatchBytes);
}

void TDGCompressor::setThreadCount(int n)
{
    m_threadCount = n < 1 ? defaultThreadCount() : std::min(n, MaxThreads);
}

void TDGCompressor::CompressStream(QIODevice& in, QIODevice& out)
{
    if (BufferSize < 1 || BufferSize > MaxBlockSize)
        fail(u"Block size %1 is outside the supported range 1..%2"_s.arg(BufferSize).arg(MaxBlockSize));
    const qint64 blockSize = BufferSize;
    const qint64 total = remainingSize(in);
    const bool here = runsHere(total);
    const qint64 batchSize = here ? blockSize : blockSize * std::max<qint64>(1, BatchBytes / blockSize);
    InStreamSize = std::max<qint64>(total, 0);
    OutStreamSize = 0;

    qint64 consumed = 0;
    qint64 blocks = 0;
    bool ended = false;
    const auto readNext = [&](Slot& s) {
        if (ended)
            return false;
        s.in.resize(size_t(batchSize));
        const qint64 n = readFully(in, s.in.data(), batchSize);
        ended = n < batchSize;
        s.blocks.clear();
        for (qint64 at = 0; at < n; at += blockSize) {
            BlockSpan b;
            b.number = ++blocks;
            b.offset = consumed + at;
            b.inStart = at;
            b.inLen = std::min(blockSize, n - at);
            s.blocks.push_back(b);
        }
        s.inUsed = n;
        consumed += n;
        return n > 0;
    };
    Writeback writeback(out);
    const auto finish = [&](const Slot& s) {
        writeAll(out, s.out.data(), s.outUsed);
        writeback.advance();
        for (const BlockSpan& b : s.blocks) {
            OutStreamSize += b.outLen;
            if (OnProgress)
                OnProgress(b.offset + b.inLen, total);
        }
    };
    if (here) {
        pumpHere<DeflateWorker>(readNext, finish);
    } else {
        BlockPool pool(m_threadCount, [] { return std::make_unique<DeflateWorker>(); });
        pump(pool, readNext, finish);
    }
    InStreamSize = consumed;
}

void TDGCompressor::DecompressStream(QIODevice& in, QIODevice& out)
{
    const qint64 total = remainingSize(in);
    InStreamSize = std::max<qint64>(total, 0);
    OutStreamSize = 0;

    qint64 consumed = 0;
    qint64 blocks = 0;
    bool ended = false;
    std::exception_ptr pendingError;

    // Appends the next block to the slot's batch; false at the clean end of the container.
    const auto readBlock = [&](Slot& s) {
        const qint64 offset = consumed;
        const qint64 number = blocks + 1;
        unsigned char header[HeaderSize];
        const qint64 got = readFully(in, header, HeaderSize);
        ended = got == 0;
        if (ended)
            return false;
        if (got < HeaderSize)
            fail(u"Container is truncated: block %1 header at offset %2 is incomplete (%3 of %4 bytes)"_s
                     .arg(number)
                     .arg(offset)
                     .arg(got)
                     .arg(HeaderSize));
        const qint32 plainLen = getLe32(header);
        const qint32 packedLen = getLe32(header + 4);
        const QString where = u"Container is corrupt: block %1 at offset %2"_s.arg(number).arg(offset);
        if (plainLen < 0)
            fail(u"%1 states a negative uncompressed length (%2)"_s.arg(where).arg(plainLen));
        if (packedLen < 0)
            fail(u"%1 states a negative compressed length (%2)"_s.arg(where).arg(packedLen));
        if (plainLen > MaxBlockSize)
            fail(u"%1 states an uncompressed length of %2 bytes, above the limit of %3"_s.arg(where)
                     .arg(plainLen)
                     .arg(MaxBlockSize));
        if (packedLen > maxCompressedBlock())
            fail(u"%1 states a compressed length of %2 bytes, above the limit of %3"_s.arg(where)
                     .arg(packedLen)
                     .arg(maxCompressedBlock()));
        BlockSpan b;
        b.number = number;
        b.offset = offset;
        b.inStart = s.inUsed;
        b.inLen = packedLen;
        b.outStart = s.blocks.empty() ? 0 : s.blocks.back().outStart + s.blocks.back().outLen;
        b.outLen = plainLen;
        if (qint64(s.in.size()) < b.inStart + b.inLen)
            s.in.resize(size_t(b.inStart + b.inLen));
        const qint64 data = readFully(in, s.in.data() + b.inStart, packedLen);
        if (data < packedLen)
            fail(u"Container is truncated: block %1 at offset %2 needs %3 bytes of compressed data "
                 u"but only %4 remain"_s.arg(number)
                     .arg(offset)
                     .arg(packedLen)
                     .arg(data));
        s.blocks.push_back(b);
        s.inUsed += packedLen;
        consumed += HeaderSize + packedLen;
        blocks = number;
        return true;
    };

    const bool here = runsHere(total);
    const size_t blocksPerBatch = here ? 1 : MaxBlocksPerBatch;
    const DirectOutput direct = here ? DirectOutput{} : DirectOutput::of(out);
    qint64 expandedRead = 0; // output bytes of the blocks read so far, where the next batch goes
    const auto readNext = [&](Slot& s) {
        if (pendingError)
            std::rethrow_exception(std::exchange(pendingError, nullptr));
        s.blocks.clear();
        s.inUsed = 0;
        if (ended)
            return false;
        try {
            while (s.blocks.size() < blocksPerBatch && s.inUsed < BatchBytes &&
                   (s.blocks.empty() || s.blocks.back().outStart + s.blocks.back().outLen < BatchBytes)) {
                if (!readBlock(s))
                    break;
            }
        } catch (const ContainerError&) {
            // Expand the blocks before the fault first; the fault surfaces on the next call.
            if (s.blocks.empty())
                throw;
            pendingError = std::current_exception();
        }
        s.writeFd = direct.fd;
        s.writeAt = direct.base + expandedRead;
        if (!s.blocks.empty())
            expandedRead += s.blocks.back().outStart + s.blocks.back().outLen;
        return !s.blocks.empty();
    };
    Writeback writeback(out);
    const auto finish = [&](const Slot& s) {
        if (direct.used()) {
            writeback.advanceTo(direct.base + OutStreamSize + s.outUsed);
        } else {
            writeAll(out, s.out.data(), s.outUsed);
            writeback.advance();
        }
        for (const BlockSpan& b : s.blocks) {
            OutStreamSize += b.outLen;
            if (OnProgress)
                OnProgress(b.offset + HeaderSize + b.inLen, total);
        }
    };
    if (here) {
        pumpHere<InflateWorker>(readNext, finish);
    } else {
        try {
            BlockPool pool(m_threadCount, [] { return std::make_unique<InflateWorker>(); });
            pump(pool, readNext, finish);
        } catch (...) {
            // The workers are stopped: batches after the fault that they wrote are cut off again.
            if (direct.used()) {
                [[maybe_unused]] const int cut = ::ftruncate(direct.fd, direct.base + OutStreamSize);
                out.seek(direct.base + OutStreamSize);
            }
            throw;
        }
        if (direct.used() && !out.seek(direct.base + OutStreamSize))
            fail(u"Cannot write the output: %1"_s.arg(out.errorString()));
    }
    InStreamSize = consumed;
}

void TDGCompressor::CompressFile(const QString& src, const QString& dst)
{
    runOnFiles(src, dst, u"compress"_s, [this](QIODevice& in, QIODevice& out) { CompressStream(in, out); });
}

void TDGCompressor::DecompressFile(const QString& src, const QString& dst)
{
    runOnFiles(src, dst, u"expand"_s, [this](QIODevice& in, QIODevice& out) { DecompressStream(in, out); });
}

bool FCompress(const QString& sourcePath, const QString& destPath, QString* error)
{
    return runNoThrow([&] { TDGCompressor().CompressFile(sourcePath, destPath); }, error);
}

bool FDecompress(const QString& sourcePath, const QString& destPath, QString* error)
{
    return runNoThrow([&] { TDGCompressor().DecompressFile(sourcePath, destPath); }, error);
}
