#include "Helpers.h"

#include "Messages.h"

#include <QFile>

#include <libdeflate.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;

QString AsString(bool value)
{
    return value ? u"TRUE"_s : u"FALSE"_s;
}

QString AsString(qint64 value)
{
    return QString::number(value);
}

QString AsString(const QString& value)
{
    return value;
}

bool AsBoolean(const QString& text)
{
    return text.compare(u"TRUE"_s, Qt::CaseInsensitive) == 0;
}

bool IsEmpty(const QString& text)
{
    return text.trimmed().isEmpty();
}

int AsInteger(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

QString Int2Str(int width, qint64 value)
{
    width = ((width % 16) + 16) % 16;
    const QString digits = QString::number(value < 0 ? -static_cast<quint64>(value) : quint64(value));
    return (value < 0 ? u"-"_s : QString()) + digits.rightJustified(width, u'0');
}

QString GetToken(QString& text, const QString& delimiters)
{
    qsizetype start = 0;
    if (!text.isEmpty() && delimiters.contains(text.front()))
        start = 1;
    qsizetype end = start;
    while (end < text.size() && !delimiters.contains(text.at(end)))
        ++end;
    const QString token = text.mid(start, end - start);
    text.remove(0, end);
    return token;
}

int GetInteger(QString& text, const QString& delimiters)
{
    return AsInteger(GetToken(text, delimiters));
}

bool GetBoolean(QString& text, const QString& delimiters)
{
    return AsBoolean(GetToken(text, delimiters));
}

quint32 UpdateCRC32(quint32 crc, const void* data, size_t size)
{
    return libdeflate_crc32(crc, data, size);
}

namespace {

// Reads the whole file into crc; on failure keeps the value computed so far and says why.
bool crcOfFile(const QString& fileName, quint32& crc, QString& error)
{
    crc = 0;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const qint64 n = file.read(buffer.data(), qint64(buffer.size()));
        if (n < 0) {
            error = file.errorString();
            return false;
        }
        if (n == 0)
            return true;
        crc = UpdateCRC32(crc, buffer.data(), size_t(n));
    }
}

} // namespace

std::optional<quint32> FileCRC32(const QString& fileName, QString* error)
{
    quint32 crc = 0;
    QString why;
    if (!crcOfFile(fileName, crc, why)) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    return crc;
}

quint32 GetFileCRC32(const QString& fileName)
{
    quint32 crc = 0;
    QString why;
    if (!crcOfFile(fileName, crc, why))
        ShowError(fileName + u"\r\n"_s + why);
    return crc;
}
