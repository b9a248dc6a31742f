#include "ContentSearch.h"

#include "ContentTerms.h"
#include "SqlFilter.h"
#include "TFolderDocSecurity.h"
#include "TextIndexStore.h"
#include "Tx11AdoConnection.h"
#include "Tx11ProviderList.h"

#include "BiLang.h"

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
    const qsizetype from = def.commandText.indexOf(u" FROM "_s);

    // SELECT DISTINCT <columns>, <rank> AS Text_Rank FROM … WHERE <text> AND <viewable> [AND (<where>)]
    // ORDER BY Text_Rank DESC, Doc_Store.Doc_id DESC LIMIT ?
    const auto select = [&](const BoundSql& rank, const BoundSql& text, int limit) {
        QString sql = def.commandText;
        sql.insert(from, u", "_s + rank.sql + u" AS Text_Rank"_s);
        QString condition = u"WHERE "_s + text.sql + u" AND Doc_Store.Folder_id IN ("_s + viewable.sql + u')';
        if (!where.condition.isEmpty())
            condition += u" AND ("_s + where.condition + u')';
        sql.replace(u":P1"_s, condition);
        sql += u" ORDER BY Text_Rank DESC, Doc_Store.Doc_id DESC LIMIT ?"_s;
        QVariantList params = rank.params;
        params += text.params;
        params += viewable.params;
        params += where.params;
        params.append(limit);
        return connection.query(sql, params);
    };

    DbResult rows;
    if (words.size() <= kMaxRankedWords) {
        // Best rank first, each rank newest first, until enough rows: a frequent word's thousands of
        // matches are never all ranked.
        for (int rank = int(words.size()); rank >= 0; --rank) {
            const BoundSql text = TextRankCondition(connection.backendKind(), words, rank);
            if (text.sql.isEmpty())
                continue;
            const int limit = maxRows - int(rows.rows.size());
            DbResult ranked = select({QString::number(rank), {}}, text, limit);
            if (rows.columns.empty())
                rows.columns = std::move(ranked.columns);
            for (QVariantList& row : ranked.rows)
                rows.rows.push_back(std::move(row));
            if (int(rows.rows.size()) >= maxRows)
                break;
        }
    } else {
        const TextQuerySql text = TextQueryFor(connection.backendKind(), words);
        rows = select(text.rank, text.condition, maxRows);
    }

    const int docColumn = rows.columnIndex(u"Doc_id"_s);
    rows.columns.push_back({u"Snippet"_s, DbColumnKind::Text});
    for (QVariantList& row : rows.rows)
        row.append(CutSnippet(DocumentTextBody(connection, row.value(docColumn).toInt()), words));
    return rows;
}
