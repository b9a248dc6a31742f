/*
 * Implements the permission engine: reads find the SecFolderDoc row that applies to a user and the
 * main masks in secUsers, and row-keeping operations insert, reset, copy, move or delete those
 * rows. Reads go through resolve() or one query each and let DbError escape. Each row-keeping
 * operation hands its work to run(), which executes it as one transaction on the shared connection
 * and turns any failure into false plus m_errorMsg. The require helpers throw inside that work, so
 * an invalid id stops the transaction before anything is written.
 */
#include "TFolderDocSecurity.h"

#include <map>

#include "BiLang.h"
#include "Tx11AdoConnection.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Masks of the defined bits: 31 keeps bits 0 to 4 and 255 keeps bits 0 to 7, so a stored folder
// mask of 37 (32 + 5) reads as 5.
constexpr qint32 kFolderBits = 31; // CanAdd .. CanAssign
constexpr qint32 kDocBits = 255;   // CanAdd .. CanLock

// Key that the check-then-write operations pass to lockForKeys, so all of them wait on the same
// lock.
const QString kFolderDoc = u"SecFolderDoc"_s;

// QList::value beyond the row's end gives an invalid QVariant, read here as 0; a valid variant
// goes through toInt(), which also yields 0 for anything that is not a number.
qint32 intOf(const QVariant& v)
{
    return v.isValid() ? v.toInt() : 0;
}

// Shared by requirePrincipal, requireGroup and principalsOf (through requirePrincipal), so every
// unknown id gives the same two-language message.
QString noPrincipal(qint32 id)
{
    return BiStr(u"لا يوجد مستخدم أو مجموعة برقم %1."_s, u"There is no user or group with the id %1."_s)
        .arg(id);
}

} // namespace

// Only a reference is kept, so the connection must outlive this object; m_errorMsg is the only
// other state.
TFolderDocSecurity::TFolderDocSecurity(Tx11AdoConnection& connection) : m_connection(connection) {}

QString TFolderDocSecurity::NoPermissionMessage()
{
    return BiStr(u"ليس لديك الصلاحية لتنفيذ هذا الامر"_s, u"You have no premission to do this task"_s);
}

QString TFolderDocSecurity::FolderLockedMessage()
{
    return BiStr(u"هذا المجلد مغلق بواسطة مستخدم آخر."_s, u"This folder is locked by another user."_s);
}

// The work's own exceptions abort it; each failure path below only records a message, and any
// other exception type passes through to the caller.
bool TFolderDocSecurity::run(const std::function<void()>& work)
{
    try {
        // On a false result the reason is taken from the connection rather than from an exception.
        if (m_connection.Transaction(work))
            return true;
        m_errorMsg = m_connection.ErrorMessage();
    } catch (const DbError& e) {
        // Joined a caller's transaction: the failure comes here unconverted.
        m_errorMsg = e.message();
    } catch (const std::exception& e) {
        // what() gives a narrow string, decoded with the local 8-bit encoding.
        m_errorMsg = QString::fromLocal8Bit(e.what());
    }
    return false;
}

// --- reads ------------------------------------------------------------------------------------

