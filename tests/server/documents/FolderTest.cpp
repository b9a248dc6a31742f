/*
 * Checks the archive's folder services on each backend that VELLUMEX_ON_BOTH_BACKENDS sets up for
 * the fixture. The fixture adds helpers that read a folder's code, resolve its storage directory
 * and list the storage root's entries. Each test calls admin(), then looks at the Folders and
 * SecFolderDoc tables, the secLog rows and the files under m_storage. A refused call is shown to
 * change nothing by comparing a text snapshot taken before and after it, and by the error message
 * it leaves. Log rows are matched on the Op_folder code and the remark the operation writes.
 */
#include "DocumentArchive.h"

#include <QFile>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

// Fixture over DocumentArchive whose helpers read the database through value, count and conn() and
// the disk through m_storage.
class FolderServices : public DocumentArchive
{
protected:
    // Reads the stored Folder_Code, the dotted position of the folder in the tree that the
    // numbering tests compare against.
    QString codeOf(qint32 folder)
    {
        return value(u"SELECT Folder_Code FROM Folders WHERE Folder_id = ?"_s, {folder}).toString();
    }

    // Joins the folder's Map column onto the storage root, giving the directory the folder owns on
    // disk; for a missing row the Map is empty and the root itself is returned.
    QString storageOf(qint32 folder)
    {
        return QDir(m_storage).filePath(
            value(u"SELECT Map FROM Folders WHERE Folder_id = ?"_s, {folder}).toString());
    }

