/*
 * Reads the Folders provider through a dataset on the session's connection into a map keyed by
 * folder id, and builds the message shown when a folder is locked.
 */
#include "ArchiveFolders.h"

#include "ClientDataSet.h"
#include "ClientSession.h"

using namespace Qt::Literals::StringLiterals;

std::map<qint32, FolderInfo> allFolders(ClientSession& session)
{
    ClientDataSet rows(session.connection(), u"Folders"_s);
    // A refusal to open becomes a RemoteError carrying the dataset's error text.
    if (!rows.open())
        throw RemoteError(rows.errorText());
    std::map<qint32, FolderInfo> folders;
    for (int r = 0; r < rows.recordCount(); ++r) {
        FolderInfo f;
        f.id = rows.value(r, u"Folder_id"_s).toInt();
        f.parent = rows.value(r, u"Parent_id"_s).toInt();
        f.caption = rows.value(r, u"Caption"_s).toString();
        // Any nonzero Locked value counts as locked.
        f.locked = rows.value(r, u"Locked"_s).toInt() != 0;
        // emplace keeps the first row when two rows share an id.
        folders.emplace(f.id, f);
    }
    return folders;
}

QString folderLocked(qint32 id)
{
    return u"Folder %1 is locked; unlock it first."_s.arg(id);
}
