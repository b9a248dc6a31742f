#include "TextIndexStore.h"

#include "ArchiveSchema.h"
#include "SqlDialect.h"
#include "Tx11AdoConnection.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <bit>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Snippets are cut from the start of a long text; the rest of it is indexed but not kept.
constexpr qsizetype kMaxBodyLength = 100'000;

bool isPostgres(Tx11AdoConnection& c)
{
    return c.backendKind() == DbBackendKind::PostgreSQL;
}

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// An FTS5 string: the term in double quotes (terms hold letters, digits and the marker only, but a
// quote would be doubled all the same).
QString ftsString(const QString& term)
{
    QString q = term;
    q.replace(u'"', u"\"\""_s);
    return u'"' + q + u'"';
}

// A tsquery lexeme in single quotes, taken literally by the cast to tsquery.
QString tsLexeme(const QString& term)
{
    QString q = term;
    q.replace(u'\\', u"\\\\"_s);
    q.replace(u'\'', u"''"_s);
    return u'\'' + q + u'\'';
}

// A PostgreSQL text[] literal for array_to_tsvector, which takes each element as one lexeme.
QString pgTextArray(const QStringList& terms)
{
    QStringList quoted;
    quoted.reserve(terms.size());
    for (QString t : terms) {
        t.replace(u'\\', u"\\\\"_s);
        t.replace(u'"', u"\\\""_s);
        quoted.append(u'"' + t + u'"');
    }
    return u'{' + quoted.join(u',') + u'}';
}

// The sub-select of the documents whose index entry matches one query expression.
QString matching(DbBackendKind backend)
{
    return backend == DbBackendKind::PostgreSQL
               ? u"SELECT Doc_id FROM Text_Index WHERE Terms @@ CAST(? AS tsquery)"_s
               : u"SELECT rowid FROM Text_Index WHERE Text_Index MATCH ?"_s;
}

QString anyForm(DbBackendKind backend, const TextQueryWord& w)
{
    const bool pg = backend == DbBackendKind::PostgreSQL;
    const QString word = pg ? tsLexeme(w.word) : ftsString(w.word);
    if (w.stem.isEmpty())
        return word;
    const QString stem = pg ? tsLexeme(kStemMarker + w.stem) : ftsString(kStemMarker + w.stem);
    return u'(' + word + (pg ? u" | "_s : u" OR "_s) + stem + u')';
}

} // namespace

void CreateTextIndex(Tx11AdoConnection& c)
{
    if (isPostgres(c)) {
        c.query(u"CREATE TABLE Text_Index (Doc_id INTEGER NOT NULL PRIMARY KEY, Terms tsvector NOT NULL)"_s);
        c.query(u"CREATE INDEX Text_Index_K1 ON Text_Index USING GIN (Terms)"_s);
        return;
    }
    // Terms arrive normalised and separated by blanks: the tokenizer only splits at the blanks
    // (the marker of stem terms stays part of its term); positions are never asked for.
    c.query(u"CREATE VIRTUAL TABLE Text_Index USING fts5(Terms, tokenize = \"ascii tokenchars '_'\", "
            u"detail = none, columnsize = 0)"_s);
}

bool TextIndexExists(Tx11AdoConnection& c)
{
    return c.TableExists(u"Text_Index"_s);
}

bool TextSearchNeedsSetup(Tx11AdoConnection& c)
{
    return !c.TableExists(u"Text_Queue"_s) || !c.TableExists(u"Text_Body"_s) || !TextIndexExists(c);
}

void SetUpTextSearch(Tx11AdoConnection& c)
{
    const SqlDialect& dialect = c.dialect();
    bool queueMade = false;
    for (const char16_t* name : {u"Text_Queue", u"Text_Body"}) {
        const TableDef* t = FindArchiveTable(QString::fromUtf16(name));
        Q_ASSERT(t);
        if (c.TableExists(t->name))
            continue;
        c.query(dialect.createTable(*t));
        for (const IndexDef& i : t->indexes)
            c.query(dialect.createIndex(*t, i));
        queueMade = queueMade || t->name == u"Text_Queue"_s;
    }
    if (!TextIndexExists(c))
        CreateTextIndex(c);
    if (queueMade) {
        // Only current versions are read; older ones are recorded as such.
        c.query(u"INSERT INTO Text_Queue (Doc_id, Doc_ver, State, Attempts, State_time, Pages) "
                u"SELECT Doc_Ver.Doc_id, Doc_Ver.Doc_ver, CASE WHEN Doc_Ver.Doc_ver = Doc_Store.Doc_ver "
                u"THEN CAST(? AS SMALLINT) ELSE CAST(? AS SMALLINT) END, 0, ?, 0 FROM Doc_Ver INNER JOIN "
                u"Doc_Store ON Doc_Store.Doc_id = "
                u"Doc_Ver.Doc_id"_s,
                {int(TextState::Waiting), int(TextState::Superseded), now()});
    }
}

