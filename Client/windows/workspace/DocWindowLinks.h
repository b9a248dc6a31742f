#pragma once

#include <QString>

#include <functional>

// The workspace and the dialogs that the search and properties windows open without linking them:
// each is set once by the program when it builds its windows; an action whose link is unset stays
// disabled and says so.
struct DocWindowLinks
{
    // Make a folder current in the workspace, select a document in it and bring it to the front.
    std::function<void(qint32 folderId, qint32 docId)> goToDocument;
    std::function<void(qint32 folderId, qint32 docId, const QString& docName)> previewDoc;
    std::function<void(qint32 docId)> showDocHistory;
};
DocWindowLinks& docWindowLinks();
