#include "TextNormaliser.h"

#include "TextFold.h"

#include <libstemmer.h>

#include <QByteArray>

#include <algorithm>
#include <memory>

namespace {

bool inArabicBlock(char32_t c)
{
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
           (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

bool isFoldRemoved(char32_t c)
{
    for (const auto& range : kFoldRemovedRanges) {
        if (c >= range[0] && c <= range[1])
            return true;
    }
    return false;
}

// Invisible format characters that may sit inside a word without ending it: bidirectional marks,
// embeddings and isolates, joiners, the soft hyphen and a stray byte-order mark. They are dropped
// before words are split, so "ab<RLM>cd" stays one word.
bool isInvisibleInsideWord(char32_t c)
{
    return c == 0x00AD || c == 0x061C || (c >= 0x200C && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           c == 0x2060 || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// Arabic letters that people type interchangeably.
char32_t arabicLetter(char32_t c)
{
    switch (c) {
    case 0x0671: // alef wasla
    case 0x0672: // alef with wavy hamza above
    case 0x0673: // alef with wavy hamza below
        return 0x0627;
    case 0x0649: // alef maqsura
    case 0x06CC: // Farsi yeh (Persian keyboards)
        return 0x064A;
    case 0x0629: // ta marbuta
        return 0x0647;
    case 0x06A9: // keheh (Persian keyboards)
        return 0x0643;
    default:
        return c;
    }
}

bool isWordChar(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
        return true;
    default:
        return false;
    }
}

// The code points of one character of the folded text after the word rules, or none when the
// character disappears. Returns 0 for a word boundary.
struct Mapped
{
    char32_t c = 0;
    bool dropped = false;
};

Mapped mapChar(char32_t c)
{
    if (isFoldRemoved(c) || isInvisibleInsideWord(c))
        return {0, true};
    if (QChar::category(c) == QChar::Number_DecimalDigit) {
        const int value = QChar::digitValue(c);
        return {char32_t(value >= 0 ? U'0' + value : c)};
    }
    if (!isWordChar(c))
        return {0, false};
    if (inArabicBlock(c)) {
        // Every other Arabic combining mark (Quranic annotation, extended harakat) goes like the
        // harakat do.
        if (QChar::isMark(c))
            return {0, true};
        return {arabicLetter(c)};
    }
    return {QChar::toLower(c)};
}

constexpr char16_t kWaw = 0x0648;
constexpr char16_t kFeh = 0x0641;
constexpr char16_t kAlef = 0x0627;
constexpr char16_t kLam = 0x0644;

// "و" or "ف" written onto a definite article is the conjunction: والكتاب is "و الكتاب". The
// conjunction is dropped, so the word is the article and its noun. Only when at least three letters
// follow the article: shorter words such as والد (father) and والي (governor) have و as their own
// first letter.
void appendWord(QStringList& words, QString word)
{
    if (word.size() >= 6 && (word[0] == kWaw || word[0] == kFeh) && word[1] == kAlef && word[2] == kLam)
        word.remove(0, 1);
    words.append(std::move(word));
}

enum class Script
{
    Arabic,
    Latin,
    Other
};

Script scriptOf(const QString& word)
{
    bool arabic = false;
    bool latin = false;
    bool other = false;
    for (const char32_t c : word.toUcs4()) {
        if (!QChar::isLetter(c))
            continue;
        if (inArabicBlock(c))
            arabic = true;
        else if (QChar::script(c) == QChar::Script_Latin)
            latin = true;
        else
            other = true;
    }
    if (arabic && !latin && !other)
        return Script::Arabic;
    if (latin && !arabic && !other)
        return Script::Latin;
    return Script::Other;
}

struct StemmerDeleter
{
    void operator()(sb_stemmer* stemmer) const { sb_stemmer_delete(stemmer); }
};
using StemmerPtr = std::unique_ptr<sb_stemmer, StemmerDeleter>;

// Snowball stemmers keep state between calls, so every thread has its own pair.
struct ThreadStemmers
{
    StemmerPtr arabic{sb_stemmer_new("arabic", "UTF_8")};
    StemmerPtr english{sb_stemmer_new("english", "UTF_8")};
};

// Most text is ASCII and the basic Arabic letters, harakat and digits. For these characters the
// rules come down to one step per character: none decomposes other than an Arabic letter into its
// base letter and a hamza or madda mark that the folding removes, none has a compatibility form.
// simpleChar gives what such a character becomes: a letter or digit of the word, kWordEnd, or
// kDropped; kNotSimple for every other character, whose text goes through the full rules.
constexpr char16_t kWordEnd = 0;
constexpr char16_t kDropped = 0xFFFF;
constexpr char16_t kNotSimple = 0xFFFE;

char16_t simpleChar(char16_t c)
{
    if (c < 0x80) {
        if (c >= u'A' && c <= u'Z')
            return char16_t(c + (u'a' - u'A'));
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            return c;
        return kWordEnd;
    }
    if (c >= 0x0621 && c <= 0x064A) {
        switch (c) {
        case 0x0622: // alef with madda
        case 0x0623: // alef with hamza above
        case 0x0625: // alef with hamza below
            return kAlef;
        case 0x0624: // waw with hamza
            return kWaw;
        case 0x0626: // yeh with hamza
            return 0x064A;
        case 0x0640: // tatweel
            return kDropped;
        default:
            return char16_t(arabicLetter(c));
        }
    }
    if ((c >= 0x064B && c <= 0x065F) || c == 0x0670) // harakat, hamza and madda marks, superscript alef
        return kDropped;
    if (c >= 0x0660 && c <= 0x0669) // Arabic-Indic digits
        return char16_t(u'0' + (c - 0x0660));
    if (c == 0x060C || c == 0x061B || c == 0x061F || (c >= 0x066A && c <= 0x066D)) // Arabic punctuation
        return kWordEnd;
    return kNotSimple;
}

QStringList simpleWords(QStringView text)
{
    QStringList words;
    QString word;
    for (const QChar ch : text) {
        const char16_t c = simpleChar(ch.unicode());
        if (c == kDropped)
            continue;
        if (c != kWordEnd) {
            word.append(QChar(c));
        } else if (!word.isEmpty()) {
            appendWord(words, std::move(word));
            word = QString();
        }
    }
    if (!word.isEmpty())
        appendWord(words, std::move(word));
    return words;
}

} // namespace

QStringList NormaliseWords(QStringView text)
{
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return simpleChar(c.unicode()) != kNotSimple; }))
        return simpleWords(text);
    const QString folded = FoldText(text.toString()).normalized(QString::NormalizationForm_KD);
    QStringList words;
    QString word;
    const auto end = [&] {
        if (!word.isEmpty()) {
            appendWord(words, std::move(word));
            word = QString();
        }
    };
    for (const char32_t c : folded.toUcs4()) {
        const Mapped mapped = mapChar(c);
        if (mapped.dropped)
            continue;
        if (mapped.c == 0) {
            end();
            continue;
        }
        if (QChar::requiresSurrogates(mapped.c)) {
            word.append(QChar(QChar::highSurrogate(mapped.c)));
            word.append(QChar(QChar::lowSurrogate(mapped.c)));
        } else {
            word.append(QChar(char16_t(mapped.c)));
        }
    }
    end();
    return words;
}

QString StemWord(const QString& word)
{
    const Script script = scriptOf(word);
    if (script == Script::Other)
        return word;
    thread_local ThreadStemmers stemmers;
    sb_stemmer* stemmer = script == Script::Arabic ? stemmers.arabic.get() : stemmers.english.get();
    if (!stemmer)
        return word;
    const QByteArray utf8 = word.toUtf8();
    const sb_symbol* stem =
        sb_stemmer_stem(stemmer, reinterpret_cast<const sb_symbol*>(utf8.constData()), int(utf8.size()));
    if (!stem)
        return word;
    return QString::fromUtf8(reinterpret_cast<const char*>(stem), sb_stemmer_length(stemmer));
}
