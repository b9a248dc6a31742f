#pragma once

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