TFolderDocSecurity::Resolution TFolderDocSecurity::resolve(qint32 user, qint32 folder, qint32 doc)
{
    // One statement, so the rows and the main masks are read from one snapshot. Kind 1 is the
    // user's own row, 2 its group's (only when it has a group), 3 its main masks.
    const DbResult r = m_connection.query(
        u"SELECT CASE WHEN r.User_id = ? THEN 1 ELSE 2 END, r.Doc_ID, r.Folder_perm, r.Doc_perm "
        u"FROM SecFolderDoc r WHERE r.Folder_ID = ? AND r.Doc_ID IN (0, ?) AND (r.User_id = ? OR r.User_id = "
        u"(SELECT p.Parent_id FROM secUsers p WHERE p.User_id = ? AND p.Parent_id > 0)) "
        u"UNION ALL SELECT 3, 0, u.Folder_perm, u.Doc_perm FROM secUsers u WHERE u.User_id = ?"_s,
        {user, folder, doc, user, user, user});
    // These point into r.rows and stay valid only while r lives, which is the rest of this
    // function.
    const QVariantList* ownDoc = nullptr;
    const QVariantList* ownFolder = nullptr;
    const QVariantList* groupFolder = nullptr;
    Resolution res;
    // When several rows fall into the same slot, the later one wins, because each match overwrites
    // the pointer.
    for (const QVariantList& row : r.rows) {
        const int kind = intOf(row.value(0));
        const qint32 rowDoc = intOf(row.value(1));
        // Kind 3 comes from secUsers; without that row the main masks stay 0.
        if (kind == 3) {
            res.mainFolderPerm = intOf(row.value(2));
            res.mainDocPerm = intOf(row.value(3));
        } else if (kind == 1 && doc != 0 && rowDoc == doc) {
            ownDoc = &row;
        } else if (kind == 1 && rowDoc == 0) {
            ownFolder = &row;
        } else if (kind == 2 && rowDoc == 0) {
            groupFolder = &row;
        }
    }
    // Precedence, for user 7 in group 3, folder 10, doc 55: row (7,10,55) if present, else
    // (7,10,0), else (3,10,0).
    const QVariantList* applicable = ownDoc ? ownDoc : ownFolder ? ownFolder : groupFolder;
    if (applicable) {
        // Only the chosen row is masked; the main masks stay as stored.
        res.folderPerm = intOf(applicable->value(2)) & kFolderBits;
        res.docPerm = intOf(applicable->value(3)) & kDocBits;
    }
    return res;
}

void TFolderDocSecurity::GetUserFolderDocMainPerm(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id,
                                                  qint32& pFolder_Perm, qint32& pDoc_Perm)
{
    // Zeroed before resolve(), so a thrown DbError leaves 0 in both outputs rather than the
    // caller's old values.
    pFolder_Perm = 0;
    pDoc_Perm = 0;
    const Resolution res = resolve(pUser_Id, pFolder_Id, PDoc_Id);
    pFolder_Perm = res.folderPerm;
    pDoc_Perm = res.docPerm;
}

TzSecUserInfo TFolderDocSecurity::GetUserFolderDocPermissions(qint32 pUser_Id, qint32 pFolder_Id,
                                                              qint32 PDoc_Id)
{
    const Resolution res = resolve(pUser_Id, pFolder_Id, PDoc_Id);
    // Features stays 0 here. An applicable row of (0, 0), or no row at all, gives way to the main
    // masks: a user with main masks (3, 17) then gets 3 and 17.
    TzSecMasks masks{0, res.folderPerm, res.docPerm};
    if (masks.Folder_perm == 0 && masks.Doc_perm == 0)
        masks = {0, res.mainFolderPerm, res.mainDocPerm};
    TzSecUserInfo info;
    GetUserPremRecValues(masks, info);
    return info;
}

void TFolderDocSecurity::GetUserMainPerm(qint32 pUser_Id, qint32& pFeatures, qint32& pFolder_Perm,
                                         qint32& pDoc_Perm)
{
    // A principal without a secUsers row leaves all three at 0.
    pFeatures = pFolder_Perm = pDoc_Perm = 0;
    const DbResult r = m_connection.query(
        u"SELECT Features, Folder_perm, Doc_perm FROM secUsers WHERE User_id = ?"_s, {pUser_Id});
    if (r.rows.empty())
        return;
    // Only the first row returned is read.
    pFeatures = intOf(r.rows.front().value(0));
    pFolder_Perm = intOf(r.rows.front().value(1));
    pDoc_Perm = intOf(r.rows.front().value(2));
}

std::optional<TzSecUserInfo> TFolderDocSecurity::GetUserInfo(qint32 pUserID)
{
    const DbResult r = m_connection.query(
        u"SELECT User_id, User_name, Features, Folder_perm, Doc_perm FROM secUsers WHERE User_id = ?"_s,
        {pUserID});
    if (r.rows.empty())
        return std::nullopt;
    const QVariantList& row = r.rows.front();
    TzSecUserInfo info;
    info.User_id = intOf(row.value(0));
    info.User_name = row.value(1).toString();
    // Main masks are passed as stored, without the defined-bit masks.
    GetUserPremRecValues({intOf(row.value(2)), intOf(row.value(3)), intOf(row.value(4))}, info);
    return info;
}

