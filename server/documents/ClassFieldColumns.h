#pragma once

#include "DbTypes.h"

#include <vector>

class Tx11AdoConnection;

// A class field shown as a column of the document list, named after the field.
struct ClassFieldColumn
{
    qint32 field = 0;
    QString name;
};

// Reads a document list (its statement `list`, whose rows have a Doc_id column) with one more
// column per field: each document's value of the field (UTF-8 bytes, as the wire carries text), or
// null when it has none. The values are read once for the documents the list's condition selects
// (`where`, a condition over DocListSource()), not by a pivot over every value row of the archive;
// on SQLite beside the list's statement, on a second connection when the pool has one free. A
// document holding several values of one field (its own and one passed down from a folder) shows
// the least, as the database orders them. Throws DbError.
DbResult ReadDocListWithClassFields(Tx11AdoConnection& connection, const BoundSql& list,
                                    const std::vector<ClassFieldColumn>& columns, const BoundSql& where);
