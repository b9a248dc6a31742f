/*
 * Builds the large test file by cycling through three sources in 1 MiB pieces: generated text,
 * bytes read from files under /usr/bin and then /usr/lib, and random 64-bit words. It also
 * provides the gzip runner and the byte comparison that check a copied-out file. makeMixedFile
 * owns one instance of each source for the whole file, so each source carries on where its
 * previous piece stopped. When a source falls short, the gap is padded with random bytes.
 */
#include "MixedFile.h"

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstring>
#include <random>

using namespace Qt::Literals::StringLiterals;

namespace {

// Piece size for makeMixedFile and read size for sameContents.
constexpr qint64 Chunk = qint64(1) << 20;

// Generated prose and CSV-like ledger lines, as scanned-and-typed documents and exports look.
class TextSource
{
public:
    QByteArray next(qint64 size)
    {
        static const char* const words[] = {
            "the",      "archive",  "document", "contract", "invoice", "ministry", "approved", "pending",
            "of",       "and",      "for",      "with",     "signed",  "copy",     "original", "department",
            "received", "returned", "by",       "in",       "review",  "letter",   "Riyadh",   "Jeddah",
            "payment",  "schedule", "annex",    "shall",    "be",      "filed",    "under",    "reference"};
        QByteArray out;
        out.reserve(size + 256);
        while (out.size() < size) {
            // About one line in three is a ledger record (row;number;date in 2024;word;decimal).
            // The rest are sentences of 8 to 23 words, one in four of which ends a paragraph.
            if (m_gen() % 3 == 0) {
                out += QByteArray::number(qulonglong(m_row++)) + ';' + QByteArray::number(m_gen() % 900000) +
                       ";2024-" + QByteArray::number(1 + m_gen() % 12) + '-' +
                       QByteArray::number(1 + m_gen() % 28) + ';' + words[m_gen() % 32] + ';' +
                       QByteArray::number(m_gen() % 100000) + '.' + QByteArray::number(m_gen() % 100) + "\n";
            } else {
                const int n = 8 + int(m_gen() % 16);
                for (int i = 0; i < n; ++i) {
                    out += words[m_gen() % 32];
                    out += i + 1 < n ? ' ' : '.';
                }
                out += m_gen() % 4 == 0 ? "\n\n" : " ";
            }
        }
        // The loop can overshoot by up to one line, so cut back to exactly size.
        out.truncate(size);
        return out;
    }

private:
    // Fixed seed, so the same sequence of calls gives the same text in every run.
    std::mt19937 m_gen{2024};
    quint64 m_row = 1;
};

// Real program and library bytes: structured, partly compressible binary data.
class BinarySource
{
public:
    BinarySource()
        : m_it(u"/usr/bin"_s, QDir::Files | QDir::NoSymLinks),
          m_libs(u"/usr/lib"_s, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories)
    {}

    QByteArray next(qint64 size)
    {
        while (m_pending.size() < size) {
            // Reads /usr/bin first and falls to the recursive /usr/lib walk once it is exhausted.
            // If both are exhausted, the result is shorter than size.
            QDirIterator& it = m_it.hasNext() ? m_it : m_libs;
            if (!it.hasNext())
                break;
            QFile f(it.next());
            // Empty, unreadable and 64 MiB-or-larger files are skipped.
            if (f.size() > 0 && f.size() < 64 * Chunk && f.open(QIODevice::ReadOnly))
                m_pending += f.readAll();
        }
        // Leftover bytes wait in m_pending for the next call, so one file can span several pieces.
        const QByteArray out = m_pending.left(size);
        m_pending.remove(0, out.size());
        return out;
    }

private:
    QDirIterator m_it;
    QDirIterator m_libs;
    QByteArray m_pending;
};

QByteArray randomChunk(std::mt19937_64& gen, qint64 size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i + 8 <= size; i += 8) {
        const quint64 v = gen();
        std::memcpy(out.data() + i, &v, 8);
    }
    return out;
}

} // namespace

bool makeMixedFile(const QString& path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    TextSource text;
    BinarySource binary;
    std::mt19937_64 gen(99);
    qint64 written = 0;
    // kind cycles text, binary, random. For example, 3.5 MiB gives text 1, binary 1, random 1,
    // then text 0.5 MiB.
    for (int kind = 0; written < size; kind = (kind + 1) % 3) {
        const qint64 n = std::min(Chunk, size - written);
        QByteArray piece = kind == 0 ? text.next(n) : kind == 1 ? binary.next(n) : randomChunk(gen, n);
        // Keeps every piece exactly n bytes, so written stays equal to the bytes in the file.
        if (piece.size() < n)
            piece += randomChunk(gen, n - piece.size());
        if (f.write(piece) != piece.size())
            return false;
        written += n;
    }
    return f.flush();
}

bool runGzip(const QStringList& args, const QString& outputPath)
{
    QProcess gzip;
    gzip.setStandardOutputFile(outputPath);
    gzip.start(u"gzip"_s, args);
    // Waits with no timeout; false if gzip cannot be started at all.
    if (!gzip.waitForStarted() || !gzip.waitForFinished(-1))
        return false;
    // A crash or a non-zero exit code counts as failure.
    return gzip.exitStatus() == QProcess::NormalExit && gzip.exitCode() == 0;
}

bool sameContents(const QString& a, const QString& b)
{
    QFile fa(a);
    QFile fb(b);
    // Different sizes answer false without reading any bytes.
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        // Compares 1 MiB at a time, so neither file is held whole in memory.
        if (fa.read(Chunk) != fb.read(Chunk))
            return false;
    }
    return true;
}
