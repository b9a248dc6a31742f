#pragma once

#include <QString>

#include <functional>

// What the properties window reaches in the workspace window without linking it: set by the
// workspace when it opens; while unset, "Go To" stays disabled and says so.
struct DocWindowLinks
{
    // Make a folder current in the workspace, select a document in it and bring it to the front.
    std::function<void(qint32 folderId, qint32 docId)> goToDocument;
    // The window that set the links: it clears them when it goes, unless another took them over.
    const void* owner = nullptr;
};
DocWindowLinks& docWindowLinks();