    // Lists the storage root without "." and "..", so an archive holding only the root has an
    // empty list and each added folder shows up as one entry.
    QStringList storageEntries()
    {
        return QDir(m_storage).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    // Everything a folder operation may change, as text, to show that a refused one changed nothing.
    QString snapshot()
    {
        // Each query result becomes one line per row with cells joined by '|'; the secLog query
        // contributes a single count line, so any new log row changes the text.
        QStringList lines;
        for (const char16_t* sql : {u"SELECT Folder_id, Parent_id, Caption, Map, Locked, User_id, "
                                    u"Folder_Code, Class_ID FROM Folders ORDER BY Folder_id",
                                    u"SELECT User_id, Folder_ID, Doc_ID, Folder_perm, Doc_perm FROM "
                                    u"SecFolderDoc ORDER BY User_id, Folder_ID, Doc_ID",
                                    u"SELECT COUNT(*) FROM secLog"}) {
            for (const QVariantList& row : conn().query(QString::fromUtf16(sql)).rows) {
                QStringList cells;
                for (const QVariant& cell : row)
                    cells.append(cell.toString());
                lines.append(cells.join(u'|'));
            }
        }
        // The storage entries go last on their own line, so a directory created or removed on disk
        // also changes the snapshot.
        return lines.join(u'\n') + u'\n' + storageEntries().join(u',');
    }

    // Counts folder-operation log rows with the given Op_folder code and exact remark, with the
    // security and document codes both zero.
    qint64 logRows(int opFolder, const QString& remark)
    {
        return count(u"secLog"_s, u"Op_folder = ? AND Op_security = 0 AND Op_doc = 0 AND OP_Remarks = ?"_s,
                     {opFolder, remark});
    }
};

VELLUMEX_ON_BOTH_BACKENDS(FolderServices);

TEST_P(FolderServices, SiblingCodesFollowTheArchivesNumbering)
{
    // Ten siblings are added under the root so the expected codes cover the step from one-digit to
    // two-digit numbers.
    QList<qint32> ids;
    for (int i = 1; i <= 10; ++i)
        ids.append(addFolder(kRoot, u"Folder %1"_s.arg(i)));
    const qint32 child = addFolder(ids.front(), u"Child"_s);
    // The test expects the first child's number after " . " and each later sibling's after ". ",
    // so the codes are compared as exact text.
    EXPECT_EQ(codeOf(ids[0]), u"0 . 1 . 1"_s);
    EXPECT_EQ(codeOf(ids[1]), u"0 . 1. 2"_s);
    EXPECT_EQ(codeOf(ids[8]), u"0 . 1. 9"_s);
    EXPECT_EQ(codeOf(ids[9]), u"0 . 1. 10"_s);
    // A child's code is its parent's code with " . 1" appended.
    EXPECT_EQ(codeOf(child), u"0 . 1 . 1 . 1"_s);
}

TEST_P(FolderServices, AddMakesTheRowItsStorageAndItsAssignments)
{
    // The user list "|4|" with empty ends is accepted; the new row becomes folder 2, right after
    // the root.
    const qint32 id = admin().FolderAdd(kRoot, u"فواتير"_s, u"|4|"_s, kAdmin);
    ASSERT_EQ(id, 2) << admin().ErrorMessage().toStdString();
    EXPECT_EQ(admin().ErrorMessage(), QString());
    const QString map = value(u"SELECT Map FROM Folders WHERE Folder_id = 2"_s).toString();
    // The Map must be a braced upper-case GUID, and the check after this expects it to be the only
    // entry in the storage root.
    EXPECT_TRUE(
        QRegularExpression(u"^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"_s).match(map).hasMatch())
        << map.toStdString();
    EXPECT_EQ(storageEntries(), QStringList{map});
    EXPECT_EQ(value(u"SELECT Caption FROM Folders WHERE Folder_id = 2"_s).toString(), u"فواتير"_s);
    // Both the acting user and the listed user 4 are assigned to the new folder, and no other
    // SecFolderDoc row is made for it.
    EXPECT_EQ(count(u"SecFolderDoc"_s, u"Folder_ID = 2 AND Doc_ID = 0 AND User_id IN (2, 4)"_s), 2);
    EXPECT_EQ(count(u"SecFolderDoc"_s, u"Folder_ID = 2"_s), 2);
    EXPECT_EQ(logRows(1, u"New Folder :فواتير"_s), 1);

    // Sixty-four characters is the longest caption accepted; the failure cases use 65 to show the
    // limit.
    const QString longest(64, u'ن');
    EXPECT_GT(admin().FolderAdd(kRoot, longest, {}, kAdmin), 0) << admin().ErrorMessage().toStdString();
    EXPECT_EQ(logRows(1, u"New Folder :"_s + longest), 1);
}

// One refused FolderAdd call: the case name for messages, the arguments passed, and nothing
// expected but failure.
struct FailedAdd
{
    const char* name;
    qint32 parent;
    QString caption;
    QString users;
    qint32 user;
};

TEST_P(FolderServices, FailedAddLeavesNoRowStorageOrLog)
{
    // Each case breaks one rule: caption length, an unknown id or non-numeric text in the user
    // list, a missing parent, or a user without rights on the root.
    const FailedAdd cases[] = {
        {"NameTooLong", kRoot, QString(65, u'x'), {}, kAdmin},
        {"UnknownPrincipalInTheList", kRoot, u"Invoices"_s, u"4|99"_s, kAdmin},
        {"ListedTextIsNoId", kRoot, u"Invoices"_s, u"4|sales"_s, kAdmin},
        {"ParentMissing", 42, u"Invoices"_s, {}, kAdmin},
        {"NoPermission", kRoot, u"Invoices"_s, {}, kClerk},
    };
    // A single snapshot serves every case, because a refused add must leave no row, no storage
    // directory and no log row behind.
    const QString before = snapshot();
    for (const FailedAdd& c : cases) {
        EXPECT_EQ(admin().FolderAdd(c.parent, c.caption, c.users, c.user), 0) << c.name;
        EXPECT_FALSE(admin().ErrorMessage().isEmpty()) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
    }
    // The no-permission case is last, so the message still held after the loop is the one that
    // case left.
    EXPECT_EQ(admin().ErrorMessage(), noPermissionText());
}

TEST_P(FolderServices, RefusedOperationsChangeNothing)
{
    const qint32 folder = addFolder(kRoot, u"Invoices"_s);
    const qint32 other = addFolder(kRoot, u"Other"_s);
    grant(kClerk, folder, 0, 255); // every document flag, no folder flag
    // The snapshot is taken after the grant, so only changes made by the refused calls below can
    // differ.
    const QString before = snapshot();
    struct Case
    {
        const char* name;
        std::function<bool()> call;
    };
    // Each refused operation is wrapped as a bool call; AddBelow turns FolderAdd's id into false
    // when it returns 0.
    const Case cases[] = {
        {"Edit",
         [&] {
             return admin().FolderEdit(folder, u"Renamed"_s, {}, kClerk);
         }},
        {"Delete",
         [&] {
             return admin().FolderDelete(folder, kClerk);
         }},
        {"Move",
         [&] {
             return admin().FolderMove(folder, other, kRoot, kClerk);
         }},
        {"Lock",
         [&] {
             return admin().FolderLock(folder, kClerk);
         }},
        {"Unlock",
         [&] {
             return admin().FolderUnlock(folder, kClerk);
         }},
        {"AddBelow",
         [&] {
             return admin().FolderAdd(folder, u"Below"_s, {}, kClerk) != 0;
         }},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.call()) << c.name;
        // Document-level flags alone do not allow any folder operation, and each refusal reports
        // the same no-permission text.
        EXPECT_EQ(admin().ErrorMessage(), noPermissionText()) << c.name;
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_P(FolderServices, EditRenamesAndReplacesAssignmentsOnlyWhenGiven)
{
    // The folder starts with user 1 listed, so it holds assignments for users 1 and 2.
    const qint32 folder = addFolder(kRoot, u"Invoices"_s, u"1"_s);
    // An empty user list renames the folder and leaves both assignments as they were.
    ASSERT_TRUE(admin().FolderEdit(folder, u"Bills"_s, {}, kAdmin)) << admin().ErrorMessage().toStdString();
    EXPECT_EQ(value(u"SELECT Caption FROM Folders WHERE Folder_id = ?"_s, {folder}).toString(), u"Bills"_s);
    EXPECT_EQ(count(u"SecFolderDoc"_s, u"Folder_ID = ? AND User_id IN (1, 2)"_s, {folder}), 2);

    // A non-empty list replaces the assignments: only user 4 remains, and the acting user is not
    // added back.
    ASSERT_TRUE(admin().FolderEdit(folder, u"Bills"_s, u"4"_s, kAdmin))
        << admin().ErrorMessage().toStdString();
    EXPECT_EQ(count(u"SecFolderDoc"_s, u"Folder_ID = ?"_s, {folder}), 1);
    EXPECT_EQ(count(u"SecFolderDoc"_s, u"Folder_ID = ? AND User_id = 4"_s, {folder}), 1);
    // Both successful edits log under code 1 with the same remark; the refused edit below logs
    // nothing.
    EXPECT_EQ(logRows(1, u"Edit Folder Id :%1"_s.arg(folder)), 2);

    // A list naming no principal changes neither the assignments nor the name.
    EXPECT_FALSE(admin().FolderEdit(folder, u"Other"_s, u"1|99"_s, kAdmin));
    EXPECT_EQ(count(u"SecFolderDoc"_s, u"Folder_ID = ? AND User_id = 4"_s, {folder}), 1);
    EXPECT_EQ(value(u"SELECT Caption FROM Folders WHERE Folder_id = ?"_s, {folder}).toString(), u"Bills"_s);
}

TEST_P(FolderServices, DeleteIsRefusedWhileAnythingDependsOnTheFolder)
{
    struct Case
    {
        const char* name;
        std::function<void(qint32 folder)> prepare;
        QString error;
    };
    // Each case builds one dependency on a new root child: a document, a sub-folder, a version row
    // of a document now kept elsewhere, or a file in the folder's directory.
    const Case cases[] = {
        {"Documents", [&](qint32 f) { addDocument(100 + f, f); }, u"Folder has child documents"_s},
        {"SubFolders", [&](qint32 f) { addFolder(f, u"Below"_s); }, u"Folder has sub-folders"_s},
        {"VersionsOfMovedDocuments",
         [&](qint32 f) {
             // The document itself lives in the root; only its Doc_Ver row still names folder f,
             // which on its own blocks the delete.
             addDocument(100 + f, kRoot);
             exec(
                 u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id) VALUES (?, ?, 1, 10, 2)"_s,
                 {f, 100 + f});
         },
         u"Versions of documents are still stored in this folder"_s},
        {"FilesInItsStorage",
         [&](qint32 f) {
             // Opening for writing creates an empty file in the storage directory; it is closed
             // when file leaves the lambda.
             QFile file(QDir(storageOf(f)).filePath(u"0123456789ABCDEF0123456789ABCDEF"_s));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         u"The storage folder is not empty: "_s},
    };
    for (const Case& c : cases) {
        const qint32 folder = addFolder(kRoot, QString::fromLatin1(c.name));
        c.prepare(folder);
        EXPECT_FALSE(admin().FolderDelete(folder, kAdmin)) << c.name;
        // startsWith is used because the storage message goes on past the text given here.
        EXPECT_TRUE(admin().ErrorMessage().startsWith(c.error))
            << c.name << ": " << admin().ErrorMessage().toStdString();
        EXPECT_EQ(count(u"Folders"_s, u"Folder_id = ?"_s, {folder}), 1) << c.name;
        // The one assignment each new folder gets, its row and its directory must all survive a
        // refused delete.
        EXPECT_EQ(count(u"SecFolderDoc"_s, u"Folder_ID = ?"_s, {folder}), 1) << c.name;
        EXPECT_TRUE(QDir(storageOf(folder)).exists()) << c.name;
    }
    // The root cannot be deleted even when empty, and the storage root and the root row stay.
    EXPECT_FALSE(admin().FolderDelete(kRoot, kAdmin));
    EXPECT_TRUE(QDir(m_storage).exists());
    EXPECT_EQ(count(u"Folders"_s, u"Folder_id = 1"_s), 1);
    // No delete remark for folder 1 is logged under code 2, so the refused root delete left no
    // trace.
    EXPECT_EQ(logRows(2, u"Delete Folder Id :1"_s), 0);
}

TEST_P(FolderServices, DeleteRemovesRowsStorageAndPermissionsTogether)
{
    const qint32 folder = addFolder(kRoot, u"Invoices"_s, u"4"_s);
    const QString directory = storageOf(folder);
    // Folder-level class data (document 0) is stored first, so the delete has to remove it too.
    ASSERT_TRUE(admin().UpdateClassFieldsData(folder, 0, u"3;Ali"_s, kAdmin))
        << admin().ErrorMessage().toStdString();

    ASSERT_TRUE(admin().FolderDelete(folder, kAdmin)) << admin().ErrorMessage().toStdString();
    EXPECT_EQ(count(u"Folders"_s, u"Folder_id = ?"_s, {folder}), 0);
    EXPECT_EQ(count(u"SecFolderDoc"_s, u"Folder_ID = ?"_s, {folder}), 0);
    EXPECT_FALSE(QDir(directory).exists());
    EXPECT_TRUE(storageEntries().isEmpty());
    // One log row under code 2 names the deleted folder's id.
    EXPECT_EQ(logRows(2, u"Delete Folder Id :%1"_s.arg(folder)), 1);

    // The next folder takes the same id and starts clean.
    EXPECT_EQ(addFolder(kRoot, u"Successor"_s), folder);
    // data starts non-empty so the empty result proves GetClassFieldsData wrote it, not that it
    // was left untouched.
    QString data = u"stale"_s;
    EXPECT_TRUE(admin().GetClassFieldsData(0, folder, data));
    EXPECT_EQ(data, QString());
}

TEST_P(FolderServices, MoveRefusesCyclesAndRenumbersBothParents)
{
    const qint32 a = addFolder(kRoot, u"A"_s);
    const qint32 d = addFolder(kRoot, u"D"_s);
    const qint32 b = addFolder(a, u"B"_s);
    const qint32 b2 = addFolder(a, u"B2"_s);
    const qint32 c = addFolder(b, u"C"_s);
    // C is B's child and B is A's child, so the targets below are A, its child and its grandchild.
    const QString before = snapshot();
    for (const auto& [target, name] :
         {std::pair{a, "itself"}, std::pair{b, "its child"}, std::pair{c, "its grandchild"}}) {
        EXPECT_FALSE(admin().FolderMove(a, target, kRoot, kAdmin)) << name;
        EXPECT_FALSE(admin().ErrorMessage().isEmpty()) << name;
    }
    // A missing target folder is refused as well, and none of the four attempts changed anything.
    EXPECT_FALSE(admin().FolderMove(a, 99, kRoot, kAdmin));
    EXPECT_EQ(snapshot(), before);

    // The client's idea of the old parent is out of date: the stored one is renumbered.
    ASSERT_TRUE(admin().FolderMove(b, d, kRoot, kAdmin)) << admin().ErrorMessage().toStdString();
    EXPECT_EQ(value(u"SELECT Parent_id FROM Folders WHERE Folder_id = ?"_s, {b}).toInt(), d);
    // D is the root's second child, code "0 . 1. 2", so B becomes its first child and C keeps its
    // place under B.
    EXPECT_EQ(codeOf(b), u"0 . 1. 2 . 1"_s);
    EXPECT_EQ(codeOf(c), u"0 . 1. 2 . 1 . 1"_s);
    // B2 was A's second child; once B leaves, it is renumbered as A's first, "0 . 1 . 1 . 1".
    EXPECT_EQ(codeOf(b2), u"0 . 1 . 1 . 1"_s);
    // A move logs under code 4 with the moved folder's id.
    EXPECT_EQ(logRows(4, u"Move Folder ID %1"_s.arg(b)), 1);
    // The path joins captions from the root down with the given delimiter, and the root's caption
    // is "Archive".
    EXPECT_EQ(admin().FolderFullPath(c, u"\\"_s), u"Archive\\D\\B\\C"_s);
}

TEST_P(FolderServices, LockIsTakenOverAndUnlockClearsTheHolder)
{
    const qint32 folder = addFolder(kRoot, u"Invoices"_s);
    // The folder is locked by another user beforehand, so FolderLock has to take the lock over.
    exec(u"UPDATE Folders SET Locked = 1, User_id = 7 WHERE Folder_id = ?"_s, {folder});
    const auto holder = [&] {
        const DbResult r =
            conn().query(u"SELECT Locked, User_id FROM Folders WHERE Folder_id = ?"_s, {folder});
        return std::pair{r.rows.front().value(0).toInt(), r.rows.front().value(1).toInt()};
    };
    ASSERT_TRUE(admin().FolderLock(folder, kAdmin)) << admin().ErrorMessage().toStdString();
    EXPECT_EQ(holder(), std::pair(1, kAdmin));
    ASSERT_TRUE(admin().FolderUnlock(folder, kAdmin)) << admin().ErrorMessage().toStdString();
    EXPECT_EQ(holder(), std::pair(0, 0));
    // Lock and unlock both log under code 8 with the same remark text, so the two calls give two
    // rows.
    EXPECT_EQ(logRows(8, u"lOCK Folder Id :%1"_s.arg(folder)), 2);

    EXPECT_FALSE(admin().FolderLock(99, kAdmin));
    EXPECT_FALSE(admin().FolderUnlock(99, kAdmin));
    // The calls on the missing folder 99 fail and add no code-8 rows.
    EXPECT_EQ(count(u"secLog"_s, u"Op_folder = 8"_s), 2);
}

TEST_P(FolderServices, PathsAndDescendants)
{
    const qint32 a = addFolder(kRoot, u"A"_s);
    const qint32 b = addFolder(a, u"B"_s);
    const qint32 c = addFolder(kRoot, u"C"_s);
    const qint32 leaf = addFolder(b, u"Leaf"_s);
    // Two rows that name each other as parent: the walks must still end.
    exec(u"INSERT INTO Folders (Folder_id, Parent_id, Caption) VALUES (50, 51, 'X'), (51, 50, 'Y')"_s);

    struct Case
    {
        qint32 folder;
        QString delimiter;
        QString path;
        QString children;
    };
    // Children lists hold the folder itself first, then its descendants depth-first in the order
    // they were added; the rows 50 and 51 are not descendants of the root.
    const Case cases[] = {
        {kRoot, u"\\"_s, u"Archive"_s, u"1,%1,%2,%3,%4"_s.arg(a).arg(b).arg(leaf).arg(c)},
        {a, u"\\"_s, u"Archive\\A"_s, u"%1,%2,%3"_s.arg(a).arg(b).arg(leaf)},
        {leaf, u" / "_s, u"Archive / A / B / Leaf"_s, QString::number(leaf)},
        {99, u"\\"_s, QString(), u"99"_s},
        {50, u"\\"_s, u"Y\\X"_s, u"50,51"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(admin().FolderFullPath(c.folder, c.delimiter), c.path) << c.folder;
        EXPECT_EQ(admin().FolderChildren(c.folder), c.children) << c.folder;
    }
}

TEST_P(FolderServices, TotalSizeCountsCurrentVersionsDirectlyInTheFolder)
{
    const qint32 folder = addFolder(kRoot, u"Invoices"_s);
    const qint32 below = addFolder(folder, u"Below"_s);
    // An empty folder reports "0 KB".
    EXPECT_EQ(admin().FolderTotalDocSize(folder, kAdmin), u"0 KB"_s);

    // Document 10 is recorded at 9,000,000, but once its current version is set to version 1 the
    // 2,000,000 of that Doc_Ver row counts instead.
    addDocument(10, folder, 9'000'000);
    exec(
        u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id) VALUES (?, 10, 1, 2000000, 2)"_s,
        {folder});
    exec(u"UPDATE Doc_Store SET Doc_ver = 1 WHERE Doc_id = 10"_s);
    addDocument(11, folder, 1'000'000);
    addDocument(12, below, 50'000'000);
    // 2,000,000 plus document 11's 1,000,000 gives 3,000,000 bytes, about 2.86 times 1,048,576,
    // shown as "3 MB"; document 12 in the sub-folder is not added.
    EXPECT_EQ(admin().FolderTotalDocSize(folder, kAdmin), u"3 MB"_s);
    // 50,000,000 bytes is about 47.7 times 1,048,576 and is shown as "48 MB".
    EXPECT_EQ(admin().FolderTotalDocSize(below, kAdmin), u"48 MB"_s);
}

} // namespace
