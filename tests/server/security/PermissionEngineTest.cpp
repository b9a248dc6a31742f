/*
 * Tests how TFolderDocSecurity resolves a principal's effective folder and document masks from
 * SecFolderDoc rows and the main masks in secUsers, and how its operations create, reset, copy,
 * move and delete those rows. The fixture seeds five principals with distinct main masks, and the
 * helpers insert rows, read one row's masks, count rows and read main masks. The resolution table
 * states the model: a user's own document row, then its own folder row, then its group's folder
 * row; with none of these, the main masks apply and the folder is hidden. A row whose masks are
 * zero once undefined bits are dropped counts as present but stops the search. The remaining tests
 * check writes, transactions, failures and two sessions assigning at once.
 */
#include "TFolderDocSecurity.h"

#include "TestDatabase.h"

#include <QRandomGenerator>

#include <algorithm>
#include <functional>
#include <optional>
#include <thread>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace {

// Principals every case of this suite starts with. Main masks differ from every row mask used,
// so a fall-back shows in the result.
constexpr int kGroup = 10;      // main folder 3, document 3
constexpr int kUser = 11;       // member of kGroup; main folder 4, document 8
constexpr int kPeer = 12;       // member of kGroup; main folder 1, document 64
constexpr int kOtherGroup = 20; // main folder 16, document 128
constexpr int kOtherUser = 21;  // member of kOtherGroup
// Folder and document ids used only inside SecFolderDoc rows; no Folders row is needed except in
// the sub-select test.
constexpr int kFolder = 5;
constexpr int kDoc = 50;

// One SecFolderDoc row; a doc of 0 makes it a folder row, any other value a row for that document
// in the folder.
struct Row
{
    int user;
    int folder;
    int doc;
    int folderPerm;
    int docPerm;
};

using Masks = std::pair<int, int>; // folder, document

class PermissionEngine : public ArchiveTest
{
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Arguments after the name are features, folder mask and document mask; the group's
        // features of 63 come back in SavingAGroupPushesItsMasksToEveryMemberRow.
        principal(kGroup, 0, u"Sales"_s, 63, 3, 3);
        principal(kUser, kGroup, u"ali"_s, 0, 4, 8);
        principal(kPeer, kGroup, u"mona"_s, 0, 1, 64);
        principal(kOtherGroup, 0, u"Audit"_s, 0, 16, 128);
        principal(kOtherUser, kOtherGroup, u"omar"_s, 0, 2, 2);
        // The engine works on the test's own connection, so rows the helpers insert are visible to
        // it at once.
        m_engine = std::make_unique<TFolderDocSecurity>(conn());
    }

    // Unlike the account fixture, these principals have no password column set.
    void principal(int id, int parent, const QString& name, int features, int folderPerm, int docPerm)
    {
        ASSERT_TRUE(
            conn().Exec(u"INSERT INTO secUsers (User_id, Parent_id, User_name, Features, Folder_perm, "
                        u"Doc_perm) VALUES (?, ?, ?, ?, ?, ?)"_s,
                        {id, parent, name, features, folderPerm, docPerm}))
            << conn().ErrorMessage().toStdString();
    }

    void rows(const std::vector<Row>& rows)
    {
        // The assertion stops at the first failed insert, naming the database error.
        for (const Row& r : rows)
            ASSERT_TRUE(
                conn().Exec(u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID, Folder_perm, Doc_perm) "
                            u"VALUES (?, ?, ?, ?, ?)"_s,
                            {r.user, r.folder, r.doc, r.folderPerm, r.docPerm}))
                << conn().ErrorMessage().toStdString();
    }

    // Matches the exact user, folder and document triple; nullopt tells a missing row apart from a
    // row of zeros, which is how tests check that a row is absent.
    std::optional<Masks> rowOf(int user, int folder, int doc)
    {
        const DbResult r =
            conn().query(u"SELECT Folder_perm, Doc_perm FROM SecFolderDoc WHERE User_id = ? AND "
                         u"Folder_ID = ? AND Doc_ID = ?"_s,
                         {user, folder, doc});
        if (r.rows.empty())
            return std::nullopt;
        return Masks{r.rows.front().value(0).toInt(), r.rows.front().value(1).toInt()};
    }

    // The default criterion "1 = 1" counts every row.
    qint64 rowCount(const QString& criteria = u"1 = 1"_s, const QVariantList& params = {})
    {
        return conn().DCount(u"SecFolderDoc"_s, Where(criteria, params));
    }

    // Features are read but dropped, so callers compare only the two masks.
    Masks mainOf(int principal)
    {
        qint32 features = 0, folderPerm = 0, docPerm = 0;
        engine().GetUserMainPerm(principal, features, folderPerm, docPerm);
        return {folderPerm, docPerm};
    }

    TFolderDocSecurity& engine() { return *m_engine; }

    std::unique_ptr<TFolderDocSecurity> m_engine;
};

