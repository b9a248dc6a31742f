#pragma once

#include "DbTypes.h"

#include <QString>

class Tx11AdoConnection;

// The search inside documents for one session's user: the documents whose indexed text holds every
// word of the query, optionally narrowed by the search window's WHERE text (the grammar of provider
// "Doc_Search", values bound), only from folders the user may view, best first. The rows carry the
// columns of "Doc_Search", then Text_Rank (how many query words the text holds as they stand) and
// Snippet (a short piece of the text around the first match). Equal ranks keep the newest document
// first, so both database engines answer in the same order.
struct ContentQuery
{
    qint32 userId = 0;
    QString text;
    QString where;     // empty, or " Where …" as the search window sends it to "Doc_Search"
    int maxRows = 200; // at most kMaxContentRows
};
inline constexpr int kMaxContentRows = 1000;

// Throws SqlFilterError for a WHERE text outside the grammar, CallFailure for a query without
// words, and DbError.
DbResult SearchContents(Tx11AdoConnection& connection, const ContentQuery& query);
