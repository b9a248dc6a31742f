// The effective-permissions method against the permission engine's own per-folder decision, on a
// randomised archive, and who may ask it.
#include "AdminFixture.h"

#include "PermissionRights.h"
#include "TFolderDocSecurity.h"
#include "Tx11AdoConnection.h"

#include <random>

using namespace Qt::Literals::StringLiterals;

// The fixture adds nothing; it only names the suite.
class EffectivePermissions : public AdminWindows
{
};

TEST_P(EffectivePermissions, AnswerEqualsTheEnginePerFolder)
{
    // Each run uses a new seed, and the trace prints it, so a failure shows which random archive
    // produced it.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    auto pick = [&](int n) {
        return int(random() % unsigned(n));
    };
    // Masks with bits above the defined ones now and then, and zeros.
    auto mask = [&](int bits) {
        // A mask is 0 with chance 1/4, any 12-bit value with chance 3/16 (so it can carry
        // undefined bits), and otherwise a value from 0 to bits.
        return pick(4) == 0 ? 0 : pick(4) == 0 ? pick(4096) : pick(bits + 1);
    };

    QList<qint32> folders{1, 5, 6};
    // Folders 20 to 44 each hang under a folder picked from those that already exist, so every new
    // folder sits somewhere below 1, 5 or 6.
    for (qint32 f = 20; f < 45; ++f) {
        exec(u"INSERT INTO Folders (Folder_id, Parent_id, Caption, Folder_Code) VALUES (?, ?, ?, '')"_s,
             {f, folders.at(pick(int(folders.size()))), u"F"_s + QString::number(f)});
        folders.append(f);
    }
    exec(u"INSERT INTO secUsers (User_id, Parent_id, User_name, Features, Folder_perm, Doc_perm) "
         u"VALUES (20, 0, 'Group20', 0, ?, ?)"_s,
         {mask(31), mask(255)});
    QList<qint32> principals{1, 2, 3, 4, 20};
    // Users 21 and 22 join the new group 20, and user 23 joins group 4.
    for (const auto& [user, group] : {std::pair{21, 20}, std::pair{22, 20}, std::pair{23, 4}}) {
        exec(u"INSERT INTO secUsers (User_id, Parent_id, User_name, Features, Folder_perm, Doc_perm) "
             u"VALUES (?, ?, ?, 0, ?, ?)"_s,
             {user, group, u"u"_s + QString::number(user), mask(31), mask(255)});
        principals.append(user);
    }
    // The archive's own rows are removed, so only the random rows below decide.
    exec(u"DELETE FROM SecFolderDoc"_s);
    for (qint32 p : principals) {
        for (qint32 f : folders) {
            // About a third of the principal–folder pairs get no row, so the answer must also come
            // from group rows and from the main masks.
            if (pick(3) == 0)
                continue;
            exec(
                u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID, Folder_perm, Doc_perm) VALUES (?, ?, 0, ?, ?)"_s,
                {p, f, mask(31), mask(255)});
            if (pick(4) == 0) // a document row, which never decides a folder
                exec(u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID, Folder_perm, Doc_perm) "
                     u"VALUES (?, ?, 10, ?, ?)"_s,
                     {p, f, mask(31), mask(255)});
        }
    }

    // The engine reads the archive directly, while the answer comes through the administrator's
    // client session, so the two paths are compared.
    TFolderDocSecurity engine(*m_direct);
    for (qint32 p : principals) {
        SCOPED_TRACE(::testing::Message() << "principal " << p);
        // Folder 0 asks for every folder, so the answer must hold one entry per folder.
        const auto answer = ParseEffectivePermissions(m_admin->security().GetEffectivePermissions(p, 0));
        ASSERT_EQ(answer.size(), size_t(folders.size()));
        for (const EffectiveFolderRights& e : answer) {
            ASSERT_TRUE(folders.contains(e.folder));
            const TzSecMasks engineMasks =
                GetUserPremMainValues(engine.GetUserFolderDocPermissions(p, e.folder, 0));
            EXPECT_EQ(e.folderPerm, engineMasks.Folder_perm) << "folder " << e.folder;
            EXPECT_EQ(e.docPerm, engineMasks.Doc_perm) << "folder " << e.folder;
            EXPECT_EQ(e.visible, engine.UserCanViewFolder(p, e.folder, 0)) << "folder " << e.folder;
            // A folder is visible exactly when a row, either the principal's own or its group's,
            // decides it.
            EXPECT_EQ(e.visible, e.source != EffectiveFolderRights::Source::MainMasks);
        }
        // Asking for one folder must give exactly that folder.
        const qint32 one = folders.at(pick(int(folders.size())));
        const auto single = ParseEffectivePermissions(m_admin->security().GetEffectivePermissions(p, one));
        ASSERT_EQ(single.size(), 1u);
        EXPECT_EQ(single.front().folder, one);
    }
}

TEST_P(EffectivePermissions, OthersRightsNeedCanEditPerm)
{
    auto clerk = loginWithFeatures(4 | 32); // CanAddUser and CanViewUserLog, not CanEditPerm
    // The clerk, user 3, may ask about himself but not about user 2.
    EXPECT_FALSE(clerk->security().GetEffectivePermissions(3, 0).isEmpty());
    EXPECT_TRUE(clerk->security().GetEffectivePermissions(2, 0).isEmpty());
    EXPECT_EQ(clerk->security().ErrorMessage(), u"You have no premission to do this task"_s);
    // Even the administrator gets an empty answer and an error for user 99, which does not exist.
    EXPECT_TRUE(m_admin->security().GetEffectivePermissions(99, 0).isEmpty());
    EXPECT_FALSE(m_admin->security().ErrorMessage().isEmpty());
}

VELLUMEX_ON_BOTH_BACKENDS(EffectivePermissions);