VELLUMEX_ON_BOTH_BACKENDS(PermissionEngine);

// Features are passed as 0, so the expected record has only mask flags set.
TzSecUserInfo flagsOf(Masks masks)
{
    TzSecUserInfo info;
    GetUserPremRecValues({0, masks.first, masks.second}, info);
    return info;
}

// effective holds the expected folder and document masks; visible is what UserCanViewFolder should
// answer.
struct ResolutionCase
{
    const char* name;
    std::vector<Row> rows;
    int user;
    int folder;
    int doc;
    Masks effective;
    bool visible;
};

// The document row case shows the reach of a document row: with an own folder row of (1, 1) and a
// row of (2, 64) for kDoc, kDoc resolves to (2, 64) and kDoc + 1 to (1, 1). The undefined-bits
// cases show the defined range: 4095 keeps only 31 for the folder and 255 for the document, while
// 32 and 256 alone become zeros and fall back.
const ResolutionCase kResolutionCases[] = {
    {"NoRowOfUserOrGroupGivesMainButHides", {}, kUser, kFolder, 0, {4, 8}, false},
    {"OwnRowOfTwoZerosFallsBackToMainButHides",
     {{kUser, kFolder, 0, 0, 0}},
     kUser,
     kFolder,
     0,
     {4, 8},
     false},
    {"OwnRowOfZerosHidesTheGroupsRowToo",
     {{kUser, kFolder, 0, 0, 0}, {kGroup, kFolder, 0, 31, 255}},
     kUser,
     kFolder,
     0,
     {4, 8},
     false},
    {"OneZeroMaskDoesNotFallBack", {{kUser, kFolder, 0, 0, 5}}, kUser, kFolder, 0, {0, 5}, true},
    {"OwnFolderRowWinsOverGroupsEntirely",
     {{kUser, kFolder, 0, 1, 0}, {kGroup, kFolder, 0, 30, 255}},
     kUser,
     kFolder,
     0,
     {1, 0},
     true},
    {"OwnDocumentRowOverridesFolderRowForItsDocument",
     {{kUser, kFolder, 0, 1, 1}, {kUser, kFolder, kDoc, 2, 64}},
     kUser,
     kFolder,
     kDoc,
     {2, 64},
     true},
    {"OwnDocumentRowDoesNotReachOtherDocuments",
     {{kUser, kFolder, 0, 1, 1}, {kUser, kFolder, kDoc, 2, 64}},
     kUser,
     kFolder,
     kDoc + 1,
     {1, 1},
     true},
    {"OwnDocumentRowDoesNotChangeTheFolder",
     {{kUser, kFolder, kDoc, 2, 64}, {kGroup, kFolder, 0, 8, 16}},
     kUser,
     kFolder,
     0,
     {8, 16},
     true},
    {"OwnDocumentRowWithoutFolderRowApplies",
     {{kUser, kFolder, kDoc, 2, 4}, {kGroup, kFolder, 0, 8, 16}},
     kUser,
     kFolder,
     kDoc,
     {2, 4},
     true},
    {"GroupsDocumentRowIsIgnoredForMembers",
     {{kGroup, kFolder, 0, 1, 2}, {kGroup, kFolder, kDoc, 16, 128}},
     kUser,
     kFolder,
     kDoc,
     {1, 2},
     true},
    {"GroupsFolderRowAppliesToADocument", {{kGroup, kFolder, 0, 8, 16}}, kUser, kFolder, kDoc, {8, 16}, true},
    {"GroupsDocumentRowAloneGivesMainAndHides",
     {{kGroup, kFolder, kDoc, 16, 128}},
     kUser,
     kFolder,
     kDoc,
     {4, 8},
     false},
    {"AnotherGroupsRowDoesNotApply", {{kOtherGroup, kFolder, 0, 31, 255}}, kUser, kFolder, 0, {4, 8}, false},
    {"RowOfAnotherFolderDoesNotApply", {{kUser, kFolder + 1, 0, 31, 255}}, kUser, kFolder, 0, {4, 8}, false},
    {"TopLevelParentHasNoRowsSoMainDecides", {{kUser, kFolder, 0, 31, 255}}, kUser, 0, 0, {4, 8}, false},
    {"UndefinedBitsAloneCountAsZeros", {{kUser, kFolder, 0, 32, 256}}, kUser, kFolder, 0, {4, 8}, false},
    {"UndefinedBitsAreDropped", {{kUser, kFolder, 0, 4095, 4095}}, kUser, kFolder, 0, {31, 255}, true},
    {"AGroupUsesItsOwnRow", {{kGroup, kFolder, 0, 2, 2}}, kGroup, kFolder, 0, {2, 2}, true},
    {"AGroupWithoutRowHasItsMainAndNoFurtherFallBack",
     {{kUser, kFolder, 0, 31, 255}},
     kGroup,
     kFolder,
     0,
     {3, 3},
     false},
    {"AMissingUserHasNothing", {{kGroup, kFolder, 0, 31, 255}}, 99, kFolder, 0, {0, 0}, false},
};

} // namespace

