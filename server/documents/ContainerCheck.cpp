#include "ContainerCheck.h"

#include "TDGCompressor.h"

#include <zlib.h>

#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

qint32 readInt32(const unsigned char* p)
{
    return qint32(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
}

constexpr int kOutputSize = 64 * 1024;

} // namespace

struct ContainerCheck::Inflater
{
    Inflater()
    {
        stream.zalloc = Z_NULL;
        stream.zfree = Z_NULL;
        stream.opaque = Z_NULL;
        ready = inflateInit(&stream) == Z_OK;
    }
    ~Inflater()
    {
        if (ready)
            inflateEnd(&stream);
    }
    z_stream stream{};
    bool ready = false;
    unsigned char output[kOutputSize];
};

ContainerCheck::ContainerCheck(qint64 expectedLength, quint32 expectedCrc)
    : m_inflater(std::make_unique<Inflater>()), m_expectedLength(expectedLength), m_expectedCrc(expectedCrc),
      m_crc(quint32(crc32(0L, Z_NULL, 0)))
{
    if (!m_inflater->ready)
        fail(u"The received file cannot be checked: zlib could not start."_s);
}

ContainerCheck::~ContainerCheck() = default;

bool ContainerCheck::fail(const QString& why)
{
    if (m_failure.isEmpty())
        m_failure = why;
    return false;
}

bool ContainerCheck::feed(const char* data, qint64 size)
{
    while (size > 0 && m_failure.isEmpty()) {
        if (!m_inBlock) {
            const int take = int(qMin<qint64>(8 - m_headerBytes, size));
            std::memcpy(m_header + m_headerBytes, data, size_t(take));
            m_headerBytes += take;
            data += take;
            size -= take;
            if (m_headerBytes < 8)
                break;
            m_headerBytes = 0;
            m_blockLength = readInt32(m_header);
            m_blockRemaining = readInt32(m_header + 4);
            if (m_blockLength <= 0 || m_blockLength > TDGCompressor::MaxBlockSize || m_blockRemaining <= 0)
                return fail(u"The received file is not a valid container: a block header is damaged."_s);
            if (m_length + m_blockLength > m_expectedLength)
                return fail(u"The received file expands to more than the announced %1 bytes."_s.arg(
                    m_expectedLength));
            if (inflateReset(&m_inflater->stream) != Z_OK)
                return fail(u"The received file cannot be checked: zlib failed."_s);
            m_blockExpanded = 0;
            m_streamEnded = false;
            m_inBlock = true;
            continue;
        }
        const qint64 take = qMin(m_blockRemaining, size);
        if (!feedBody(data, take))
            return false;
        data += take;
        size -= take;
        m_blockRemaining -= take;
        if (m_blockRemaining == 0) {
            if (!m_streamEnded || m_blockExpanded != m_blockLength)
                return fail(u"The received file is not a valid container: a block does not expand to its "
                            u"stated length."_s);
            m_inBlock = false;
        }
    }
    return m_failure.isEmpty();
}

bool ContainerCheck::feedBody(const char* data, qint64 size)
{
    z_stream& z = m_inflater->stream;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(size);
    while (z.avail_in > 0) {
        if (m_streamEnded) // bytes after the end of the block's zlib stream
            return fail(u"The received file is not a valid container: a block holds extra bytes."_s);
        z.next_out = m_inflater->output;
        z.avail_out = kOutputSize;
        const int result = inflate(&z, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            return fail(u"The received file is not a valid container: a block does not expand."_s);
        const uInt produced = kOutputSize - z.avail_out;
        m_blockExpanded += produced;
        if (m_blockExpanded > m_blockLength)
            return fail(u"The received file is not a valid container: a block expands beyond its stated "
                        u"length."_s);
        m_crc = quint32(crc32(m_crc, m_inflater->output, produced));
        m_length += produced;
        if (result == Z_STREAM_END)
            m_streamEnded = true;
    }
    return true;
}

QString ContainerCheck::finish()
{
    if (!m_failure.isEmpty())
        return m_failure;
    if (m_inBlock || m_headerBytes > 0)
        return m_failure = u"The file was not received completely: its last block is cut short."_s;
    if (m_length != m_expectedLength)
        return m_failure =
                   u"The file was not received completely: it expands to %1 bytes, not the announced %2."_s
                       .arg(m_length)
                       .arg(m_expectedLength);
    if (m_crc != m_expectedCrc)
        return m_failure = u"The received file does not match its announced CRC-32."_s;
    return {};
}
