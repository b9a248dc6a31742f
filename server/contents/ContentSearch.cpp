#include "ContentSearch.h"

#include "ContentTerms.h"
#include "SqlFilter.h"
#include "TFolderDocSecurity.h"
#include "TextIndexStore.h"
#include "Tx11AdoConnection.h"
#include "Tx11ProviderList.h"

#include "BiLang.h"

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

const ProviderDef& docSearch()
{
    for (const ProviderDef& def : ProviderCatalogue()) {
        if (def.name == u"Doc_Search"_s)
            return def;
    }
    Q_ASSERT_X(false, "docSearch", "provider Doc_Search is missing");
    return ProviderCatalogue().front();
}

} // namespace

DbResult SearchContents(Tx11AdoConnection& connection, const ContentQuery& query)
{
    const QList<TextQueryWord> words = QueryWords(query.text);
    if (words.isEmpty())
        throw NotFoundError(BiStr(u"من فضلك أدخل كلمة للبحث عنها في المحتوى."_s,
                                  u"Please enter a word to search the contents for."_s));
    const ProviderDef& def = docSearch();
    const RenderedFilter where =
        query.where.trimmed().isEmpty()
            ? RenderedFilter{}
            : ParseFilter(FilterKind::WhereClause, query.where, def.slots.front().scope);
    const BoundSql viewable = TFolderDocSecurity::ViewableFoldersQuery(query.userId);
    const int maxRows = qBound(1, query.maxRows, kMaxContentRows);
    const QString fromDocStore = u" FROM Doc_Store "_s;
    const qsizetype from = def.commandText.indexOf(fromDocStore);
    Q_ASSERT(from > 0);

    // SELECT DISTINCT <columns>, <rank> AS Text_Rank FROM … WHERE <text> AND <viewable> [AND (<where>)]
    // ORDER BY <order> LIMIT ?
    const auto select = [&](const QString& fromList, const BoundSql& rank, const BoundSql& text,
                            const QVariantList& excluded, const QString& order, int limit) {
        QString sql = def.commandText;
        sql.replace(from, fromDocStore.size(),
                    u", "_s + rank.sql + u" AS Text_Rank FROM "_s + fromList + u' ');
        QString condition = u"WHERE "_s + text.sql + u" AND Doc_Store.Folder_id IN ("_s + viewable.sql + u')';
        if (!where.condition.isEmpty())
            condition += u" AND ("_s + where.condition + u')';
        if (!excluded.isEmpty()) {
            QStringList marks(excluded.size(), u"?"_s);
            condition += u" AND Doc_Store.Doc_id NOT IN ("_s + marks.join(u", "_s) + u')';
        }
        sql.replace(u":P1"_s, condition);
        sql += u" ORDER BY "_s + order + u" LIMIT ?"_s;
        QVariantList params = rank.params;
        params += text.params;
        params += viewable.params;
        params += where.params;
        params += excluded;
        params.append(limit);
        return connection.query(sql, params);
    };

    DbResult rows;
    const DbBackendKind backend = connection.backendKind();
    if (words.size() <= kMaxRankedWords) {
        // Best rank first, each rank newest first, until enough rows: a frequent word's thousands of
        // matches are never all ranked, nor all read. A rank's statement asks for that rank or
        // better; every better document it may see was given by an earlier statement (which stopped
        // short of its limit), so leaving those out leaves exactly this rank.
        QVariantList given;
        for (int rank = int(words.size()); rank >= 0; --rank) {
            const BoundSql text = TextRankCondition(backend, words, rank);
            if (text.sql.isEmpty())
                continue;
            const BoundSql rankSql{QString::number(rank), {}};
            const auto take = [&](DbResult ranked) {
                if (rows.columns.empty())
                    rows.columns = std::move(ranked.columns);
                const int docColumn = rows.columnIndex(u"Doc_id"_s);
                for (QVariantList& row : ranked.rows) {
                    given.append(row.value(docColumn));
                    rows.rows.push_back(std::move(row));
                }
            };
            const int before = int(rows.rows.size());
            if (const std::optional<QList<qint32>> ids = TextRankFewIds(connection, text)) {
                // Newest first, in growing slices, until enough rows: each statement joins and
                // sorts only the documents it may give, not all of the rank's thousands. Every
                // document of a slice is newer than the next slice's, so the rows are those one
                // statement over all the ids would give.
                qsizetype slice = qMax<qsizetype>(maxRows, 100);
                for (qsizetype at = 0; at < ids->size() && int(rows.rows.size()) < maxRows;
                     at += slice, slice *= 2)
                    take(select(u"Doc_Store"_s, rankSql, DocIdsAmong(ids->mid(at, slice)), given,
                                u"Doc_Store.Doc_id DESC"_s, maxRows - int(rows.rows.size())));
                if (rows.columns.empty())
                    take(select(u"Doc_Store"_s, rankSql, DocIdsAmong({}), given, u"Doc_Store.Doc_id DESC"_s,
                                1));
            } else if (backend == DbBackendKind::PostgreSQL) {
                // Many matches: the rank's newest ids first, then their documents, again until
                // enough rows; each batch of ids is older than the one before.
                qint32 below = std::numeric_limits<qint32>::max();
                int batch = qMax(maxRows - before, 100);
                for (;;) {
                    const QList<qint32> ids = TextRankIdsBelow(connection, text, below, batch);
                    if (!ids.isEmpty() || rows.columns.empty())
                        take(select(u"Doc_Store"_s, rankSql, DocIdsAmong(ids), given,
                                    u"Doc_Store.Doc_id DESC"_s, maxRows - int(rows.rows.size())));
                    if (ids.size() < batch || int(rows.rows.size()) >= maxRows)
                        break;
                    below = ids.last();
                    batch *= 2;
                }
            } else {
                take(select(TextIndexJoin(backend), rankSql, text, given,
                            TextIndexDocId(backend) + u" DESC"_s, maxRows - before));
            }
            if (int(rows.rows.size()) >= maxRows)
                break;
        }
    } else {
        const TextQuerySql text = TextQueryFor(backend, words);
        rows = select(u"Doc_Store"_s, text.rank, text.condition, {},
                      u"Text_Rank DESC, Doc_Store.Doc_id DESC"_s, maxRows);
    }

    const int docColumn = rows.columnIndex(u"Doc_id"_s);
    rows.columns.push_back({u"Snippet"_s, DbColumnKind::Text});
    SnippetCutter snippets(words);
    // The bodies of a batch of rows in one statement: one round trip per batch rather than per row,
    // and at most one batch of long bodies held at a time.
    constexpr qsizetype kBodiesAtOnce = 200;
    for (qsizetype first = 0; first < qsizetype(rows.rows.size()); first += kBodiesAtOnce) {
        const qsizetype end = qMin(first + kBodiesAtOnce, qsizetype(rows.rows.size()));
        QList<qint32> ids;
        ids.reserve(end - first);
        for (qsizetype i = first; i < end; ++i)
            ids.append(rows.rows[size_t(i)].value(docColumn).toInt());
        const QHash<qint32, QString> bodies = DocumentTextBodies(connection, ids);
        for (qsizetype i = first; i < end; ++i)
            rows.rows[size_t(i)].append(snippets.cut(bodies.value(ids[i - first])));
    }
    return rows;
}
