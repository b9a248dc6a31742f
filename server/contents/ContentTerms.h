#pragma once

#include "TextIndexStore.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// How a text becomes index terms and a query becomes words to match, on top of the one normaliser
// (NormaliseWords, StemWord). Indexing and querying go through the same two steps, so a word
// always meets itself: each normalised word is cut into runs of letters and digits (the only
// characters a term may hold on either database engine), and each run is indexed as it stands and
// as a marked stem term beside it (also when the word is its own stem, so that "document" meets
// "documents" through the stem they share).

// The distinct terms of a text, words before their stems, in order of first appearance.
QStringList IndexTerms(QStringView text);

// The distinct words of a query with their stems; empty when the query holds no word.
QList<TextQueryWord> QueryWords(QStringView query);

// A short piece of `body` around the first word that matches the query (as it stands or through
// its stem), on one line, with "…" where text was left out; the start of the body when no word of
// it matches. At most about kSnippetLength characters.
inline constexpr int kSnippetLength = 160;
QString CutSnippet(const QString& body, const QList<TextQueryWord>& words);

// CutSnippet for the many rows of one search: remembers what each piece of text it has met gave,
// so a piece repeated in many bodies (most words of a language are) is normalised and stemmed once.
// A piece met again costs one hash of its characters and one comparison, with no allocation.
class SnippetCutter final
{
public:
    explicit SnippetCutter(QList<TextQueryWord> words);
    QString cut(const QString& body);

private:
    bool matches(QStringView piece);
    bool mayMatch(QStringView piece);
    quint64 charBits(char16_t c);
    void remember(QStringView piece, quint64 hash, bool holds);
    // Where a piece of this hash is looked for first, and after slot i (the table's size is a
    // power of two); the first empty slot on that probe.
    size_t firstSlot(quint64 hash) const { return size_t(hash >> 32) & (m_slots.size() - 1); }
    size_t nextSlot(size_t i) const { return (i + 1) & (m_slots.size() - 1); }
    size_t emptySlot(quint64 hash) const;

    // Open addressing over the pieces met so far; a slot's text is in m_text.
    struct Slot
    {
        quint64 hash = 0;
        quint32 offset = 0;
        quint16 length = 0; // 0: empty slot
        bool holds = false;
    };
    QList<TextQueryWord> m_words;
    // A piece can hold a query word only when its characters, normalised, give every letter of
    // one of these sets (see mayMatch).
    std::vector<quint64> m_needed;
    std::vector<quint64> m_charBits; // by code unit, filled as met
    std::vector<Slot> m_slots;
    std::vector<char16_t> m_text;
    qsizetype m_used = 0;
};