void EnqueueTextVersion(Tx11AdoConnection& c, qint32 docId, qint32 version)
{
    c.query(
        u"UPDATE Text_Queue SET State = ?, State_time = ? WHERE Doc_id = ? AND Doc_ver < ? AND State = ?"_s,
        {int(TextState::Superseded), now(), docId, version, int(TextState::Waiting)});
    c.query(u"DELETE FROM Text_Queue WHERE Doc_id = ? AND Doc_ver = ?"_s, {docId, version});
    c.query(u"INSERT INTO Text_Queue (Doc_id, Doc_ver, State, Attempts, State_time, Pages) "
            u"VALUES (?, ?, ?, 0, ?, 0)"_s,
            {docId, version, int(TextState::Waiting), now()});
}

void RemoveDocumentText(Tx11AdoConnection& c, qint32 docId)
{
    c.query(u"DELETE FROM Text_Queue WHERE Doc_id = ?"_s, {docId});
    c.query(u"DELETE FROM Text_Body WHERE Doc_id = ?"_s, {docId});
    DropDocumentText(c, docId);
}

void StoreDocumentText(Tx11AdoConnection& c, qint32 docId, qint32 version, const QStringList& terms,
                       const QString& body)
{
    const DbResult current = c.query(u"SELECT Doc_ver FROM Text_Body WHERE Doc_id = ?"_s, {docId});
    if (!current.rows.empty() && current.rows.front().value(0).toInt() > version)
        return;
    DropDocumentText(c, docId);
    c.query(u"DELETE FROM Text_Body WHERE Doc_id = ?"_s, {docId});
    c.query(u"INSERT INTO Text_Body (Doc_id, Doc_ver, Body) VALUES (?, ?, ?)"_s,
            {docId, version, body.left(kMaxBodyLength)});
    if (terms.isEmpty())
        return;
    if (isPostgres(c))
        c.query(u"INSERT INTO Text_Index (Doc_id, Terms) VALUES (?, array_to_tsvector(CAST(? AS text[])))"_s,
                {docId, pgTextArray(terms)});
    else
        c.query(u"INSERT INTO Text_Index (rowid, Terms) VALUES (?, ?)"_s, {docId, terms.join(u' ')});
}

void DropDocumentText(Tx11AdoConnection& c, qint32 docId)
{
    if (isPostgres(c))
        c.query(u"DELETE FROM Text_Index WHERE Doc_id = ?"_s, {docId});
    else
        c.query(u"DELETE FROM Text_Index WHERE rowid = ?"_s, {docId});
}

TextQuerySql TextQueryFor(DbBackendKind backend, const QList<TextQueryWord>& words)
{
    TextQuerySql q;
    if (words.isEmpty())
        return q;
    const bool pg = backend == DbBackendKind::PostgreSQL;
    QStringList all;
    QStringList exact;
    for (const TextQueryWord& w : words) {
        all.append(anyForm(backend, w));
        q.rank.params.append(pg ? tsLexeme(w.word) : ftsString(w.word));
        exact.append(u"(CASE WHEN Doc_Store.Doc_id IN ("_s + matching(backend) + u") THEN 1 ELSE 0 END)"_s);
    }
    q.condition.sql = u"Doc_Store.Doc_id IN ("_s + matching(backend) + u')';
    q.condition.params.append(all.join(pg ? u" & "_s : u" AND "_s));
    q.rank.sql = u'(' + exact.join(u" + "_s) + u')';
    return q;
}

BoundSql TextRankCondition(DbBackendKind backend, const QList<TextQueryWord>& words, int asWritten)
{
    Q_ASSERT(words.size() <= kMaxRankedWords);
    const bool pg = backend == DbBackendKind::PostgreSQL;
    const auto term = [&](const QString& t) {
        return pg ? tsLexeme(t) : ftsString(t);
    };
    // One alternative per choice of `asWritten` words held as written, the others held in any form:
    // every stem term is indexed beside its word, so "in any form" is the stem term. Only plain
    // terms joined by AND and OR: the index answers such a query by itself (PostgreSQL's GIN without
    // looking at a single tsvector), and the planner's estimate of its matches stays near the truth,
    // which a "stem NOT word" term spoils (a word and its stem nearly always come together).
    QStringList alternatives;
    const int n = int(words.size());
    for (unsigned choice = 0; choice < (1u << n); ++choice) {
        if (std::popcount(choice) != asWritten)
            continue;
        QStringList parts;
        bool possible = true;
        for (int i = 0; i < n && possible; ++i) {
            const TextQueryWord& w = words[i];
            if (choice & (1u << i))
                parts.append(term(w.word));
            else if (w.stem.isEmpty())
                possible = false; // only as written: such documents hold more words so, and rank above
            else
                parts.append(term(kStemMarker + w.stem));
        }
        if (possible)
            alternatives.append(u'(' + parts.join(pg ? u" & "_s : u" AND "_s) + u')');
    }
    if (alternatives.isEmpty())
        return {};
    return {pg ? u"Text_Index.Terms @@ CAST(? AS tsquery)"_s : u"Text_Index MATCH ?"_s,
            {alternatives.join(pg ? u" | "_s : u" OR "_s)}};
}