TEST_P(PermissionEngine, ResolvesEveryCaseOfTheModel)
{
    for (const ResolutionCase& c : kResolutionCases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty table holding only its own rows.
        conn().Exec(u"DELETE FROM SecFolderDoc"_s);
        rows(c.rows);

        const TzSecUserInfo effective = engine().GetUserFolderDocPermissions(c.user, c.folder, c.doc);
        EXPECT_EQ(effective, flagsOf(c.effective)); // no id, name, parent or administration flags
        EXPECT_EQ(engine().UserCanViewFolder(c.user, c.folder, c.doc), c.visible);

        // The applicable row's masks: those of a visible row, zeros where nothing shows.
        qint32 folderPerm = -1, docPerm = -1;
        // The outputs start at -1, so a call that leaves them untouched fails the comparison.
        engine().GetUserFolderDocMainPerm(c.user, c.folder, c.doc, folderPerm, docPerm);
        EXPECT_EQ(Masks(folderPerm, docPerm), c.visible ? c.effective : Masks(0, 0));

        // ViewableFolders concerns folders only, so it is checked just for the folder cases.
        if (c.doc == 0) {
            EXPECT_EQ(engine().ViewableFolders(c.user).contains(c.folder), c.visible);
        }
    }
}

TEST_P(PermissionEngine, ViewableFoldersAgreeWithTheOneFolderRule)
{
    // Random rows over many folders, masks drawn from the interesting kinds: zero, undefined bits
    // only, a few flags, everything.
    const int maskChoices[] = {0, 0, 32, 1, 5, 4095};
    const int principals[] = {kGroup, kUser, kPeer, kOtherGroup, kOtherUser};
    // A fixed seed makes the draw the same on every run, so the final non-empty check holds.
    QRandomGenerator random(20240501);
    std::vector<Row> all;
    for (int folder = 1; folder <= 40; ++folder) {
        for (const int p : principals) {
            // About a third of principal and folder pairs get no row, and about a quarter of the
            // others also get a document row in that folder, numbered 700 plus the folder.
            if (random.bounded(3) == 0)
                continue;
            all.push_back({p, folder, 0, maskChoices[random.bounded(6)], maskChoices[random.bounded(6)]});
            if (random.bounded(4) == 0)
                all.push_back({p, folder, 700 + folder, maskChoices[random.bounded(6)], 0});
        }
    }
    rows(all);
    for (const int p : principals) {
        SCOPED_TRACE(p);
        QSet<qint32> oneByOne;
        // Folders 0 and 41 have no rows, so they test the hidden fall-back at both ends.
        for (int folder = 0; folder <= 41; ++folder) {
            if (engine().UserCanViewFolder(p, folder, 0))
                oneByOne.insert(folder);
        }
        // The set query must agree with the one-folder rule for every principal.
        EXPECT_EQ(engine().ViewableFolders(p), oneByOne);
        EXPECT_FALSE(oneByOne.isEmpty()); // the draw shows something to everyone
    }
    // A principal without a secUsers row sees no folder.
    EXPECT_TRUE(engine().ViewableFolders(99).isEmpty());
}

TEST_P(PermissionEngine, ViewableFoldersQueryServesAsASubSelect)
{
    // For kUser, folder 1 shows through the group's row, folder 2 is hidden by the user's own zero
    // row despite the group's, folder 3 shows by the user's own (0, 2) row, and folder 4 has no
    // rows.
    rows({{kGroup, 1, 0, 1, 0}, {kGroup, 2, 0, 1, 0}, {kUser, 2, 0, 0, 0}, {kUser, 3, 0, 0, 2}});
    for (int folder = 1; folder <= 4; ++folder)
        conn().Exec(u"INSERT INTO Folders (Folder_id, Parent_id, Caption) VALUES (?, 0, ?)"_s,
                    {folder, u"F%1"_s.arg(folder)});
    // The query comes back as SQL text with bound parameters, so it can be nested in a larger
    // statement as an IN sub-select.
    const BoundSql viewable = TFolderDocSecurity::ViewableFoldersQuery(kUser);
    const DbResult r = conn().query(u"SELECT Folder_id FROM Folders WHERE Folder_id IN ("_s + viewable.sql +
                                        u") ORDER BY Folder_id"_s,
                                    viewable.params);
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0].value(0).toInt(), 1);
    EXPECT_EQ(r.rows[1].value(0).toInt(), 3);
}

