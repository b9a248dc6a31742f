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
    const TextQuerySql text = TextQueryFor(connection.backendKind(), words);
    const BoundSql viewable = TFolderDocSecurity::ViewableFoldersQuery(query.userId);

    // SELECT DISTINCT <columns>, <rank> AS Text_Rank FROM … WHERE <text> AND <viewable> [AND (<where>)]
    QString sql = def.commandText;
    const qsizetype from = sql.indexOf(u" FROM "_s);
    sql.insert(from, u", "_s + text.rank.sql + u" AS Text_Rank"_s);
    QString condition =
        u"WHERE "_s + text.condition.sql + u" AND Doc_Store.Folder_id IN ("_s + viewable.sql + u')';
    if (!where.condition.isEmpty())
        condition += u" AND ("_s + where.condition + u')';
    sql.replace(u":P1"_s, condition);
    sql += u" ORDER BY Text_Rank DESC, Doc_Store.Doc_id DESC LIMIT ?"_s;

    QVariantList params = text.rank.params;
    params += text.condition.params;
    params += viewable.params;
    params += where.params;
    params.append(qBound(1, query.maxRows, kMaxContentRows));
    DbResult rows = connection.query(sql, params);

    const int docColumn = rows.columnIndex(u"Doc_id"_s);
    rows.columns.push_back({u"Snippet"_s, DbColumnKind::Text});
    for (QVariantList& row : rows.rows)
        row.append(CutSnippet(DocumentTextBody(connection, row.value(docColumn).toInt()), words));
    return rows;
}
