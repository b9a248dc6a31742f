/*
 * Drives folder and document metadata calls through a logged-in client session against a running
 * server, then checks the results both through the same client and through direct database reads
 * (m_direct) and the storage directory. Each test logs in as the administrator for the main path
 * and then as the clerk to show what the server refuses or hides.
 */
#include "ClientDataSet.h"
#include "RemoteFixture.h"

#include <QDir>

// Folder and metadata methods through the client's proxy and a real server. The suite is
// instantiated on both backends in RemoteTest.cpp.

using namespace Qt::Literals::StringLiterals;

namespace {

// Must match the server's refusal text exactly, spelling included, because tests compare
// ErrorMessage against it.
const QString kNoPermission = u"You have no premission to do this task"_s;

// Splits on single spaces, dropping empty pieces, and sorts, so the check does not depend on the
// order the server returns keywords in.
QStringList sortedWords(const QString& text)
{
    QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    words.sort();
    return words;
}

} // namespace

TEST_P(RemoteArchive, FolderTreeOverTheWire)
{
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    TdocAdminClient& a = admin->admin();
    // Returns the new folder's id, 7 here, or 0 on failure; the last argument is the acting user
    // and must be the session's own.
    const qint32 march = a.FolderAdd(5, u"March"_s, u"3"_s, 2);
    ASSERT_EQ(march, 7) << a.ErrorMessage().toStdString();
    EXPECT_EQ(a.ErrorMessage(), QString());
    EXPECT_EQ(a.FolderFullPath(march, u"\\"_s), u"Remote\\Invoices\\March"_s);
    // The answer lists the folder itself followed by its descendants, comma-separated.
    EXPECT_EQ(a.FolderChildren(5), u"5,7"_s);
    EXPECT_EQ(m_direct->DCount(u"SecFolderDoc"_s, Where(u"Folder_ID = 7 AND User_id IN (2, 3)"_s)), 2);
    EXPECT_EQ(QDir(m_dir.path() + u"/storage"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

    // Folder 7 now sits inside 5, so moving 5 under 7 would make a cycle and is refused.
    EXPECT_FALSE(a.FolderMove(5, march, 1, 2)); // under its own sub-folder
    EXPECT_FALSE(a.ErrorMessage().isEmpty());
    ASSERT_TRUE(a.FolderMove(march, 6, 5, 2)) << a.ErrorMessage().toStdString();
    EXPECT_EQ(a.FolderFullPath(march, u"/"_s), u"Remote/Secret/March"_s);
    EXPECT_FALSE(a.FolderDelete(5, 2));
    EXPECT_EQ(a.ErrorMessage(), u"Folder has child documents"_s);
    // The size is reported as formatted text rather than a byte count.
    EXPECT_EQ(a.FolderTotalDocSize(5, 2), u"2 KB"_s);
    ASSERT_TRUE(a.FolderDelete(march, 2)) << a.ErrorMessage().toStdString();
    // Deleting the only added folder also removed the one storage directory its creation made.
    EXPECT_TRUE(QDir(m_dir.path() + u"/storage"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    // The acting user is the session's own; and the clerk's rights are the server's to decide.
    auto clerk = loginAs(u"clerk"_s, u"clerk-pw"_s);
    EXPECT_EQ(clerk->admin().FolderAdd(5, u"Mine"_s, {}, 2), 0);
    EXPECT_EQ(clerk->admin().ErrorMessage(), kNoPermission);
    // With the clerk's rights on folder 5 cleared, naming itself as acting user is still refused,
    // so no new Folders row appears.
    m_direct->Exec(u"UPDATE SecFolderDoc SET Folder_perm = 0 WHERE User_id = 3 AND Folder_ID = 5"_s);
    EXPECT_EQ(clerk->admin().FolderAdd(5, u"Mine"_s, {}, 3), 0);
    EXPECT_EQ(clerk->admin().ErrorMessage(), kNoPermission);
    EXPECT_EQ(m_direct->DCount(u"Folders"_s), 3);
}

TEST_P(RemoteArchive, MetadataOverTheWire)
{
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    TdocAdminClient& a = admin->admin();
    // Repeated words are stored once; the check below shows the duplicate March collapsed and the
    // Arabic word returned normalized.
    ASSERT_TRUE(a.UpdateDocKeywords(5, 10, u"invoice March أحمد March"_s, 2))
        << a.ErrorMessage().toStdString();
    QString words;
    ASSERT_TRUE(a.GetDocKeywords(10, words, 2));
    EXPECT_EQ(sortedWords(words), (QStringList{u"March"_s, u"invoice"_s, u"احمد"_s}));

    // Pairs are id;value joined by |; they come back ordered by field id, and the apostrophe
    // survives storage.
    ASSERT_TRUE(a.UpdateClassFieldsData(5, 10, u"3;O'Brien|2;KSA"_s, 2)) << a.ErrorMessage().toStdString();
    QString data;
    ASSERT_TRUE(a.GetClassFieldsData(10, 5, data));
    EXPECT_EQ(data, u"2;KSA|3;O'Brien"_s);

    ASSERT_TRUE(a.AddDocRelationShip(10, 11, 5, 2)) << a.ErrorMessage().toStdString();
    // A relationship is directional: 10 to 11 exists, 11 to 10 does not.
    EXPECT_TRUE(a.ISDocRelated(10, 11, 2));
    EXPECT_FALSE(a.ISDocRelated(11, 10, 2));

    QString list;
    ASSERT_TRUE(a.GetList(1, list));
    EXPECT_EQ(list, u"1.Egypt|2.KSA|3.UAE|4.US"_s);
    EXPECT_FALSE(a.CanDeleteVlaueLists(1));
    bool canModify = false;
    EXPECT_EQ(a.GetNextClassField_ID(1, 1, canModify), u"1"_s);
    EXPECT_TRUE(canModify);

    QString names;
    // Field names come back bracketed, in the order of the ids given, and become columns of the
    // DocList1 provider for the given condition.
    ASSERT_TRUE(a.AddCalssFieldsToDocListView(u"3|2"_s, u"(Doc_Store.Folder_id =5)"_s, names))
        << a.ErrorMessage().toStdString();
    EXPECT_EQ(names, u"[Name]|[Country]"_s);
    ClientDataSet documents(admin->connection(), u"DocList1"_s);
    ASSERT_TRUE(documents.open()) << documents.errorText().toStdString();
    ASSERT_EQ(documents.recordCount(), 2);
    for (int row = 0; row < documents.recordCount(); ++row) {
        // Only document 10 received field data above; the other document in folder 5 gets empty
        // strings.
        const bool first = documents.value(row, u"Doc_id"_s).toInt() == 10;
        EXPECT_EQ(documents.value(row, u"Name"_s).toString(), first ? u"O'Brien"_s : QString());
        EXPECT_EQ(documents.value(row, u"Country"_s).toString(), first ? u"KSA"_s : QString());
    }

    // The clerk may not view the secret folder, whatever condition it sends.
    auto clerk = loginAs(u"clerk"_s, u"clerk-pw"_s);
    // The call succeeds, but the list built from it holds no rows from folder 6.
    ASSERT_TRUE(clerk->admin().AddCalssFieldsToDocListView(u"3"_s, u"(Doc_Store.Folder_id =6)"_s, names));
    ClientDataSet secret(clerk->connection(), u"DocList1"_s);
    ASSERT_TRUE(secret.open()) << secret.errorText().toStdString();
    EXPECT_EQ(secret.recordCount(), 0);
}