TEST_P(PermissionEngine, PrincipalsAreAssignedWithACopyOfTheirMainMasks)
{
    // A new folder row copies the principal's current main masks, (4, 8) for kUser.
    ASSERT_TRUE(engine().IntilizeUserFolderPerm(kUser, kFolder)) << engine().ErrorMsg().toStdString();
    EXPECT_EQ(rowOf(kUser, kFolder, 0), Masks(4, 8));

    // A row already there is kept, whatever the main masks say now.
    conn().Exec(u"UPDATE secUsers SET Folder_perm = 31 WHERE User_id = ?"_s, {kUser});
    EXPECT_TRUE(engine().IntilizeUserFolderPerm(kUser, kFolder));
    EXPECT_EQ(rowOf(kUser, kFolder, 0), Masks(4, 8));
    EXPECT_EQ(rowCount(), 1);

    // A document row copies the principal's folder row, assigning it to the folder first.
    ASSERT_TRUE(engine().InitializeUserDocPerm(kPeer, kFolder, kDoc));
    EXPECT_EQ(rowOf(kPeer, kFolder, 0), Masks(1, 64));
    EXPECT_EQ(rowOf(kPeer, kFolder, kDoc), Masks(1, 64));
    conn().Exec(u"UPDATE SecFolderDoc SET Doc_perm = 2 WHERE User_id = ? AND Doc_ID = ?"_s, {kPeer, kDoc});
    // An existing document row is left as it is, so the Doc_perm of 2 set above survives.
    EXPECT_TRUE(engine().InitializeUserDocPerm(kPeer, kFolder, kDoc));
    EXPECT_EQ(rowOf(kPeer, kFolder, kDoc), Masks(1, 2));

    // An existing document row is all that is needed: no folder row is made for it.
    rows({{kOtherUser, 7, kDoc, 1, 1}});
    EXPECT_TRUE(engine().InitializeUserDocPerm(kOtherUser, 7, kDoc));
    EXPECT_FALSE(rowOf(kOtherUser, 7, 0));
}

TEST_P(PermissionEngine, AssigningSomeoneWhoDoesNotExistFails)
{
    // A principal without a secUsers row is refused, the error names its id, and no row is
    // written.
    EXPECT_FALSE(engine().IntilizeUserFolderPerm(99, kFolder));
    EXPECT_TRUE(engine().ErrorMsg().contains(u"99"_s)) << engine().ErrorMsg().toStdString();
    EXPECT_FALSE(engine().InitializeUserDocPerm(98, kFolder, kDoc));
    EXPECT_TRUE(engine().ErrorMsg().contains(u"98"_s));
    EXPECT_EQ(rowCount(), 0);
}

TEST_P(PermissionEngine, NewMemberGetsEachGroupRowItLacks)
{
    rows({{kGroup, 1, 0, 1, 1},
          {kGroup, 2, 0, 2, 2},
          {kGroup, 2, kDoc, 3, 3},
          {kOtherGroup, 3, 0, 4, 4},
          {kUser, 2, 0, 9, 9}});
    // The member gains the group's folder row for folder 1 and its document row in folder 2; its
    // own folder-2 row is kept, and rows of another group are not copied.
    ASSERT_TRUE(engine().UpadateNewUserFolderDocPerm(kUser)) << engine().ErrorMsg().toStdString();
    EXPECT_EQ(rowOf(kUser, 1, 0), Masks(1, 1));
    EXPECT_EQ(rowOf(kUser, 2, 0), Masks(9, 9)); // held already: kept
    EXPECT_EQ(rowOf(kUser, 2, kDoc), Masks(3, 3));
    EXPECT_FALSE(rowOf(kUser, 3, 0));
    EXPECT_EQ(rowCount(u"User_id = ?"_s, {kUser}), 3);

    EXPECT_TRUE(engine().UpadateNewUserFolderDocPerm(kUser)); // a second call adds nothing
    EXPECT_EQ(rowCount(u"User_id = ?"_s, {kUser}), 3);
    EXPECT_TRUE(engine().UpadateNewUserFolderDocPerm(kGroup)); // a group has no group to copy from
    // Five seeded rows plus the two added for kUser; the calls for kGroup and the second call for
    // kUser add none.
    EXPECT_EQ(rowCount(), 7);
}

