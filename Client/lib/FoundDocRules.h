#pragma once

#include <QtGlobal>

// What opening a document found by the search, or related to another, leads to.
enum class FoundDocCheck
{
    Go,
    Locked,       // the document is locked: say so
    NoPermission, // the user may not check the document in or out: say so
    Nothing,      // the document is checked out: nothing is shown
};

// History and properties open for any document that is not locked.
FoundDocCheck CheckOpenFound(int locked);
// A preview needs the document right CanCheck and a document in the archive (status 0) that is
// not locked.
FoundDocCheck CheckPreviewFound(bool canCheck, int statusId, int locked);

class ClientSession;
struct TzSecUserInfo;
// The session user's rights on a document as the server resolves them: the user's own row for the
// document, else for its folder, else the group's row for the folder, and the user's main masks
// when the rights found are empty.
TzSecUserInfo SessionRightsOn(ClientSession& session, qint32 folderId, qint32 docId);