QString TFolderDocSecurity::GetFolderDOCPermisionsStr(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id)
{
    // The rows carry no name; the principal's own row gives it.
    const DbResult r = m_connection.query(
        u"SELECT r.User_id, s.User_name, r.Folder_perm, r.Doc_perm FROM SecFolderDoc r "
        u"LEFT JOIN secUsers s ON s.User_id = r.User_id WHERE r.User_id = ? AND r.Folder_ID = ? AND r.Doc_ID = ?"_s,
        {pUser_Id, pFolder_Id, PDoc_Id});
    // No fall-back to a folder or group row: an absent exact row gives an empty string.
    if (r.rows.empty())
        return {};
    const QVariantList& row = r.rows.front();
    TzSecUserInfo info;
    info.User_id = intOf(row.value(0));
    // The LEFT JOIN keeps a row whose principal has no secUsers entry; its name is then the empty
    // string from a null value.
    info.User_name = row.value(1).toString();
    GetUserPremRecValues({0, intOf(row.value(2)), intOf(row.value(3))}, info);
    return RecToString(info);
}

bool TFolderDocSecurity::UserCanViewFolder(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id)
{
    const Resolution res = resolve(pUser_Id, pFolder_Id, PDoc_Id);
    // Main masks never make a folder visible: an own row of (0, 0) hides a group row of (5, 0),
    // and the result is false.
    return res.folderPerm != 0 || res.docPerm != 0;
}

std::vector<TFolderDocSecurity::EffectiveFolderPerm>
TFolderDocSecurity::EffectiveFolderPermissions(qint32 pUser_Id, qint32 pFolder_Id)
{
    // Folder rows (document 0) of the principal and of its group, and its main masks, in one read;
    // kinds as in resolve(). Folders come from the same statement so that a folder without rows
    // still appears.
    const DbResult r = m_connection.query(
        u"SELECT 0, f.Folder_id, 0, 0 FROM Folders f WHERE (? = 0 OR f.Folder_id = ?) "
        u"UNION ALL SELECT CASE WHEN r.User_id = ? THEN 1 ELSE 2 END, r.Folder_ID, r.Folder_perm, r.Doc_perm "
        u"FROM SecFolderDoc r WHERE r.Doc_ID = 0 AND (? = 0 OR r.Folder_ID = ?) AND (r.User_id = ? OR "
        u"r.User_id = (SELECT p.Parent_id FROM secUsers p WHERE p.User_id = ? AND p.Parent_id > 0)) "
        u"UNION ALL SELECT 3, 0, u.Folder_perm, u.Doc_perm FROM secUsers u WHERE u.User_id = ?"_s,
        {pFolder_Id, pFolder_Id, pUser_Id, pFolder_Id, pFolder_Id, pUser_Id, pUser_Id, pUser_Id});
    // own and group stay empty until a row of that kind appears, so "no row" and "a row of zeros"
    // stay distinct.
    struct Rows
    {
        std::optional<std::pair<qint32, qint32>> own;
        std::optional<std::pair<qint32, qint32>> group;
    };
    // A std::map keeps the result ordered by folder id.
    std::map<qint32, Rows> folders;
    qint32 mainFolder = 0;
    qint32 mainDoc = 0;
    for (const QVariantList& row : r.rows) {
        const int kind = intOf(row.value(0));
        const qint32 folder = intOf(row.value(1));
        const std::pair<qint32, qint32> masks{intOf(row.value(2)) & kFolderBits,
                                              intOf(row.value(3)) & kDocBits};
        // Kind 0 only creates the entry, so a listed folder with no rows still appears. Kind 1 and
        // 2 rows also create entries, even for folders the kind 0 rows did not list.
        if (kind == 0)
            folders[folder];
        else if (kind == 1)
            folders[folder].own = masks;
        else if (kind == 2)
            folders[folder].group = masks;
        else {
            // Main masks are masked to the defined bits here too, unlike in resolve().
            mainFolder = masks.first;
            mainDoc = masks.second;
        }
    }
    std::vector<EffectiveFolderPerm> result;
    result.reserve(folders.size());
    for (const auto& [folder, rows] : folders) {
        EffectiveFolderPerm e;
        e.folder = folder;
        // An own row, even of zeros, hides the group's.
        const auto& applicable = rows.own ? rows.own : rows.group;
        // Example: own row (0, 0) with group row (5, 3) gives the main masks, source MainMasks and
        // not visible, because the own row hides the group's.
        if (applicable && (applicable->first != 0 || applicable->second != 0)) {
            e.source = rows.own ? PermSource::OwnRow : PermSource::GroupRow;
            e.folderPerm = applicable->first;
            e.docPerm = applicable->second;
            e.visible = true;
        } else {
            // source and visible keep their defaults, MainMasks and false.
            e.folderPerm = mainFolder;
            e.docPerm = mainDoc;
        }
        result.push_back(e);
    }
    return result;
}