TEST_P(PermissionEngine, ResetToMainMasksCoversTheFolderOrOneDocument)
{
    rows({{kUser, kFolder, 0, 1, 1},
          {kUser, kFolder, kDoc, 2, 2},
          {kUser, kFolder, kDoc + 1, 3, 3},
          {kUser, 6, 0, 5, 5},
          {kPeer, kFolder, 0, 6, 6}});
    // A document id resets only that document's row to main masks, (4, 8); the folder row and
    // other document rows stay.
    ASSERT_TRUE(engine().UpdateUserFolderDocPerm(kUser, kFolder, kDoc));
    EXPECT_EQ(rowOf(kUser, kFolder, kDoc), Masks(4, 8));
    EXPECT_EQ(rowOf(kUser, kFolder, 0), Masks(1, 1));
    EXPECT_EQ(rowOf(kUser, kFolder, kDoc + 1), Masks(3, 3));

    // A document of 0 resets the folder row and every document row in it, but not rows in other
    // folders or of other principals.
    ASSERT_TRUE(engine().UpdateUserFolderDocPerm(kUser, kFolder, 0)); // the folder and all its documents
    EXPECT_EQ(rowOf(kUser, kFolder, 0), Masks(4, 8));
    EXPECT_EQ(rowOf(kUser, kFolder, kDoc + 1), Masks(4, 8));
    EXPECT_EQ(rowOf(kUser, 6, 0), Masks(5, 5));
    EXPECT_EQ(rowOf(kPeer, kFolder, 0), Masks(6, 6));
}

TEST_P(PermissionEngine, SavingAGroupPushesItsMasksToEveryMemberRow)
{
    rows({{kUser, 1, 0, 1, 1},
          {kUser, 2, kDoc, 2, 2},
          {kPeer, 3, 0, 0, 0},
          {kGroup, 1, 0, 7, 7},
          {kOtherUser, 1, 0, 9, 9}});
    // Every row of each member of the group takes the group's own main masks, (3, 3), including
    // the zero row of kPeer.
    ASSERT_TRUE(engine().OverrideChildrenPremissions(kGroup, 0, 0, 0)) << engine().ErrorMsg().toStdString();
    const std::vector<std::tuple<int, int, int>> memberRows{{kUser, 1, 0}, {kUser, 2, kDoc}, {kPeer, 3, 0}};
    for (const auto& [user, folder, doc] : memberRows)
        EXPECT_EQ(rowOf(user, folder, doc), Masks(3, 3)) << user << " " << folder;
    EXPECT_EQ(rowOf(kGroup, 1, 0), Masks(7, 7));     // the group's own rows stay
    EXPECT_EQ(rowOf(kOtherUser, 1, 0), Masks(9, 9)); // so do other groups' members
    const auto allMainOf = [&](int principal) {
        TzSecMasks m;
        engine().GetUserMainPerm(principal, m.Features, m.Folder_perm, m.Doc_perm);
        return m;
    };
    const TzSecMasks groupsOwn{63, 3, 3};
    // With zero masks given, members' main masks become the group's own: features 63, folder 3,
    // document 3.
    EXPECT_EQ(allMainOf(kPeer), groupsOwn);
    EXPECT_EQ(mainOf(kOtherUser), Masks(2, 2));

    // Given masks go to the members' main masks; the rows still take the group's own.
    ASSERT_TRUE(engine().OverrideChildrenPremissions(kGroup, 1, 2, 4));
    const TzSecMasks given{1, 2, 4};
    EXPECT_EQ(allMainOf(kUser), given);
    EXPECT_EQ(rowOf(kUser, 1, 0), Masks(3, 3));
}

TEST_P(PermissionEngine, OnlyAGroupHasMembersToOverride)
{
    // Every group has Parent_id 0: "members" of principal 0 would be all groups.
    rows({{kGroup, 1, 0, 7, 7}, {kOtherGroup, 1, 0, 9, 9}, {kUser, 1, 0, 1, 1}});
    // Principal 0 has no group row, kUser is a member, and 99 has no row, so none of them is a
    // group with members.
    for (const int notAGroup : {0, kUser, 99}) {
        SCOPED_TRACE(notAGroup);
        EXPECT_FALSE(engine().OverrideChildrenPremissions(notAGroup, 0, 0, 0));
        EXPECT_FALSE(engine().ErrorMsg().isEmpty());
        EXPECT_FALSE(engine().UpdUserFoldDocPermChild(notAGroup));
    }
    EXPECT_EQ(rowOf(kGroup, 1, 0), Masks(7, 7));
    EXPECT_EQ(rowOf(kOtherGroup, 1, 0), Masks(9, 9));
    EXPECT_EQ(rowOf(kUser, 1, 0), Masks(1, 1));
    EXPECT_EQ(mainOf(kGroup), Masks(3, 3));
    EXPECT_EQ(mainOf(kOtherGroup), Masks(16, 128));
}

