#pragma once

#include "DbTypes.h"
#include "SecUserInfo.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class Tx11AdoConnection;

// The permission engine: what a user may do in a folder or with one document, and the upkeep of
// the permission rows (SecFolderDoc) as folders, documents and principals come and go. It reads
// and writes only secUsers and SecFolderDoc, and keeps no cache, so a change applies to every
// session from the next call on.
//
// The row that applies to user u in folder f for document d: u's own row for (f, d) when d is not
// 0 and that row exists; else u's folder row of f (document 0); else the folder row of f of u's
// group, one level up. A group's document rows never apply to its members, and rows are never
// combined. When the applicable masks are both zero (no row, or a row of two zeros) the effective
// permissions are u's main masks, but the folder is not visible: only a row with a non-zero mask
// shows a folder. Bits above the defined flags (folder 31, document 255) count for nothing.
//
// The reads throw DbError; the module that calls them reports the failure as its own. Every
// row-keeping operation runs in one transaction (or joins the caller's) and returns false with
// ErrorMsg() when anything fails; inside a caller's transaction the caller must then roll back.
class TFolderDocSecurity final
{
public:
    explicit TFolderDocSecurity(Tx11AdoConnection& connection);
    TFolderDocSecurity(const TFolderDocSecurity&) = delete;
    TFolderDocSecurity& operator=(const TFolderDocSecurity&) = delete;

    // The message of the most recent failed row-keeping operation; never cleared.
    QString ErrorMsg() const { return m_errorMsg; }

    // The refusal every operation gives when the acting user lacks the flag it needs.
    static QString NoPermissionMessage();
    // The refusal of a change in a folder another user has locked.
    static QString FolderLockedMessage();

    // --- reads (throw DbError) ---------------------------------------------------------------

    // The masks of the applicable row (defined bits only); 0 and 0 when no row applies.
    void GetUserFolderDocMainPerm(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id, qint32& pFolder_Perm,
                                  qint32& pDoc_Perm);
    // The effective folder and document flags; id, name, parent and user-administration flags
    // stay empty.
    TzSecUserInfo GetUserFolderDocPermissions(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id);
    // The principal's main masks as stored; all 0 when it does not exist.
    void GetUserMainPerm(qint32 pUser_Id, qint32& pFeatures, qint32& pFolder_Perm, qint32& pDoc_Perm);
    // Id, name and main flags (Parent_ID 0); nothing when the principal does not exist.
    std::optional<TzSecUserInfo> GetUserInfo(qint32 pUserID);
    // The text form of exactly one row (no fall-back), named after its principal; empty without it.
    QString GetFolderDOCPermisionsStr(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id);
    // Whether the folder (or, with a document, that document) is visible to the user.
    bool UserCanViewFolder(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id);
    // Every folder the user may view, by the same rule, in one query.
    QSet<qint32> ViewableFolders(qint32 pUser_Id);
    // Where a principal's effective rights on a folder come from.
    enum class PermSource
    {
        MainMasks = 0, // no applicable row with a right: the main masks, and the folder is hidden
        OwnRow = 1,
        GroupRow = 2,
    };
    struct EffectiveFolderPerm
    {
        qint32 folder = 0;
        PermSource source = PermSource::MainMasks;
        qint32 folderPerm = 0; // defined bits only
        qint32 docPerm = 0;
        bool visible = false;
    };
    // The rights that apply to the principal in every folder (only pFolder_Id's when it is not 0),
    // by the rule above, from one read of the rows; ordered by folder id.
    std::vector<EffectiveFolderPerm> EffectiveFolderPermissions(qint32 pUser_Id, qint32 pFolder_Id = 0);
    // That query, for use as a sub-select ("Folder_id IN (...)") in a provider's statement.
    static BoundSql ViewableFoldersQuery(qint32 pUser_Id);

    // --- row keeping (false with ErrorMsg on failure) ----------------------------------------

    // Assigns a principal to a folder with a copy of its main masks, unless it has a folder row
    // there already.
    bool IntilizeUserFolderPerm(qint32 pUser_Id, qint32 pFolder_Id);
    // Gives a principal a document row, a copy of its folder row (assigning it to the folder
    // first when needed), unless it has one already.
    bool InitializeUserDocPerm(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id);
    // Copies the group's rows to a new member, each one the member does not hold yet.
    bool UpadateNewUserFolderDocPerm(qint32 pUser_Id);
    // Resets the principal's rows in the folder (only the document's row when PDoc_Id > 0) to
    // its main masks.
    bool UpdateUserFolderDocPerm(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id);
    // Resets every row of every member of the group to the group's main masks.
    bool UpdUserFoldDocPermChild(qint32 pUser_Id);
    // Gives the group's members the three masks (the group's own when all three are 0) and resets
    // their rows to the group's main masks.
    bool OverrideChildrenPremissions(qint32 pParent_Id, qint32 pFeatures, qint32 pFolder_Perm,
                                     qint32 pDoc_Perm);
    // The destination's existing rows take the masks of the source's rows for the same folder and
    // document; no row is added or removed.
    bool CopyUserPermitions(qint32 pSourceUser_ID, qint32 pDestUser_ID);
    // The moving user's own row for the document follows it to the new folder.
    bool ChangeDocParentIDPerm(qint32 pUser_Id, qint32 poldParent_Id, qint32 PnewParent_ID, qint32 PDoc_Id);
    // After a document is deleted: every row of that document. With document 0: every folder row
    // of the folder. The user argument is not used.
    bool DelUserDocPermAfetrDeleteDoc(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id);
    // After a folder is deleted: every row of the folder. The user argument is not used.
    bool DelUserFolderPermAfetrDeleteFolder(qint32 pUser_Id, qint32 pFolder_Id);
    // Before a principal is deleted: every row of it (a group's members keep theirs).
    bool EmptyDeletedUserFolderDocPerm(qint32 pUser_Id);

    // A new folder: assigns its creator, then each principal of the "|"-separated id list in
    // order (empty items skipped). Nothing is assigned unless every id is a principal.
    bool AssignFolderPrincipals(qint32 pUser_ID, qint32 pFolder_Id, const QString& strUserList);
    // A folder edit with an assignment list: the list replaces the folder's assignments, each
    // listed principal starting again from its main masks. An empty list changes nothing.
    bool ReplaceFolderAssignments(qint32 pFolder_Id, const QString& strUserList);

private:
    struct Resolution
    {
        qint32 folderPerm = 0; // of the applicable row, defined bits only
        qint32 docPerm = 0;
        qint32 mainFolderPerm = 0;
        qint32 mainDocPerm = 0;
    };

    Resolution resolve(qint32 user, qint32 folder, qint32 doc);
    bool run(const std::function<void()>& work);

    TzSecMasks requirePrincipal(qint32 principal);
    void requireGroup(qint32 group);
    QList<qint32> principalsOf(const QString& strUserList);
    void assignFolder(qint32 principal, qint32 folder);
    void resetMembers(qint32 group);

    Tx11AdoConnection& m_connection;
    QString m_errorMsg;
};