QString TextIndexJoin(DbBackendKind backend)
{
    // SQLite: CROSS JOIN keeps the FTS table as the outer loop, which hands its rowids in the order
    // asked for, so nothing is sorted and the LIMIT ends the scan.
    return backend == DbBackendKind::PostgreSQL
               ? u"Text_Index INNER JOIN Doc_Store ON Doc_Store.Doc_id = Text_Index.Doc_id"_s
               : u"Text_Index CROSS JOIN Doc_Store ON Doc_Store.Doc_id = Text_Index.rowid"_s;
}

QString TextIndexDocId(DbBackendKind backend)
{
    return backend == DbBackendKind::PostgreSQL ? u"Doc_Store.Doc_id"_s : u"Text_Index.rowid"_s;
}

namespace {

// The first column of every row, as document ids.
QList<qint32> idsOf(const DbResult& found)
{
    QList<qint32> list;
    list.reserve(qsizetype(found.rows.size()));
    for (const QVariantList& row : found.rows)
        list.append(row.value(0).toInt());
    return list;
}

} // namespace

std::optional<QList<qint32>> TextRankFewIds(Tx11AdoConnection& c, const BoundSql& rankCondition)
{
    // Up to this many expected matches, reading their ids from the bitmap (exact: no query term
    // carries a weight, so no tsvector is read) costs less than the LIMIT's walk does at its best.
    constexpr qint64 kFewMatches = 5000;
    if (!isPostgres(c))
        return std::nullopt;
    const QString ids = u"SELECT Text_Index.Doc_id FROM Text_Index WHERE "_s + rankCondition.sql;
    const DbResult plan = c.query(u"EXPLAIN "_s + ids, rankCondition.params);
    if (plan.rows.empty())
        return std::nullopt;
    static const QRegularExpression rowsOf(u" rows=(\\d+)"_s);
    const QRegularExpressionMatch m = rowsOf.match(plan.rows.front().value(0).toString());
    if (!m.hasMatch() || m.captured(1).toLongLong() > kFewMatches)
        return std::nullopt;
    const DbResult found = c.query(ids, rankCondition.params);
    QList<qint32> list = idsOf(found);
    std::sort(list.begin(), list.end(), std::greater<>());
    return list;
}

QList<qint32> TextRankIdsBelow(Tx11AdoConnection& c, const BoundSql& rankCondition, qint32 below, int limit)
{
    QVariantList params = rankCondition.params;
    params.append(below);
    params.append(limit);
    const DbResult found =
        c.query(u"SELECT Text_Index.Doc_id FROM Text_Index WHERE "_s + rankCondition.sql +
                    u" AND Text_Index.Doc_id < ? ORDER BY Text_Index.Doc_id DESC LIMIT ?"_s,
                params);
    return idsOf(found);
}

BoundSql DocIdsAmong(const QList<qint32>& docIds)
{
    QStringList list;
    list.reserve(docIds.size());
    for (const qint32 id : docIds)
        list.append(QString::number(id));
    return {u"Doc_Store.Doc_id = ANY(CAST(? AS integer[]))"_s, {u'{' + list.join(u',') + u'}'}};
}

QHash<qint32, QString> DocumentTextBodies(Tx11AdoConnection& c, const QList<qint32>& docIds)
{
    QHash<qint32, QString> bodies;
    if (docIds.isEmpty())
        return bodies;
    QVariantList params;
    params.reserve(docIds.size());
    for (const qint32 id : docIds)
        params.append(id);
    const QStringList marks(docIds.size(), u"?"_s);
    const DbResult r = c.query(
        u"SELECT Doc_id, Body FROM Text_Body WHERE Doc_id IN ("_s + marks.join(u", "_s) + u')', params);
    bodies.reserve(qsizetype(r.rows.size()));
    for (const QVariantList& row : r.rows)
        bodies.insert(row.value(0).toInt(), row.value(1).toString());
    return bodies;
}
