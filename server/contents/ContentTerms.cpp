#include "ContentTerms.h"

#include "TextNormaliser.h"

#include <QSet>

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// The runs of letters and digits of one normalised word.
template <typename Visit> void forEachRun(const QString& word, Visit visit)
{
    qsizetype start = -1;
    for (qsizetype i = 0; i <= word.size(); ++i) {
        const bool inRun = i < word.size() && word.at(i).isLetterOrNumber();
        if (inRun && start < 0)
            start = i;
        if (!inRun && start >= 0) {
            visit(word.mid(start, i - start));
            start = -1;
        }
    }
}

template <typename Visit> void forEachRunOf(QStringView text, Visit visit)
{
    for (const QString& word : NormaliseWords(text))
        forEachRun(word, visit);
}

bool hasArabic(QStringView s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.script() == QChar::Script_Arabic; });
}

bool hasAsciiLetter(QStringView s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80 && c.isLetter(); });
}

// Whether a stretch of the body holds one of the query's words.
bool holdsQueryWord(QStringView piece, const QList<TextQueryWord>& words)
{
    // A stem holds letters of its word's script only (the English stemmer writes ASCII letters, the
    // Arabic one Arabic letters, a word of another script is its own stem), so a run without Arabic
    // letters never stems to an Arabic stem, nor one without ASCII letters to an English stem.
    bool anyStem = false, allArabic = true, allAscii = true;
    for (const TextQueryWord& w : words) {
        if (w.stem.isEmpty())
            continue;
        anyStem = true;
        allArabic = allArabic && hasArabic(w.stem);
        allAscii = allAscii && hasAsciiLetter(w.stem);
    }
    bool found = false;
    forEachRunOf(piece, [&](const QString& run) {
        if (found)
            return;
        const bool stemmed =
            anyStem && !(allArabic && !hasArabic(run)) && !(allAscii && !hasAsciiLetter(run));
        const QString stem = stemmed ? StemWord(run) : QString();
        for (const TextQueryWord& w : words) {
            if (run == w.word || (stemmed && !w.stem.isEmpty() && stem == w.stem)) {
                found = true;
                return;
            }
        }
    });
    return found;
}

QString oneLine(QStringView text)
{
    QString line;
    line.reserve(text.size());
    bool blank = false;
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control) {
            blank = !line.isEmpty();
            continue;
        }
        if (blank)
            line.append(u' ');
        blank = false;
        line.append(c);
    }
    return line;
}

} // namespace

QStringList IndexTerms(QStringView text)
{
    QStringList terms;
    QSet<QString> seen;
    auto add = [&](const QString& term) {
        if (!seen.contains(term)) {
            seen.insert(term);
            terms.append(term);
        }
    };
    forEachRunOf(text, [&](const QString& run) {
        add(run);
        // Always, also when the word is its own stem: "document" must meet "documents".
        const QString stem = StemWord(run);
        if (!stem.isEmpty())
            add(kStemMarker + stem);
    });
    return terms;
}

QList<TextQueryWord> QueryWords(QStringView query)
{
    QList<TextQueryWord> words;
    QSet<QString> seen;
    forEachRunOf(query, [&](const QString& run) {
        if (seen.contains(run))
            return;
        seen.insert(run);
        const QString stem = StemWord(run);
        words.append({run, stem});
    });
    return words;
}

QString CutSnippet(const QString& body, const QList<TextQueryWord>& words)
{
    return SnippetCutter(words).cut(body);
}

namespace {

// FNV-1a over the UTF-16 units, mixed so that the high bits (the slot) depend on every unit.
quint64 pieceHash(QStringView piece)
{
    quint64 h = 0xcbf29ce484222325ULL;
    for (const QChar c : piece) {
        h ^= c.unicode();
        h *= 0x100000001b3ULL;
    }
    h ^= h >> 29;
    return h * 0x9e3779b97f4a7c15ULL;
}

// QChar::isSpace without its table lookup for the letters of the scripts a body mostly holds.
bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == u' ' || (u >= 0x09 && u <= 0x0d);
    if (u == 0x85 || u == 0xa0)
        return true;
    return u >= 0x1680 && c.isSpace();
}

// Letters as bits of a set: every Latin letter, digit and basic Arabic letter a bit of its own
// where it can, the rest sharing bits (which only lets more pieces through to the full test).
constexpr quint64 kKnownBit = quint64(1) << 63;
quint64 letterBit(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return quint64(1) << (c - u'a');
    if (c >= u'0' && c <= u'9')
        return quint64(1) << (26 + c - u'0');
    if (c >= 0x0621 && c <= 0x064A)
        return quint64(1) << (36 + (c - 0x0621) % 27);
    return quint64(1) << (c % 63);
}

// Letters a stemmer may write into a stem without the word holding them: English turns a final y
// into i and adds e ("happy", "hoping"); Arabic writes alef for a verb's prefix and rewrites hamza
// and feminine endings. The stems' other letters always come from the word.
bool stemMayAdd(char16_t c)
{
    switch (c) {
    case u'e':
    case u'i':
    case u'y':
    case 0x0621: // hamza and the letters that carry it
    case 0x0622:
    case 0x0623:
    case 0x0624:
    case 0x0625:
    case 0x0626:
    case 0x0627: // alef
    case 0x0629: // ta marbuta
    case 0x062A: // teh
    case 0x0646: // noon
    case 0x0647: // heh
    case 0x0648: // waw
    case 0x0649: // alef maqsura
    case 0x064A: // yeh
        return true;
    default:
        return false;
    }
}

} // namespace

