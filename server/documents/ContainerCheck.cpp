/*
 * Checks a streamed container piece by piece. feed splits the bytes into 8-byte headers and
 * compressed blocks, which may straddle calls: a partial header is kept in m_header and a partial
 * block in m_in. expandBlock expands each block into m_out, which is used again for every block,
 * and adds its length and CRC-32 to the running totals. finish then requires the stream to stop on
 * a block boundary with the announced length and CRC. Only the first failure is recorded; once one
 * is set, feed takes nothing more.
 */
#include "ContainerCheck.h"

#include "TDGCompressor.h"

#include <libdeflate.h>

#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

qint32 readInt32(const unsigned char* p)
{
    // Little-endian: the bytes 01 00 00 00 give 1. A value above 0x7FFFFFFF comes out negative,
    // and the header check refuses it as not positive.
    return qint32(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
}

QString notAContainer(const QString& what)
{
    return u"The received file is not a valid container: "_s + what;
}

} // namespace

ContainerCheck::ContainerCheck(qint64 expectedLength, quint32 expectedCrc)
    : m_decompressor(libdeflate_alloc_decompressor()), m_expectedLength(expectedLength),
      m_expectedCrc(expectedCrc)
{
    // With no decompressor the failure is already set, so feed returns false at once and finish
    // returns this message.
    if (!m_decompressor)
        fail(u"The received file cannot be checked: out of memory."_s);
}

ContainerCheck::~ContainerCheck()
{
    libdeflate_free_decompressor(m_decompressor);
}

bool ContainerCheck::fail(const QString& why)
{
    // A later failure never replaces the first reason.
    if (m_failure.isEmpty())
        m_failure = why;
    return false;
}

bool ContainerCheck::feed(const char* data, qint64 size)
{
    while (size > 0 && m_failure.isEmpty()) {
        if (!m_inBlock) {
            // For example, with 3 header bytes held and 10 arriving, 5 complete the header and the
            // other 5 go on to the block.
            const int take = int(qMin<qint64>(8 - m_headerBytes, size));
            std::memcpy(m_header + m_headerBytes, data, size_t(take));
            m_headerBytes += take;
            data += take;
            size -= take;
            if (m_headerBytes < 8)
                break;
            m_headerBytes = 0;
            m_blockLength = readInt32(m_header);
            m_blockCompressed = readInt32(m_header + 4);
            // A block of our own never expands beyond the limit, nor does its zlib stream exceed
            // the bound for that length: a header claiming more is not ours, and is not believed.
            const qint64 maxCompressed =
                qint64(libdeflate_zlib_compress_bound(nullptr, size_t(TDGCompressor::MaxBlockSize)));
            if (m_blockLength <= 0 || m_blockLength > TDGCompressor::MaxBlockSize || m_blockCompressed <= 0 ||
                m_blockCompressed > maxCompressed)
                return fail(notAContainer(u"a block header is damaged."_s));
            // m_length counts only blocks already expanded, so a header is refused before its
            // block could push the total past the announced length.
            if (m_length + m_blockLength > m_expectedLength)
                return fail(u"The received file expands to more than the announced %1 bytes."_s.arg(
                    m_expectedLength));
            m_in.clear();
            m_inBlock = true;
            continue;
        }
        // This is taken only when no bytes of this block were gathered earlier, so bytes already
        // in m_in are never skipped.
        if (m_in.empty() && size >= m_blockCompressed) {
            // The whole block lies in this piece: expanded where it is, without a copy.
            if (!expandBlock(reinterpret_cast<const unsigned char*>(data), size_t(m_blockCompressed)))
                return false;
            data += m_blockCompressed;
            size -= m_blockCompressed;
            m_inBlock = false;
            continue;
        }
        const qint64 take = qMin(m_blockCompressed - qint64(m_in.size()), size);
        m_in.insert(m_in.end(), data, data + take);
        data += take;
        size -= take;
        if (qint64(m_in.size()) == m_blockCompressed) {
            if (!expandBlock(m_in.data(), m_in.size()))
                return false;
            m_in.clear();
            m_inBlock = false;
        }
    }
    return m_failure.isEmpty();
}

bool ContainerCheck::expandBlock(const unsigned char* in, size_t size)
{
    // The buffer is exactly the stated length, so a block that would expand further reports
    // insufficient space instead of writing past it.
    m_out.resize(size_t(m_blockLength));
    size_t inUsed = 0;
    size_t outUsed = 0;
    const libdeflate_result result = libdeflate_zlib_decompress_ex(m_decompressor, in, size, m_out.data(),
                                                                   m_out.size(), &inUsed, &outUsed);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE)
        return fail(notAContainer(u"a block expands beyond its stated length."_s));
    if (result != LIBDEFLATE_SUCCESS)
        return fail(notAContainer(u"a block does not expand."_s));
    if (qint64(outUsed) != m_blockLength)
        return fail(notAContainer(u"a block does not expand to its stated length."_s));
    if (inUsed != size)
        return fail(notAContainer(u"a block holds extra bytes."_s));
    // The CRC is carried from block to block, starting from m_crc's initial 0, so it covers the
    // whole expanded stream.
    m_crc = quint32(libdeflate_crc32(m_crc, m_out.data(), outUsed));
    m_length += qint64(outUsed);
    return true;
}

QString ContainerCheck::finish()
{
    if (!m_failure.isEmpty())
        return m_failure;
    // A header or block was begun but never completed.
    if (m_inBlock || m_headerBytes > 0)
        return m_failure = u"The file was not received completely: its last block is cut short."_s;
    // For example, blocks expanding to 100 and 50 bytes against an announced 200 stop here;
    // storing the message also makes failure() agree.
    if (m_length != m_expectedLength)
        return m_failure =
                   u"The file was not received completely: it expands to %1 bytes, not the announced %2."_s
                       .arg(m_length)
                       .arg(m_expectedLength);
    if (m_crc != m_expectedCrc)
        return m_failure = u"The received file does not match its announced CRC-32."_s;
    return {};
}