// The literals 31 and 255 must match kFolderBits and kDocBits. UNION also removes duplicate folder
// ids, and the two ? placeholders both take the user id.
BoundSql TFolderDocSecurity::ViewableFoldersQuery(qint32 pUser_Id)
{
    // The user's own folder rows with a defined bit, and its group's where the user has no folder
    // row of its own (an own row, even of zeros, hides the group's).
    return {u"SELECT r.Folder_ID FROM SecFolderDoc r WHERE r.User_id = ? AND r.Doc_ID = 0 "
            u"AND ((r.Folder_perm & 31) <> 0 OR (r.Doc_perm & 255) <> 0) "
            u"UNION SELECT g.Folder_ID FROM SecFolderDoc g JOIN secUsers m ON g.User_id = m.Parent_id "
            u"WHERE m.User_id = ? AND m.Parent_id > 0 AND g.Doc_ID = 0 "
            u"AND ((g.Folder_perm & 31) <> 0 OR (g.Doc_perm & 255) <> 0) "
            u"AND NOT EXISTS (SELECT 1 FROM SecFolderDoc o WHERE o.User_id = m.User_id "
            u"AND o.Folder_ID = g.Folder_ID AND o.Doc_ID = 0)"_s,
            {pUser_Id, pUser_Id}};
}

QSet<qint32> TFolderDocSecurity::ViewableFolders(qint32 pUser_Id)
{
    const BoundSql q = ViewableFoldersQuery(pUser_Id);
    const DbResult r = m_connection.query(q.sql, q.params);
    QSet<qint32> folders;
    // The row count is an upper bound, since ids are already distinct.
    folders.reserve(qsizetype(r.rows.size()));
    for (const QVariantList& row : r.rows)
        folders.insert(intOf(row.value(0)));
    return folders;
}

// --- helpers of the row keeping --------------------------------------------------------------

TzSecMasks TFolderDocSecurity::requirePrincipal(qint32 principal)
{
    // Returns the main masks in the order of TzSecMasks: features, folder, document.
    const DbResult r = m_connection.query(
        u"SELECT Features, Folder_perm, Doc_perm FROM secUsers WHERE User_id = ?"_s, {principal});
    // Throwing here aborts the enclosing work, so nothing after it is written.
    if (r.rows.empty())
        throw NotFoundError(noPrincipal(principal));
    const QVariantList& row = r.rows.front();
    return {intOf(row.value(0)), intOf(row.value(1)), intOf(row.value(2))};
}

void TFolderDocSecurity::requireGroup(qint32 group)
{
    // Principal 0 does not exist; its "members" would be every group of the archive.
    const DbResult r = m_connection.query(u"SELECT Parent_id FROM secUsers WHERE User_id = ?"_s, {group});
    // The query runs before the id test, but any id of 0 or less is refused whatever it returns.
    if (group <= 0 || r.rows.empty())
        throw NotFoundError(noPrincipal(group));
    // A non-zero Parent_id marks a member, which cannot be used where a group is needed.
    if (intOf(r.rows.front().value(0)) != 0)
        throw DbError(BiStr(u"الرقم %1 ليس لمجموعة."_s, u"The id %1 is not a group's."_s).arg(group));
}

