/*
 * EncryptStr writes every UTF-16 unit as letters starting at 'A', and DecryptStr walks the text
 * group by group to undo it.
 */
#include "PasswordForm.h"

namespace {

constexpr char16_t kFirstLetter = u'A';
constexpr char16_t kWideMark = u'Q';

QChar letter(unsigned nibble)
{
    // The mask keeps every letter within 'A' to 'P'.
    return QChar(char16_t(kFirstLetter + (nibble & 0xF)));
}

unsigned nibble(QChar c)
{
    return unsigned(c.unicode()) - kFirstLetter;
}

} // namespace

QString EncryptStr(const QString& plain)
{
    QString result;
    result.reserve(plain.size() * 2);
    for (const QChar ch : plain) {
        const unsigned c = ch.unicode();
        if (c <= 0xFF) {
            // The low nibble comes first: 'a' (0x61) becomes letter(1) and then letter(6), that is
            // "BG".
            result += letter(c);
            result += letter(c >> 4);
        } else {
            result += QChar(kWideMark);
            // The nibbles are written from the lowest: U+0627 becomes "Q" followed by H, C, G, A
            // (7, 2, 6, 0).
            for (int shift = 0; shift < 16; shift += 4)
                result += letter(c >> shift);
        }
    }
    return result;
}

QString DecryptStr(const QString& stored)
{
    QString result;
    result.reserve(stored.size() / 2);
    qsizetype i = 0;
    while (i < stored.size()) {
        // 'Q' is never a pair letter, so it always marks a wide group.
        if (stored.at(i) == QChar(kWideMark)) {
            // An incomplete group ends the decoding; the characters already decoded are kept.
            if (i + 5 > stored.size())
                break;
            unsigned c = 0;
            for (int k = 0; k < 4; ++k)
                c |= (nibble(stored.at(i + 1 + k)) & 0xF) << (4 * k);
            result += QChar(char16_t(c));
            i += 5;
        } else {
            if (i + 2 > stored.size())
                break;
            result += QChar(char16_t(nibble(stored.at(i)) + 16 * nibble(stored.at(i + 1))));
            i += 2;
        }
    }
    return result;
}
