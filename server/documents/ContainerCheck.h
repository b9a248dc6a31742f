#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

struct libdeflate_decompressor;

// Follows a document container as its bytes arrive and tells, at the end, whether it is whole: a
// sequence of complete blocks, each expanding to the length its header states, together expanding
// to the length and CRC-32 the sender announced. Only one block is held at a time (a block expands
// to at most TDGCompressor::MaxBlockSize), so a container of any size is checked in constant
// memory while it is being received.
class ContainerCheck final
{
public:
    ContainerCheck(qint64 expectedLength, quint32 expectedCrc);
    ~ContainerCheck();
    ContainerCheck(const ContainerCheck&) = delete;
    ContainerCheck& operator=(const ContainerCheck&) = delete;

    // Takes the next bytes. False once the container is known to be wrong (see failure()).
    bool feed(const char* data, qint64 size);
    // After the last byte: empty when the container is whole and matches, else what is wrong.
    QString finish();
    QString failure() const { return m_failure; }

private:
    bool fail(const QString& why);
    bool expandBlock(const unsigned char* in, size_t size);

    libdeflate_decompressor* m_decompressor = nullptr;
    qint64 m_expectedLength = 0;
    quint32 m_expectedCrc = 0;
    qint64 m_length = 0;
    quint32 m_crc = 0;
    unsigned char m_header[8] = {};
    int m_headerBytes = 0;
    bool m_inBlock = false;
    qint64 m_blockLength = 0;         // expanded length the block's header states
    qint64 m_blockCompressed = 0;     // compressed length the block's header states
    std::vector<unsigned char> m_in;  // a block's compressed bytes gathered across pieces
    std::vector<unsigned char> m_out; // its expanded bytes
    QString m_failure;
};
