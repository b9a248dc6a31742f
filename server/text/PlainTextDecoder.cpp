#include "PlainTextDecoder.h"

#include <QChar>
#include <QStringDecoder>

#include <algorithm>

namespace {

// Bytes that ISO-8859-6 leaves unassigned (or gives to C1 controls, which no text file holds) and
// Windows-1256 uses for letters and punctuation.
bool undefinedInIso88596(unsigned char b)
{
    if (b >= 0x80 && b <= 0x9F)
        return true;
    if (b >= 0xA1 && b <= 0xA3)
        return true;
    if (b >= 0xA5 && b <= 0xAB)
        return true;
    if (b >= 0xAE && b <= 0xBA)
        return true;
    if (b >= 0xBC && b <= 0xBE)
        return true;
    return b == 0xC0 || (b >= 0xDB && b <= 0xDF) || b >= 0xF3;
}

bool isArabicLetter(QChar c)
{
    const char16_t u = c.unicode();
    return u >= 0x0621 && u <= 0x064A && u != 0x0640;
}

bool isArabicMark(QChar c)
{
    const char16_t u = c.unicode();
    return u >= 0x064B && u <= 0x0652;
}

// How many characters of a decoding could not stand where they stand in Arabic text: a haraka that
// follows neither a letter nor a shadda, and an accented Latin letter touching an Arabic letter.
// Text in one encoding read as the other is full of both (ISO-8859-6 puts harakat where
// Windows-1256 has ل م ن ه و ي, and Windows-1256 puts French letters where ISO-8859-6 has ه و ى ي).
int implausible(const QString& text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QChar before = i > 0 ? text[i - 1] : QChar();
        const QChar after = i + 1 < text.size() ? text[i + 1] : QChar();
        if (isArabicMark(c) && !isArabicLetter(before) && before.unicode() != 0x0651)
            ++count;
        else if (c.unicode() >= 0xC0 && c.unicode() <= 0xFF &&
                 (isArabicLetter(before) || isArabicLetter(after)))
            ++count;
    }
    return count;
}

// The length of a whole sequence led by `lead`, or 0 when no sequence starts with it.
int sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// The bytes up to the last whole sequence (a file read only in part may end inside a character).
qsizetype utf8Length(const QByteArray& bytes)
{
    qsizetype end = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto b = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((b & 0xC0) != 0x80) {
            if (sequenceLength(b) > back)
                end = bytes.size() - back;
            break;
        }
    }
    return end;
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing past
// U+10FFFF. When `complete` is false a sequence cut by the end of the bytes is allowed.
bool isUtf8(const QByteArray& bytes, bool complete)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = complete ? bytes.size() : utf8Length(bytes);
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const int length = sequenceLength(lead);
        if (length == 0 || i + length > size)
            return false;
        for (int k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        }
        const unsigned char second = p[i + 1];
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
            (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
            return false;
        i += length;
    }
    return true;
}

int arabicLetters(const QString& text)
{
    return int(std::count_if(text.begin(), text.end(), isArabicLetter));
}

QString decode(const char* encoding, const QByteArray& bytes)
{
    QStringDecoder decoder(encoding);
    return decoder.decode(bytes);
}

} // namespace

DecodedPlainText DecodePlainText(const QByteArray& bytes, bool complete)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {decode("UTF-8", bytes.mid(3)), "UTF-8"};
    if (bytes.startsWith("\xFF\xFE"))
        return {decode("UTF-16LE", bytes.mid(2)), "UTF-16LE"};
    if (bytes.startsWith("\xFE\xFF"))
        return {decode("UTF-16BE", bytes.mid(2)), "UTF-16BE"};

    if (isUtf8(bytes, complete))
        return {QString::fromUtf8(bytes.constData(), complete ? bytes.size() : utf8Length(bytes)), "UTF-8"};

    for (const char c : bytes) {
        if (undefinedInIso88596(static_cast<unsigned char>(c)))
            return {decode("windows-1256", bytes), "windows-1256"};
    }
    QString iso = decode("ISO-8859-6", bytes);
    QString windows = decode("windows-1256", bytes);
    const int isoImplausible = implausible(iso);
    const int windowsImplausible = implausible(windows);
    if (isoImplausible < windowsImplausible ||
        (isoImplausible == windowsImplausible && arabicLetters(iso) > arabicLetters(windows)))
        return {iso, "ISO-8859-6"};
    return {windows, "windows-1256"};
}