QList<qint32> TFolderDocSecurity::principalsOf(const QString& strUserList)
{
    QList<qint32> ids;
    // Example: " 4| |9" gives [4, 9], while "4|x" throws. Duplicates are kept, so "4|4" gives [4,
    // 4], and the second assignFolder then finds the row and does nothing.
    for (const QString& item : strUserList.split(u'|')) {
        const QString text = item.trimmed();
        if (text.isEmpty())
            continue;
        bool ok = false;
        const qint32 id = text.toInt(&ok);
        if (!ok)
            throw DbError(BiStr(u"\"%1\" ليس رقم مستخدم أو مجموعة."_s, u"\"%1\" is not a user or group id."_s)
                              .arg(text));
        // Each id is checked as soon as it is parsed, so a bad id fails the whole list before the
        // caller writes anything.
        requirePrincipal(id);
        ids.append(id);
    }
    return ids;
}

void TFolderDocSecurity::assignFolder(qint32 principal, qint32 folder)
{
    // Called with kFolderDoc already locked by each caller, so no other session can insert between
    // the check and the insert.
    const TzSecMasks main = requirePrincipal(principal);
    const DbResult existing =
        m_connection.query(u"SELECT 1 FROM SecFolderDoc WHERE User_id = ? AND Folder_ID = ? AND Doc_ID = 0"_s,
                           {principal, folder});
    // An existing folder row is left untouched, even one of zeros.
    if (!existing.rows.empty())
        return;
    // The new row copies the principal's main masks unmasked.
    m_connection.query(u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID, Folder_perm, Doc_perm) "
                       u"VALUES (?, ?, 0, ?, ?)"_s,
                       {principal, folder, main.Folder_perm, main.Doc_perm});
}

void TFolderDocSecurity::resetMembers(qint32 group)
{
    const TzSecMasks main = requirePrincipal(group);
    // Every row of each member is overwritten, in all folders and for all documents. The group's
    // own rows are left alone.
    m_connection.query(u"UPDATE SecFolderDoc SET Folder_perm = ?, Doc_perm = ? "
                       u"WHERE User_id IN (SELECT User_id FROM secUsers WHERE Parent_id = ?)"_s,
                       {main.Folder_perm, main.Doc_perm, group});
}

// --- row keeping ------------------------------------------------------------------------------

bool TFolderDocSecurity::IntilizeUserFolderPerm(qint32 pUser_Id, qint32 pFolder_Id)
{
    return run([&] {
        // The check and the insert stay together even when two sessions assign at once.
        m_connection.lockForKeys(kFolderDoc);
        assignFolder(pUser_Id, pFolder_Id);
    });
}

bool TFolderDocSecurity::InitializeUserDocPerm(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id)
{
    return run([&] {
        m_connection.lockForKeys(kFolderDoc);
        // With PDoc_Id 0 this checks for the folder row itself, so the later assignFolder creates
        // it only when it is missing.
        const DbResult existing = m_connection.query(
            u"SELECT 1 FROM SecFolderDoc WHERE User_id = ? AND Folder_ID = ? AND Doc_ID = ?"_s,
            {pUser_Id, pFolder_Id, PDoc_Id});
        if (!existing.rows.empty())
            return;
        assignFolder(pUser_Id, pFolder_Id);
        if (PDoc_Id == 0)
            return; // the folder row is the document-0 row
        // Copies the folder row just ensured, with the document id put in its place. Example: user
        // 7, folder 10, doc 55, with no rows, first gets (7,10,0) from its main masks, then
        // (7,10,55) as a copy of it.
        m_connection.query(
            u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID, Folder_perm, Doc_perm) "
            u"SELECT User_id, Folder_ID, CAST(? AS INTEGER), Folder_perm, Doc_perm FROM SecFolderDoc "
            u"WHERE User_id = ? AND Folder_ID = ? AND Doc_ID = 0"_s,
            {PDoc_Id, pUser_Id, pFolder_Id});
    });
}

