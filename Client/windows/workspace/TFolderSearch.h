#pragma once

#include <QString>

class ClientSession;
class QWidget;

// The search's folder picker: the folder tree of SelectFolder titled "Search folder". True with the
// chosen folder's id and caption; false when cancelled or when the folders could not be read.
bool SelectSearchFolder(ClientSession& session, QWidget* parent, qint32& folderId, QString& caption);
