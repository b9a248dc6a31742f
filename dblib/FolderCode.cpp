/*
 * Builds and rebuilds the Folder_Code strings that order folders among their siblings, reading and
 * writing the Folders table through the connection's query. NextFolderCode takes the largest
 * sibling tail, puts it after the parent's code and raises its last digit by one. renumber first
 * resets a parent's children to '0', then asks NextFolderCode for each child in id order, so each
 * new code sees only the codes already given.
 */
#include "FolderCode.h"

#include "Tx11AdoConnection.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace {

// The sibling number part of a code: its last two characters, provided they lie after the last
// "." with at least one more character in between; otherwise nothing.
QString siblingTail(const QString& code)
{
    // Trace: in "0 . 1 . 1" the last '.' is at index 6, so at most 2 of the 5 characters before it
    // may be taken from the end, giving " 1". A code of "0" or "" leaves no room and gives an
    // empty tail.
    const qsizetype dot = code.lastIndexOf(u'.');
    const qsizetype charsBeforeDot = dot < 0 ? code.size() : dot;
    const qsizetype available = std::max<qsizetype>(0, charsBeforeDot - 1);
    const QString reversedHead = [&] {
        QString r = code;
        std::reverse(r.begin(), r.end());
        return r.left(std::min<qsizetype>(available, 2));
    }();
    QString tail = reversedHead;
    std::reverse(tail.begin(), tail.end());
    return tail;
}

void renumber(Tx11AdoConnection& connection, qint32 parentId, QSet<qint32>& visited)
{
    // Resetting first makes the old codes count for nothing, because "0" has an empty tail. The
    // first child numbered then gets " . 1", and each later child sees only the codes already
    // renumbered.
    connection.query(u"UPDATE Folders SET Folder_Code = '0' WHERE Parent_id = ?"_s, {parentId});
    const DbResult children = connection.query(
        u"SELECT Folder_id FROM Folders WHERE Parent_id = ? ORDER BY Folder_id"_s, {parentId});
    for (const auto& row : children.rows) {
        const qint32 id = row.value(0).toInt();
        if (visited.contains(id))
            continue;
        visited.insert(id);
        connection.query(u"UPDATE Folders SET Folder_Code = ? WHERE Folder_id = ?"_s,
                         {NextFolderCode(connection, parentId), id});
        renumber(connection, id, visited);
    }
}

} // namespace

QString NextFolderCode(Tx11AdoConnection& connection, qint32 parentId)
{
    const DbResult siblings = connection.query(
        u"SELECT Folder_Code FROM Folders WHERE Parent_id = ? AND Folder_Code IS NOT NULL"_s, {parentId});
    const DbResult parent =
        connection.query(u"SELECT Folder_Code FROM Folders WHERE Folder_id = ?"_s, {parentId});
    const QVariant parentCodeValue = parent.rows.empty() ? QVariant() : parent.rows.front().value(0);

    QString maxValue;
    bool any = false;
    for (const auto& row : siblings.rows) {
        const QString tail = siblingTail(row.value(0).toString());
        // Tails compare as text, so " 9" sorts below "10".
        if (!any || tail > maxValue)
            maxValue = tail;
        any = true;
    }

    QString s = u"0"_s;
    if (any && !maxValue.trimmed().isEmpty()) {
        // A parent without a row (or a null code) gives no text to build on.
        if (!parentCodeValue.isValid())
            s = u"0"_s;
        else
            s = parentCodeValue.toString() + u'.' + maxValue;
    }
    QString t = s;
    s = s.mid(s.lastIndexOf(u'.') + 1).trimmed();
    if (s.isEmpty())
        s = u"0"_s;
    // Trace with one sibling "0 . 1 . 1" under parent "0 . 1": s is "0 . 1. 1" and its last part
    // is "1". Chopping that leaves t as "0 . 1. ", the digit becomes 2, and the code is "0 . 1.
    // 2".
    t.chop(s.size());
    if (!s.isEmpty() && s.back().isDigit()) {
        // A last digit of 9 becomes "10": the "9" turns into "1" and a "0" is appended.
        if (s.back() == u'9') {
            s.back() = u'1';
            s += u'0';
        } else {
            s.back() = QChar(s.back().unicode() + 1);
        }
    }
    const QString code = t.trimmed() + u' ' + s;
    // With no numbered sibling, s stays "0", t is chopped to empty and the code is " 1". That case
    // is turned into the parent's code followed by " . 1".
    if (code == u" 1"_s) {
        // The lookup of a missing parent's code reads as 0.
        const QString parentCode = parentCodeValue.isValid() ? parentCodeValue.toString() : u"0"_s;
        return parentCode + u" . 1"_s;
    }
    return code;
}

void RenumberFolderCodes(Tx11AdoConnection& connection, qint32 parentId)
{
    QSet<qint32> visited;
    visited.insert(parentId);
    renumber(connection, parentId, visited);
}