bool TFolderDocSecurity::UpadateNewUserFolderDocPerm(qint32 pUser_Id)
{
    return run([&] {
        m_connection.lockForKeys(kFolderDoc);
        // Rows the member holds already are kept as they are; the others are copied, so calling it
        // again adds nothing.
        m_connection.query(
            u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID, Folder_perm, Doc_perm) "
            u"SELECT m.User_id, g.Folder_ID, g.Doc_ID, g.Folder_perm, g.Doc_perm "
            u"FROM SecFolderDoc g JOIN secUsers m ON g.User_id = m.Parent_id "
            u"WHERE m.User_id = ? AND m.Parent_id > 0 AND NOT EXISTS (SELECT 1 FROM SecFolderDoc o "
            u"WHERE o.User_id = m.User_id AND o.Folder_ID = g.Folder_ID AND o.Doc_ID = g.Doc_ID)"_s,
            {pUser_Id});
    });
}

bool TFolderDocSecurity::UpdateUserFolderDocPerm(qint32 pUser_Id, qint32 pFolder_Id, qint32 PDoc_Id)
{
    return run([&] {
        // Also checks that the principal exists, so an unknown id fails instead of updating
        // nothing.
        const TzSecMasks main = requirePrincipal(pUser_Id);
        QString sql =
            u"UPDATE SecFolderDoc SET Folder_perm = ?, Doc_perm = ? WHERE User_id = ? AND Folder_ID = ?"_s;
        QVariantList params{main.Folder_perm, main.Doc_perm, pUser_Id, pFolder_Id};
        // PDoc_Id of 0 or less resets every row of the principal in the folder, the folder row and
        // all its document rows.
        if (PDoc_Id > 0) {
            sql += u" AND Doc_ID = ?"_s;
            params.append(PDoc_Id);
        }
        m_connection.query(sql, params);
    });
}

bool TFolderDocSecurity::UpdUserFoldDocPermChild(qint32 pUser_Id)
{
    return run([&] {
        // Refuses members and unknown ids before anything is reset.
        requireGroup(pUser_Id);
        resetMembers(pUser_Id);
    });
}

bool TFolderDocSecurity::OverrideChildrenPremissions(qint32 pParent_Id, qint32 pFeatures, qint32 pFolder_Perm,
                                                     qint32 pDoc_Perm)
{
    return run([&] {
        requireGroup(pParent_Id);
        TzSecMasks masks{pFeatures, pFolder_Perm, pDoc_Perm};
        // Only the all-zero triple falls back: (0, 5, 0) is written as given.
        if (masks == TzSecMasks{})
            masks = requirePrincipal(pParent_Id);
        // Members' main masks are written first, but resetMembers reads the group's own main
        // masks, not the triple written here.
        m_connection.query(
            u"UPDATE secUsers SET Features = ?, Folder_perm = ?, Doc_perm = ? WHERE Parent_id = ?"_s,
            {masks.Features, masks.Folder_perm, masks.Doc_perm, pParent_Id});
        resetMembers(pParent_Id);
    });
}

bool TFolderDocSecurity::CopyUserPermitions(qint32 pSourceUser_ID, qint32 pDestUser_ID)
{
    return run([&] {
        const QString source = u"(SELECT %1 FROM SecFolderDoc b WHERE b.User_id = ? AND "
                               u"b.Folder_ID = SecFolderDoc.Folder_ID AND b.Doc_ID = SecFolderDoc.Doc_ID)"_s;
        // Parameter order follows the text: the source for each of the two value sub-selects, the
        // destination, then the source for EXISTS. The EXISTS test keeps rows without a source
        // counterpart from being set to NULL.
        m_connection.query(u"UPDATE SecFolderDoc SET Folder_perm = "_s + source.arg(u"b.Folder_perm"_s) +
                               u", Doc_perm = "_s + source.arg(u"b.Doc_perm"_s) +
                               u" WHERE User_id = ? AND EXISTS "_s + source.arg(u"1"_s),
                           {pSourceUser_ID, pSourceUser_ID, pDestUser_ID, pSourceUser_ID});
    });
}

