/*
 * Decides whether a document found by a search may be opened or previewed, and gathers the current
 * user's rights on a folder or document.
 */
#include "FoundDocRules.h"

#include "ClientSession.h"
#include "SecUserInfo.h"
#include "TdocSecurityClient.h"

FoundDocCheck CheckOpenFound(int locked)
{
    return locked == 1 ? FoundDocCheck::Locked : FoundDocCheck::Go;
}

FoundDocCheck CheckPreviewFound(bool canCheck, int statusId, int locked)
{
    // Missing permission is checked first, then a status above 0 gives Nothing, and only then does
    // a lock value of 1 refuse.
    if (!canCheck)
        return FoundDocCheck::NoPermission;
    if (statusId > 0)
        return FoundDocCheck::Nothing;
    return locked == 1 ? FoundDocCheck::Locked : FoundDocCheck::Go;
}

TzSecUserInfo SessionRightsOn(ClientSession& session, qint32 folderId, qint32 docId)
{
    const TzSecUserInfo& user = session.currentUser();
    TdocSecurityClient& security = session.security();
    // Falls back in turn: the document's own row, then the folder's row (document 0), then the
    // folder's row for the parent user when Parent_ID is above 0.
    QString row = security.GetFolderDOCPermisions(user.User_id, folderId, docId);
    if (row.isEmpty() && docId != 0)
        row = security.GetFolderDOCPermisions(user.User_id, folderId, 0);
    if (row.isEmpty() && user.Parent_ID > 0)
        row = security.GetFolderDOCPermisions(user.Parent_ID, folderId, 0);
    TzSecUserInfo rights = row.isEmpty() ? TzSecUserInfo{} : StringToRec(row);
    TzSecMasks masks = GetUserPremMainValues(rights);
    // A row with no folder or document bits gets the user's main permissions, written back into
    // rights.
    if (masks.Folder_perm == 0 && masks.Doc_perm == 0) {
        qint32 features = 0;
        security.GetUserMainPerm(user.User_id, features, masks.Folder_perm, masks.Doc_perm);
        GetUserPremRecValues(masks, rights);
    }
    return rights;
}