TEST_P(PermissionEngine, CopyingPermissionsChangesOnlyRowsTheTargetHas)
{
    // The target kPeer has rows in folders 2 and 4, and the source kUser has rows in folders 1 and
    // 2.
    rows({{kUser, 1, 0, 1, 1},
          {kUser, 2, 0, 2, 2},
          {kUser, 2, kDoc, 3, 3},
          {kPeer, 2, 0, 0, 0},
          {kPeer, 2, kDoc, 0, 0},
          {kPeer, 4, 0, 5, 5}});
    // Only rows held by both take the source's masks, so the two folder-2 rows change and the
    // folder-4 row stays.
    ASSERT_TRUE(engine().CopyUserPermitions(kUser, kPeer)) << engine().ErrorMsg().toStdString();
    EXPECT_EQ(rowOf(kPeer, 2, 0), Masks(2, 2));
    EXPECT_EQ(rowOf(kPeer, 2, kDoc), Masks(3, 3));
    EXPECT_EQ(rowOf(kPeer, 4, 0), Masks(5, 5)); // the source has no such row
    EXPECT_FALSE(rowOf(kPeer, 1, 0));           // and nothing is added

    ASSERT_TRUE(engine().CopyUserPermitions(kUser, kOtherUser)); // a target without rows
    EXPECT_EQ(rowCount(u"User_id = ?"_s, {kOtherUser}), 0);
    EXPECT_EQ(rowCount(), 6);
}

TEST_P(PermissionEngine, AMovedDocumentTakesOnlyTheMoversRowAlong)
{
    rows({{kUser, 1, kDoc, 1, 1}, {kPeer, 1, kDoc, 2, 2}, {kUser, 2, kDoc, 9, 9}, {kUser, 1, 0, 4, 4}});
    // The mover's document row leaves folder 1 for folder 2, replacing the row already there;
    // other users' rows for the document and the mover's folder row stay.
    ASSERT_TRUE(engine().ChangeDocParentIDPerm(kUser, 1, 2, kDoc)) << engine().ErrorMsg().toStdString();
    EXPECT_EQ(rowOf(kUser, 2, kDoc), Masks(1, 1)); // replaced the row an earlier move left there
    EXPECT_FALSE(rowOf(kUser, 1, kDoc));
    EXPECT_EQ(rowOf(kPeer, 1, kDoc), Masks(2, 2));
    EXPECT_EQ(rowOf(kUser, 1, 0), Masks(4, 4));

    EXPECT_TRUE(engine().ChangeDocParentIDPerm(kOtherUser, 1, 2, kDoc)); // no row: nothing to move
    EXPECT_FALSE(engine().ChangeDocParentIDPerm(kUser, 2, 1, 0));        // folder rows never move
    EXPECT_EQ(rowOf(kUser, 1, 0), Masks(4, 4));
    // Four rows less the one replaced leave three.
    EXPECT_EQ(rowCount(), 3);
}

