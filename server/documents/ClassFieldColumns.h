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

// Adds one column per field to the rows of a document list (which have a Doc_id column): each
// document's value of the field (UTF-8 bytes, as the wire carries text), or null when it has none. The values
// are read once for the documents the list's condition selects (`where`, a condition over DocListSource()),
// not by a pivot over every value row of the archive. A document holding several values of one field (its own
// and one passed down from a folder) shows the least, as the database orders them. Throws DbError.
void PlaceClassFieldColumns(Tx11AdoConnection& connection, const std::vector<ClassFieldColumn>& columns,
                            const BoundSql& where, DbResult& rows);