bool TFolderDocSecurity::ChangeDocParentIDPerm(qint32 pUser_Id, qint32 poldParent_Id, qint32 PnewParent_ID,
                                               qint32 PDoc_Id)
{
    return run([&] {
        // A failure rather than a silent success, since document 0 would move the user's folder
        // row.
        if (PDoc_Id <= 0)
            throw DbError(BiStr(u"لم تحدد الوثيقة."_s, u"No document was given."_s));
        // The same folder gives success with nothing done, as does a user without a row in the old
        // folder.
        if (poldParent_Id == PnewParent_ID)
            return;
        // Locked before the check, so the delete and update act on the row that was found.
        m_connection.lockForKeys(kFolderDoc);
        const DbResult moving = m_connection.query(
            u"SELECT 1 FROM SecFolderDoc WHERE User_id = ? AND Folder_ID = ? AND Doc_ID = ?"_s,
            {pUser_Id, poldParent_Id, PDoc_Id});
        if (moving.rows.empty())
            return;
        // A row left behind in the new folder by an earlier move would block this one; the row
        // that moves with the document replaces it.
        m_connection.query(u"DELETE FROM SecFolderDoc WHERE User_id = ? AND Folder_ID = ? AND Doc_ID = ?"_s,
                           {pUser_Id, PnewParent_ID, PDoc_Id});
        m_connection.query(
            u"UPDATE SecFolderDoc SET Folder_ID = ? WHERE User_id = ? AND Folder_ID = ? AND Doc_ID = ?"_s,
            {PnewParent_ID, pUser_Id, poldParent_Id, PDoc_Id});
    });
}

bool TFolderDocSecurity::DelUserDocPermAfetrDeleteDoc(qint32, qint32 pFolder_Id, qint32 PDoc_Id)
{
    return run([&] {
        if (PDoc_Id > 0) {
            // Document ids are unique in the archive, so every row of the document goes, also
            // those other principals kept under a folder the document has left: a later document
            // given the same id must not inherit them.
            m_connection.query(u"DELETE FROM SecFolderDoc WHERE Doc_ID = ?"_s, {PDoc_Id});
        } else {
            // With PDoc_Id 0 this removes every principal's folder row of the folder (Doc_ID 0);
            // the folder's document rows stay.
            m_connection.query(u"DELETE FROM SecFolderDoc WHERE Folder_ID = ? AND Doc_ID = ?"_s,
                               {pFolder_Id, PDoc_Id});
        }
    });
}

bool TFolderDocSecurity::DelUserFolderPermAfetrDeleteFolder(qint32, qint32 pFolder_Id)
{
    // Every row of the folder goes, whichever principal and document it belongs to.
    return run([&] { m_connection.query(u"DELETE FROM SecFolderDoc WHERE Folder_ID = ?"_s, {pFolder_Id}); });
}

bool TFolderDocSecurity::EmptyDeletedUserFolderDocPerm(qint32 pUser_Id)
{
    // Members of a deleted group keep their own rows, because only rows held under this id are
    // removed.
    return run([&] { m_connection.query(u"DELETE FROM SecFolderDoc WHERE User_id = ?"_s, {pUser_Id}); });
}

bool TFolderDocSecurity::AssignFolderPrincipals(qint32 pUser_ID, qint32 pFolder_Id,
                                                const QString& strUserList)
{
    return run([&] {
        // Parsed and checked before the lock, so a bad id fails the whole call with no row added.
        const QList<qint32> listed = principalsOf(strUserList);
        m_connection.lockForKeys(kFolderDoc);
        // The creator is not in the checked list; its own assignFolder call checks that it exists.
        // If it is also listed, the second call finds its row and adds nothing.
        assignFolder(pUser_ID, pFolder_Id);
        for (const qint32 principal : listed)
            assignFolder(principal, pFolder_Id);
    });
}

bool TFolderDocSecurity::ReplaceFolderAssignments(qint32 pFolder_Id, const QString& strUserList)
{
    return run([&] {
        const QList<qint32> listed = principalsOf(strUserList);
        // An empty or all-blank list returns success before anything is deleted.
        if (listed.isEmpty())
            return;
        m_connection.lockForKeys(kFolderDoc);
        // Only folder rows go; document rows in the folder stay. Principals left out of the list
        // lose their assignment, and listed ones get fresh rows from their main masks.
        m_connection.query(u"DELETE FROM SecFolderDoc WHERE Folder_ID = ? AND Doc_ID = 0"_s, {pFolder_Id});
        for (const qint32 principal : listed)
            assignFolder(principal, pFolder_Id);
    });
}
