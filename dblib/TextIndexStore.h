#pragma once

#include "DbTypes.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Tx11AdoConnection;

// The contents search's part of the archive database: the queue of versions whose text is to be
// read (Text_Queue), the text of each document's indexed version (Text_Body) and the word index
// (Text_Index: an FTS5 table on SQLite, a tsvector column with a GIN index on PostgreSQL). Both
// engines hold the same terms, so a query answers the same documents in the same order on both.
//
// Terms are made by the server's normaliser; here they are only stored and matched. A term is a
// run of letters and digits; a stem term is the stem with kStemMarker before it, so that a stem
// never meets a word of the same spelling and exact words can rank above stem matches.
//
// Everything here throws DbError and is meant to run inside a Transaction.

inline constexpr QChar kStemMarker = u'_';

// The state of a queued version.
enum class TextState
{
    Waiting = 0,
    Working = 1,    // taken by a worker; back to Waiting when the server starts again
    Done = 2,       // its text is in the index
    NoText = 3,     // readable, but without any text
    Unreadable = 4, // Reason says why
    Superseded = 5, // a newer version of the document was stored before this one was read
};

// Creates the word index (the queue and the bodies are ordinary archive tables).
void CreateTextIndex(Tx11AdoConnection& connection);
bool TextIndexExists(Tx11AdoConnection& connection);
// Whether the archive lacks any part of the contents search.
bool TextSearchNeedsSetup(Tx11AdoConnection& connection);
// Creates what is missing of the contents search in an existing archive and queues every version
// stored so far. Does nothing when the archive has it all.
void SetUpTextSearch(Tx11AdoConnection& connection);

// Queues a newly stored version.
void EnqueueTextVersion(Tx11AdoConnection& connection, qint32 docId, qint32 version);
// Removes a deleted document's queue rows, body and index entry.
void RemoveDocumentText(Tx11AdoConnection& connection, qint32 docId);

// Puts a document's text into the index as its version `version`: the terms (each once) and the
// body for snippets. A document keeps one entry: a version older than the one indexed is ignored.
void StoreDocumentText(Tx11AdoConnection& connection, qint32 docId, qint32 version, const QStringList& terms,
                       const QString& body);
// Removes a document's entry from the index (its new version has no text).
void DropDocumentText(Tx11AdoConnection& connection, qint32 docId);

// One word of a query: the word as indexed and its stem (without the marker; empty when the word
// has none).
struct TextQueryWord
{
    QString word;
    QString stem;
};

// The parts of a contents query in the common dialect, for a statement whose FROM list holds
// Doc_Store. `condition` keeps the documents whose indexed text holds every word (as it stands or
// through its stem); `rank` counts the words the text holds as they stand, so exact words rank
// above stem matches. Both bind their own values, condition's first.
struct TextQuerySql
{
    BoundSql condition;
    BoundSql rank;
};
TextQuerySql TextQueryFor(DbBackendKind backend, const QList<TextQueryWord>& words);

// The documents of one rank and better, asked for one rank at a time: those whose text holds every
// word, at least `asWritten` of them as they stand and the others at least through their stem.
// Asked best rank first, each statement excluding the documents the better ranks gave, a search
// gets the documents of exactly that rank and stops as soon as it has enough of them instead of
// ranking every match. Empty (no SQL) when that rank has no documents of its own (a word without a
// stem is never matched through one). Up to kMaxRankedWords words; beyond, TextQueryFor ranks.
//
// The condition is on Text_Index itself: the statement's FROM list starts with TextIndexJoin and it
// orders by TextIndexDocId descending, so the index hands its matches newest first and the
// statement stops reading them at its LIMIT instead of collecting and sorting every match.
inline constexpr int kMaxRankedWords = 4;
BoundSql TextRankCondition(DbBackendKind backend, const QList<TextQueryWord>& words, int asWritten);
// "Text_Index … JOIN Doc_Store ON …": the word index first, each match's document looked up.
QString TextIndexJoin(DbBackendKind backend);
// The document id as the word index holds it, for ORDER BY.
QString TextIndexDocId(DbBackendKind backend);
// On PostgreSQL, the ids of a rank the planner expects few matches of, newest first, read through
// the GIN index alone; nothing where the rank is better left to the planner with TextIndexJoin
// (many matches expected, or SQLite). The whole statement would be planned from the same estimate,
// and an overestimate (a rare word beside a common one) makes it walk the primary key backwards
// testing every row's stored tsvector.
std::optional<QList<qint32>> TextRankFewIds(Tx11AdoConnection& connection, const BoundSql& rankCondition);
// On PostgreSQL, the ids of up to `limit` documents of a rank below `below`, newest first: the
// primary key walked backwards, each row's tsvector tested, with nothing else in the statement. As
// part of the whole statement the same walk went beside a parallel scan of Doc_Store whose worker
// took longer to start than the walk.
QList<qint32> TextRankIdsBelow(Tx11AdoConnection& connection, const BoundSql& rankCondition, qint32 below,
                               int limit);
// "Doc_Store.Doc_id = ANY(…)" over the given ids.
BoundSql DocIdsAmong(const QList<qint32>& docIds);

// The bodies kept for many documents in one statement, by document id; a document without a body
// is left out.
QHash<qint32, QString> DocumentTextBodies(Tx11AdoConnection& connection, const QList<qint32>& docIds);
