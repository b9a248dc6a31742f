/*
 * Builds the rows of the folder documents report in three steps that Fetch runs in order. First
 * come criteria for the "FolderDetails" provider, then a depth-first reordering of the fetched
 * rows by folder tree, then three text columns computed per row. Subfolder ids come from the admin
 * client as a text list that is pasted into the criteria.
 */
#include "FolderDetails.h"

#include "BiLang.h"
#include "ClientDataSet.h"
#include "ClientSession.h"
#include "FileSize.h"

#include <QHash>
#include <QSet>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace FolderDetails {

QString Criteria(const TzSecUserInfo& user, qint32 folderId, const QString& children)
{
    // Rows of the user and of the user's Parent_ID both match. User 5 with parent 2, folder 9 and
    // children "10,11" give (SecFolderDoc.User_Id in (5,2) ) And (Folders.Folder_id in (9,10,11)),
    // followed by the ordering.
    QString criteria = u"(SecFolderDoc.User_Id in ("_s + QString::number(user.User_id) + u',' +
                       QString::number(user.Parent_ID) + u") ) "_s;
    if (children.trimmed().isEmpty())
        criteria += u"And (Folders.Folder_id ="_s + QString::number(folderId) + u')';
    else
        criteria += u"And (Folders.Folder_id in ("_s + QString::number(folderId) + u',' + children + u"))"_s;
    criteria += u" order by [Folders].[Parent_id] ,[Folders].[Folder_Code] "_s;
    return criteria;
}

ReportData TreeOrder(const ReportData& fetched)
{
    const int folderCol = fetched.columnIndex(u"Folder_id"_s);
    const int parentCol = fetched.columnIndex(u"Parent_id"_s);
    // Without both id columns the rows stay in fetched order.
    if (folderCol < 0 || parentCol < 0)
        return fetched;
    // Folders in the order of their first row, each with its rows and its children.
    QHash<qint32, QList<int>> rowsOf;
    QHash<qint32, QList<qint32>> childrenOf;
    QList<qint32> order;
    QHash<qint32, qint32> parentOf;
    // One pass records each folder at its first row: its parent, its place in the parent's child
    // list and every row index it owns.
    for (int r = 0; r < fetched.rowCount(); ++r) {
        const qint32 folder = fetched.value(r, folderCol).toInt();
        if (!rowsOf.contains(folder)) {
            order.append(folder);
            const qint32 parent = fetched.value(r, parentCol).toInt();
            parentOf.insert(folder, parent);
            childrenOf[parent].append(folder);
        }
        rowsOf[folder].append(r);
    }
    ReportData out(fetched.columns(), {});
    out.reserve(fetched.rowCount());
    QSet<qint32> done;
    // The done set stops a folder from being written twice when it is reached as a child and again
    // as a root, and it ends walks around a loop of parents.
    std::function<void(qint32)> walk = [&](qint32 folder) {
        if (done.contains(folder))
            return;
        done.insert(folder);
        for (int r : rowsOf.value(folder))
            out.appendRow(fetched.rows()[size_t(r)]);
        for (qint32 child : childrenOf.value(folder))
            if (child != folder)
                walk(child);
    };
    // Folders 9 (parent 1), 10 and 11 (parent 9) and 12 (parent 10), fetched in that order, yield
    // 9, 10, 12, 11, since only 9 has a parent outside the rows.
    for (qint32 folder : order)
        if (!rowsOf.contains(parentOf.value(folder)) || parentOf.value(folder) == folder)
            walk(folder);
    for (qint32 folder : order) // a loop of parents no walk reached
        walk(folder);
    return out;
}

void AddComputedColumns(ReportData& rows)
{
    const int size = rows.columnIndex(u"Doc_size"_s);
    const int locked = rows.columnIndex(u"Locked"_s);
    const int status = rows.columnIndex(u"Status_id"_s);
    const int user = rows.columnIndex(u"User_name"_s);
    const int lockUser = rows.columnIndex(u"lockUserName"_s);
    const int docSize = rows.addColumn(u"DocSize"_s);
    const int docStatus = rows.addColumn(u"DocStatus"_s);
    const int currentUser = rows.addColumn(u"CurrentUser"_s);
    const QString lockedText = BiStr(u"مغلق"_s, u"Locked"_s);
    const QString archived = BiStr(u"في الأرشيف"_s, u"Archived"_s);
    const QString checkedOut = BiStr(u"خارج الأرشيف"_s, u"Checked-out"_s);
    // A missing column reads as a null value, so rows without a Locked column leave all three
    // added columns empty.
    auto cell = [&](int row, int column) {
        return column < 0 ? QVariant() : rows.value(row, column);
    };
    for (int r = 0; r < rows.rowCount(); ++r) {
        // A folder without documents has one row with empty document fields: it shows nothing.
        const QVariant lockedValue = cell(r, locked);
        if (lockedValue.isNull())
            continue;
        rows.setValue(r, docSize, FileSizeToString(cell(r, size).toDouble()));
        QString text;
        // Locked 1 gives locked; Locked 0 with a non-null Status_id of 0 gives archived; Locked 0
        // with Status_id 1 gives checked out; any other combination stays empty.
        if (lockedValue.toInt() == 1)
            text = lockedText;
        else if (lockedValue.toInt() == 0 && cell(r, status).toInt() == 0 && !cell(r, status).isNull())
            text = archived;
        else if (lockedValue.toInt() == 0 && cell(r, status).toInt() == 1)
            text = checkedOut;
        rows.setValue(r, docStatus, text);
        rows.setValue(r, currentUser, lockedValue.toInt() == 1 ? cell(r, lockUser) : cell(r, user));
    }
}

bool Fetch(ClientSession& session, qint32 folderId, bool subFolders, ReportData* rows, QString* error)
{
    const QString children = subFolders ? session.admin().FolderChildren(folderId) : QString();
    ClientDataSet dataSet(session.connection(), u"FolderDetails"_s);
    dataSet.setParams(Criteria(session.currentUser(), folderId, children));
    // On refusal, rows is left untouched.
    if (!dataSet.open()) {
        *error = dataSet.errorText();
        return false;
    }
    ReportData fetched = ReportData::fromDataSet(dataSet);
    *rows = TreeOrder(fetched);
    AddComputedColumns(*rows);
    return true;
}

} // namespace FolderDetails
