#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

// Follows a document container as its bytes arrive and tells, at the end, whether it is whole: a
// sequence of complete blocks, each expanding to the length its header states, together expanding
// to the length and CRC-32 the sender announced. Nothing is kept but one block's inflate state, so
// a container of any size is checked in constant memory while it is being received.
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
    bool feedBody(const char* data, qint64 size);

    struct Inflater;
    std::unique_ptr<Inflater> m_inflater;
    qint64 m_expectedLength = 0;
    quint32 m_expectedCrc = 0;
    qint64 m_length = 0;
    quint32 m_crc = 0;
    unsigned char m_header[8] = {};
    int m_headerBytes = 0;
    qint64 m_blockLength = 0;    // expanded length the block's header states
    qint64 m_blockRemaining = 0; // compressed bytes of the block still to come
    qint64 m_blockExpanded = 0;  // expanded bytes of the block so far
    bool m_inBlock = false;
    bool m_streamEnded = false;
    QString m_failure;
};