TEST_P(PermissionEngine, DeletionsRemoveTheirRows)
{
    // The starting rows, restored before each case.
    const std::vector<Row> start{{kUser, 1, 0, 1, 1},    {kUser, 1, kDoc, 1, 1},     {kPeer, 1, kDoc, 1, 1},
                                 {kPeer, 3, kDoc, 1, 1}, {kUser, 1, kDoc + 1, 1, 1}, {kGroup, 1, 0, 1, 1},
                                 {kGroup, 2, 0, 1, 1},   {kUser, 2, 0, 1, 1}};
    struct Case
    {
        const char* name;
        std::function<bool(TFolderDocSecurity&)> operation;
        std::vector<std::tuple<int, int, int>> gone;
    };
    const Case cases[] = {
        // Every row of the document, also those kept under a folder it has left.
        {"Document",
         [](TFolderDocSecurity& e) { return e.DelUserDocPermAfetrDeleteDoc(kOtherUser, 1, kDoc); },
         {{kUser, 1, kDoc}, {kPeer, 1, kDoc}, {kPeer, 3, kDoc}}},
        {"FolderRowsOnly",
         [](TFolderDocSecurity& e) { return e.DelUserDocPermAfetrDeleteDoc(kUser, 1, 0); },
         {{kUser, 1, 0}, {kGroup, 1, 0}}},
        {"Folder",
         [](TFolderDocSecurity& e) { return e.DelUserFolderPermAfetrDeleteFolder(kOtherUser, 1); },
         {{kUser, 1, 0}, {kUser, 1, kDoc}, {kPeer, 1, kDoc}, {kUser, 1, kDoc + 1}, {kGroup, 1, 0}}},
        {"Group",
         [](TFolderDocSecurity& e) { return e.EmptyDeletedUserFolderDocPerm(kGroup); },
         {{kGroup, 1, 0}, {kGroup, 2, 0}}},
        {"User",
         [](TFolderDocSecurity& e) { return e.EmptyDeletedUserFolderDocPerm(kUser); },
         {{kUser, 1, 0}, {kUser, 1, kDoc}, {kUser, 1, kDoc + 1}, {kUser, 2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        conn().Exec(u"DELETE FROM SecFolderDoc"_s);
        rows(start);
        ASSERT_TRUE(c.operation(engine())) << engine().ErrorMsg().toStdString();
        for (const Row& r : start) {
            // A row counts as removed when its triple is in the case's list, and every other
            // starting row must still be there.
            const bool removed =
                std::find(c.gone.begin(), c.gone.end(), std::tuple(r.user, r.folder, r.doc)) != c.gone.end();
            EXPECT_EQ(rowOf(r.user, r.folder, r.doc).has_value(), !removed)
                << r.user << " " << r.folder << " " << r.doc;
        }
    }
}

TEST_P(PermissionEngine, NewFolderAssignsCreatorThenTheList)
{
    // The creator gets its own main masks first; the list splits on '|', skips empty fields, and
    // yields one row for the repeated 12.
    ASSERT_TRUE(engine().AssignFolderPrincipals(kUser, kFolder, u"|12||20|12|"_s))
        << engine().ErrorMsg().toStdString();
    EXPECT_EQ(rowOf(kUser, kFolder, 0), Masks(4, 8));
    EXPECT_EQ(rowOf(kPeer, kFolder, 0), Masks(1, 64));
    EXPECT_EQ(rowOf(kOtherGroup, kFolder, 0), Masks(16, 128));
    EXPECT_EQ(rowCount(), 3);

    // A list naming no principal, or not an id at all, assigns nobody, the creator included.
    for (const QString& list : {u"12|99"_s, u"12|x"_s}) {
        EXPECT_FALSE(engine().AssignFolderPrincipals(kUser, kFolder + 1, list)) << list.toStdString();
        EXPECT_FALSE(engine().ErrorMsg().isEmpty());
    }
    EXPECT_EQ(rowCount(u"Folder_ID = ?"_s, {kFolder + 1}), 0);
}

TEST_P(PermissionEngine, AFolderEditsListReplacesItsAssignments)
{
    rows({{kUser, kFolder, 0, 31, 255},
          {kPeer, kFolder, 0, 9, 9},
          {kPeer, kFolder, kDoc, 2, 2},
          {kPeer, 6, 0, 9, 9}});
    // An empty list leaves the folder's rows untouched and still reports success.
    EXPECT_TRUE(engine().ReplaceFolderAssignments(kFolder, QString())); // no list: nothing changes
    EXPECT_EQ(rowCount(), 4);

    // The acting user left out of the list loses its row; the re-assigned start from main masks.
    ASSERT_TRUE(engine().ReplaceFolderAssignments(kFolder, u"12|20"_s)) << engine().ErrorMsg().toStdString();
    EXPECT_FALSE(rowOf(kUser, kFolder, 0));
    EXPECT_EQ(rowOf(kPeer, kFolder, 0), Masks(1, 64));
    EXPECT_EQ(rowOf(kOtherGroup, kFolder, 0), Masks(16, 128));
    EXPECT_EQ(rowOf(kPeer, kFolder, kDoc), Masks(2, 2)); // document rows are not assignments
    EXPECT_EQ(rowOf(kPeer, 6, 0), Masks(9, 9));
    // With its row removed, kUser resolves to its main masks; only the flags are compared here,
    // not visibility.
    EXPECT_EQ(engine().GetUserFolderDocPermissions(kUser, kFolder, 0), flagsOf({4, 8})); // its main masks now

    // A list with an unknown id changes nothing, so the assignments made by the previous call
    // remain.
    EXPECT_FALSE(engine().ReplaceFolderAssignments(kFolder, u"11|99"_s)); // refused whole
    EXPECT_TRUE(rowOf(kOtherGroup, kFolder, 0));
    EXPECT_FALSE(rowOf(kUser, kFolder, 0));
}

TEST_P(PermissionEngine, WorkJoinsTheCallersTransaction)
{
    // Both engine writes run inside the caller's transaction; the throw makes Transaction return
    // false and roll everything back.
    EXPECT_FALSE(conn().Transaction([&] {
        ASSERT_TRUE(engine().IntilizeUserFolderPerm(kUser, kFolder));
        ASSERT_TRUE(engine().OverrideChildrenPremissions(kGroup, 1, 1, 1));
        throw DbError(u"the caller's next step failed"_s);
    }));
    EXPECT_EQ(rowCount(), 0);
    // The rollback also undoes the override of members' main masks.
    EXPECT_EQ(mainOf(kUser), Masks(4, 8));
}

TEST_P(PermissionEngine, FailuresAreReportedNotSwallowed)
{
    // With the connection closed, every write must return false and leave a message.
    conn().Close();
    const std::pair<const char*, std::function<bool()>> operations[] = {
        {"IntilizeUserFolderPerm",
         [&] {
             return engine().IntilizeUserFolderPerm(kUser, 1);
         }},
        {"InitializeUserDocPerm",
         [&] {
             return engine().InitializeUserDocPerm(kUser, 1, kDoc);
         }},
        {"UpadateNewUserFolderDocPerm",
         [&] {
             return engine().UpadateNewUserFolderDocPerm(kUser);
         }},
        {"UpdateUserFolderDocPerm",
         [&] {
             return engine().UpdateUserFolderDocPerm(kUser, 1, 0);
         }},
        {"OverrideChildrenPremissions",
         [&] {
             return engine().OverrideChildrenPremissions(kGroup, 0, 0, 0);
         }},
        {"CopyUserPermitions",
         [&] {
             return engine().CopyUserPermitions(kUser, kPeer);
         }},
        {"ChangeDocParentIDPerm",
         [&] {
             return engine().ChangeDocParentIDPerm(kUser, 1, 2, kDoc);
         }},
        {"DelUserDocPermAfetrDeleteDoc",
         [&] {
             return engine().DelUserDocPermAfetrDeleteDoc(kUser, 1, kDoc);
         }},
        {"DelUserFolderPermAfetrDeleteFolder",
         [&] {
             return engine().DelUserFolderPermAfetrDeleteFolder(kUser, 1);
         }},
        {"EmptyDeletedUserFolderDocPerm",
         [&] {
             return engine().EmptyDeletedUserFolderDocPerm(kUser);
         }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(operation());
        EXPECT_FALSE(engine().ErrorMsg().isEmpty());
    }
    // A read that cannot be made is an error, never "no row" (which would mean main masks).
    EXPECT_THROW(engine().GetUserFolderDocPermissions(kUser, 1, 0), DbError);
}

TEST_P(PermissionEngine, SessionsAssigningAtOnceMakeOneRowEach)
{
    // A second connection and engine, so two sessions write SecFolderDoc concurrently.
    Tx11AdoConnection second(database().params());
    ASSERT_TRUE(second.Open()) << second.ErrorMessage().toStdString();
    TFolderDocSecurity other(second);
    bool allDone = true;
    std::thread racer([&] {
        for (int folder = 1; folder <= 25; ++folder)
            allDone = other.InitializeUserDocPerm(kUser, folder, kDoc) && allDone;
    });
    bool mine = true;
    for (int folder = 1; folder <= 25; ++folder)
        mine = engine().IntilizeUserFolderPerm(kUser, folder) && mine;
    racer.join();
    EXPECT_TRUE(mine) << engine().ErrorMsg().toStdString();
    EXPECT_TRUE(allDone) << other.ErrorMsg().toStdString();
    // Both sessions create the folder rows of kUser, one directly and one before its document
    // rows, yet each folder ends with one folder row and one document row.
    EXPECT_EQ(rowCount(u"Doc_ID = 0"_s), 25);
    EXPECT_EQ(rowCount(u"Doc_ID = ?"_s, {kDoc}), 25);
}

TEST_P(PermissionEngine, RowTextNamesItsPrincipalAndNothingElse)
{
    // kUser has a folder row of (9, 5) and kGroup a document row for kDoc.
    rows({{kUser, kFolder, 0, 9, 5}, {kGroup, kFolder, kDoc, 1, 1}});
    TzSecUserInfo expected = flagsOf({9, 5});
    expected.User_id = kUser;
    expected.User_name = u"ali"_s;
    // The row text holds the principal's id, name and that row's masks.
    EXPECT_EQ(engine().GetFolderDOCPermisionsStr(kUser, kFolder, 0), RecToString(expected));
    // Only the exact row is read: kUser has no row for kDoc, and kPeer no row of its own, so
    // neither falls back to a folder or group row.
    EXPECT_EQ(engine().GetFolderDOCPermisionsStr(kUser, kFolder, kDoc), QString()); // no fall-back
    EXPECT_EQ(engine().GetFolderDOCPermisionsStr(kPeer, kFolder, 0), QString());

    const std::optional<TzSecUserInfo> info = engine().GetUserInfo(kUser);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->User_name, u"ali"_s);
    // GetUserInfo reports Parent_ID 0 for kUser even though it belongs to kGroup, and its masks
    // are the main ones with features 0.
    EXPECT_EQ(info->Parent_ID, 0);
    EXPECT_EQ(GetUserPremMainValues(*info), (TzSecMasks{0, 4, 8}));
    // An id without a secUsers row gives nullopt.
    EXPECT_FALSE(engine().GetUserInfo(99));
}
