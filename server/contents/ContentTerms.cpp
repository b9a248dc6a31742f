#include "ContentTerms.h"

#include "TextNormaliser.h"

#include <QSet>

#include <algorithm>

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

bool SnippetCutter::matches(QStringView piece)
{
    // Bounded, so that one search over long bodies of rare words keeps its memory small.
    constexpr qsizetype kMaxRemembered = 200'000;
    const QString key = piece.toString();
    if (const auto known = m_pieces.constFind(key); known != m_pieces.cend())
        return *known;
    const bool found = holdsQueryWord(piece, m_words);
    if (m_pieces.size() < kMaxRemembered)
        m_pieces.insert(key, found);
    return found;
}

QString SnippetCutter::cut(const QString& body)
{
    // Walk the body's blank-separated pieces until one holds a query word.
    constexpr int kMaxPieces = 20'000;
    qsizetype at = -1;
    int pieces = 0;
    for (qsizetype i = 0; i < body.size() && pieces < kMaxPieces;) {
        while (i < body.size() && body.at(i).isSpace())
            ++i;
        const qsizetype start = i;
        while (i < body.size() && !body.at(i).isSpace())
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
