#include "PlainTextDecoder.h"

#include <QChar>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <functional>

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

// A byte no 8-bit text holds: the C0 controls other than tab, line breaks and form feed. UTF-16 has
// them in every other byte (NUL beside each Latin letter, 0x06 beside each Arabic one).
bool isStrayControl(unsigned char b)
{
    return b < 0x20 && b != '\t' && b != '\n' && b != '\v' && b != '\f' && b != '\r';
}

// A code unit that never stands in a text: controls other than tab and line breaks (binary data read
// as UTF-16 is full of U+0000), C1 controls and the noncharacters.
bool isStrayUnit(char16_t u)
{
    if (u < 0x20)
        return u != '\t' && u != '\n' && u != '\v' && u != '\f' && u != '\r';
    return (u >= 0x7F && u <= 0x9F) || (u >= 0xFDD0 && u <= 0xFDEF) || u >= 0xFFFE;
}

// Whether the bytes read as UTF-16 in one byte order form a text: whole surrogate pairs, no stray
// unit, and high bytes that take few values, as a text in one or two scripts has (Latin and Arabic
// letters share the high bytes 0x00 and 0x06; read in the wrong order, the low bytes vary freely).
// Gives the share of units whose high byte is one of the two most common ones, or -1.
double utf16Fit(const unsigned char* p, qsizetype units, bool littleEndian, bool complete)
{
    std::array<qsizetype, 256> highs{};
    for (qsizetype i = 0; i < units; ++i) {
        const unsigned char high = p[2 * i + (littleEndian ? 1 : 0)];
        const unsigned char low = p[2 * i + (littleEndian ? 0 : 1)];
        const auto unit = char16_t((high << 8) | low);
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 == units) {
                if (complete)
                    return -1;
            } else {
                const unsigned char nextHigh = p[2 * (i + 1) + (littleEndian ? 1 : 0)];
                const unsigned char nextLow = p[2 * (i + 1) + (littleEndian ? 0 : 1)];
                if (!QChar::isLowSurrogate(char16_t((nextHigh << 8) | nextLow)))
                    return -1;
                highs[high] += 1;
                highs[nextHigh] += 1;
                ++i;
                continue;
            }
        } else if (QChar::isLowSurrogate(unit) || isStrayUnit(unit)) {
            return -1;
        }
        highs[high] += 1;
    }
    std::partial_sort(highs.begin(), highs.begin() + 2, highs.end(), std::greater<>());
    return double(highs[0] + highs[1]) / double(units);
}

// The byte order of UTF-16 written without a byte-order mark, or nullptr when the bytes are not such
// a text. Only bytes with stray controls are looked at, so 8-bit text never comes here.
const char* utf16WithoutMark(const QByteArray& bytes, bool complete, qsizetype* length)
{
    qsizetype size = bytes.size();
    if (size % 2 != 0) {
        if (complete)
            return nullptr;
        --size; // a file read in part may stop inside a unit
    }
    if (size < 2)
        return nullptr;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    if (std::none_of(p, p + size, isStrayControl))
        return nullptr;
    // At least this share of units must share the two commonest high bytes.
    constexpr double kMinFit = 0.8;
    const double little = utf16Fit(p, size / 2, true, complete);
    const double big = utf16Fit(p, size / 2, false, complete);
    if (std::max(little, big) < kMinFit)
        return nullptr;
    *length = size;
    return little >= big ? "UTF-16LE" : "UTF-16BE";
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

    qsizetype utf16Length = 0;
    if (const char* byteOrder = utf16WithoutMark(bytes, complete, &utf16Length))
        return {decode(byteOrder, bytes.first(utf16Length)), byteOrder};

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