SnippetCutter::SnippetCutter(QList<TextQueryWord> words) : m_words(std::move(words))
{
    for (const TextQueryWord& w : m_words) {
        quint64 word = 0;
        for (const QChar c : w.word)
            word |= letterBit(c.unicode());
        m_needed.push_back(word);
        if (w.stem.isEmpty())
            continue;
        quint64 stem = 0;
        for (const QChar c : w.stem) {
            if (!stemMayAdd(c.unicode()))
                stem |= letterBit(c.unicode());
        }
        m_needed.push_back(stem);
    }
}

quint64 SnippetCutter::charBits(char16_t c)
{
    // The normaliser maps each character on its own (decomposing, dropping, folding), so the
    // letters of a piece's words are among the letters its characters give one by one. Beyond the
    // scripts most text is written in, a character lets its piece through.
    constexpr char16_t kMapped = 0x0700;
    if (c >= kMapped)
        return ~quint64(0);
    if (m_charBits.empty())
        m_charBits.assign(kMapped, 0);
    quint64& bits = m_charBits[c];
    if (bits == 0) {
        bits = kKnownBit;
        for (const QString& word : NormaliseWords(QString(QChar(c)))) {
            for (const QChar n : word)
                bits |= letterBit(n.unicode());
        }
    }
    return bits;
}

bool SnippetCutter::mayMatch(QStringView piece)
{
    quint64 bits = 0;
    for (const QChar c : piece)
        bits |= charBits(c.unicode());
    return std::any_of(m_needed.begin(), m_needed.end(),
                       [bits](quint64 needed) { return (bits & needed) == needed; });
}

bool SnippetCutter::matches(QStringView piece)
{
    if (!mayMatch(piece))
        return false;
    // Bounded, so that one search over long bodies of rare words keeps its memory small; a piece
    // longer than any word is judged each time rather than remembered.
    constexpr qsizetype kMaxRemembered = 200'000;
    constexpr qsizetype kMaxRememberedLength = 64;
    if (piece.size() > kMaxRememberedLength)
        return holdsQueryWord(piece, m_words);
    const quint64 hash = pieceHash(piece);
    if (!m_slots.empty()) {
        for (size_t i = firstSlot(hash);; i = nextSlot(i)) {
            const Slot& slot = m_slots[i];
            if (slot.length == 0)
                break;
            if (slot.hash == hash && slot.length == piece.size() &&
                std::equal(piece.begin(), piece.end(), m_text.begin() + slot.offset,
                           [](QChar a, char16_t b) { return a.unicode() == b; }))
                return slot.holds;
        }
    }
    const bool holds = holdsQueryWord(piece, m_words);
    if (m_used < kMaxRemembered)
        remember(piece, hash, holds);
    return holds;
}

size_t SnippetCutter::emptySlot(quint64 hash) const
{
    size_t i = firstSlot(hash);
    while (m_slots[i].length != 0)
        i = nextSlot(i);
    return i;
}

void SnippetCutter::remember(QStringView piece, quint64 hash, bool holds)
{
    // At most half full, so that a piece not met before ends its probe soon.
    if (2 * (m_used + 1) > qsizetype(m_slots.size())) {
        std::vector<Slot> old =
            std::exchange(m_slots, std::vector<Slot>(qMax<size_t>(1024, 2 * m_slots.size())));
        for (const Slot& s : old) {
            if (s.length != 0)
                m_slots[emptySlot(s.hash)] = s;
        }
    }
    m_slots[emptySlot(hash)] = {hash, quint32(m_text.size()), quint16(piece.size()), holds};
    for (const QChar c : piece)
        m_text.push_back(c.unicode());
    ++m_used;
}

QString SnippetCutter::cut(const QString& body)
{
    // Walk the body's blank-separated pieces until one holds a query word.
    constexpr int kMaxPieces = 20'000;
    qsizetype at = -1;
    int pieces = 0;
    for (qsizetype i = 0; i < body.size() && pieces < kMaxPieces;) {
        while (i < body.size() && isBlank(body.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < body.size() && !isBlank(body.at(i)))
            ++i;
        if (i > start) {
            ++pieces;
            if (matches(QStringView(body).mid(start, i - start))) {
                at = start;
                break;
            }
        }
    }
    constexpr qsizetype kBefore = kSnippetLength / 3;
    qsizetype from = at < 0 ? 0 : qMax<qsizetype>(0, at - kBefore);
    qsizetype to = qMin(body.size(), from + kSnippetLength);
    // Whole words only at both ends.
    if (from > 0) {
        const qsizetype blank = body.indexOf(u' ', from);
        if (blank >= 0 && blank < (at < 0 ? to : at))
            from = blank + 1;
    }
    if (to < body.size()) {
        const qsizetype blank = body.lastIndexOf(u' ', to);
        if (blank > qMax(from, at))
            to = blank;
    }
    QString snippet = oneLine(QStringView(body).mid(from, to - from));
    if (from > 0)
        snippet.prepend(u"… "_s);
    if (to < body.size())
        snippet.append(u" …"_s);
    return snippet;
}
