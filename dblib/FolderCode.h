#pragma once

#include <QString>

class Tx11AdoConnection;

// Folder_Code orders a folder among its siblings: the root's is "0 . 1", a first child gets its
// parent's code followed by " . 1", and later children the parent's code, ".", a space and one
// more than the highest sibling number ("0 . 1 . 1", "0 . 1. 2", … "0 . 1. 10"). The sibling number
// is read from the last two characters of each sibling's code and compared as text, so stored
// archives keep exactly the codes they always had.

// The code a new child of parentId gets. Throws DbError.
QString NextFolderCode(Tx11AdoConnection& connection, qint32 parentId);
// Gives every folder below parentId a fresh code, depth first, siblings in id order. A cycle in
// the stored tree is not followed twice. Throws DbError.
void RenumberFolderCodes(Tx11AdoConnection& connection, qint32 parentId);
