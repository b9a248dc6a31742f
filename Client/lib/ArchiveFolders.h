#pragma once

#include <QString>

#include <map>

class ClientSession;

// A folder of the archive as the folder list gives it.
struct FolderInfo
{
    qint32 id = 0;
    qint32 parent = 0;
    QString caption;
    bool locked = false;
};

// Every folder of the archive by id. Throws RemoteError when the list cannot be read.
std::map<qint32, FolderInfo> allFolders(ClientSession& session);

// Why nothing may be changed in a locked folder.
QString folderLocked(qint32 id);
