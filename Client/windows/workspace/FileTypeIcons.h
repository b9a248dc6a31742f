#pragma once

#include <QIcon>
#include <QList>

// The pictures of the archive's 21 file types, indexed by Type_id (0 unknown, 1 mdb … 20 eps): a
// page with a folded corner, a band in the colour of the family (office, image, program, text…) and
// the extension written on it. Drawn once per size (24 for the small set, 48 for the large one).
const QList<QIcon>& FileTypeIcons(int size);
// The picture of a type, the unknown type's for an id outside the set.
QIcon FileTypeIcon(int typeId, int size);
