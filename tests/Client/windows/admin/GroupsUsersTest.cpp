// The Groups & Users window and the account dialogs against the loopback archive: admin (2) in
// group Admins (1), clerk (3) in group Clerks (4).
#include "AdminFixture.h"

#include "Abortable.h"
#include "TGroupDetails.h"
#include "TGroupsUsersSec.h"
#include "TPermissionPanels.h"
#include "TUserDetails.h"
#include "Tx11BitBtn.h"
#include "Tx11CheckBox.h"
#include "Tx11Edit.h"
#include "Tx11EditButton.h"
#include "Tx11dbEdit.h"
#include "Tx11dbTreeView.h"
#include "TxDataSource.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kNoPermission = u"You have no premission to do this task"_s;

// Types the text as one key event (QTest's key clicks know only Latin-1 keys).
void type(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    // The whole text goes in one event with key code 0. selectAll above makes the text replace the
    // box's contents.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(box, &press);
}

} // namespace

class GroupsUsers : public AdminWindows
{
protected:
    bool canLogin(const QString& user, const QString& password)
    {
        // A new connection, apart from m_admin, so the result reflects only the stored password.
        auto session = connect();
        return session->login(user, password);
    }
};

TEST_P(GroupsUsers, TaskMenuFollowsTheSelection)
{
    TGroupsUsersSec window(*m_admin);
    EXPECT_EQ(window.tree()->topLevelItemCount(), 2); // Admins and Clerks
    EXPECT_TRUE(window.tree()->selectedItems().isEmpty());
    // With nothing selected, the menu is refused before it is built.
    EXPECT_FALSE(RunAbortable([&] { window.prepareTaskMenu(); }));
    EXPECT_EQ(shown(), QStringList{u"Please select user or group first."_s});

    // Item 3 is the clerk user: a user offers no adding but does offer its log.
    ASSERT_TRUE(window.tree()->SelectItem(3));
    window.prepareTaskMenu();
    const auto visible = [&](const char16_t* name) {
        return window.menuItem(QString::fromUtf16(name))->isVisible();
    };
    EXPECT_FALSE(visible(u"mAddgroup"));
    EXPECT_FALSE(visible(u"mAdduser"));
    EXPECT_TRUE(visible(u"mDelete"));
    EXPECT_TRUE(visible(u"mModify"));
    EXPECT_TRUE(visible(u"mLog"));

    // Item 4 is the Clerks group: a group offers adding and no log.
    ASSERT_TRUE(window.tree()->SelectItem(4));
    window.prepareTaskMenu();
    EXPECT_TRUE(visible(u"mAddgroup"));
    EXPECT_TRUE(visible(u"mAdduser"));
    EXPECT_FALSE(visible(u"mLog"));
    // The effective view shows the group's folders.
    EXPECT_GT(window.effectiveView()->topLevelItemCount(), 0);
}

TEST_P(GroupsUsers, DeletionRules)
{
    // Group 9 has no users but has one folder row, so deleting it must also remove that row.
    exec(u"INSERT INTO secUsers (User_id, Parent_id, User_name, Features, Folder_perm, Doc_perm) "
         u"VALUES (9, 0, 'Empty', 0, 1, 1)"_s);
    exec(
        u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID, Folder_perm, Doc_perm) VALUES (9, 5, 0, 1, 1)"_s);
    TGroupsUsersSec window(*m_admin);

    // A group with users: message 1, whatever the server would allow.
    ASSERT_TRUE(window.tree()->SelectItem(4));
    EXPECT_FALSE(RunAbortable([&] { window.Delete(); }));
    EXPECT_EQ(shown(), QStringList{u"This Group contain groups or users"_s});
    // A user the server keeps (a document names it): message 4.
    exec(u"UPDATE Doc_Store SET User_id = 2 WHERE Doc_id = 10"_s);
    ASSERT_TRUE(window.tree()->SelectItem(2));
    window.Delete();
    EXPECT_EQ(shown(), QStringList{u"You can't delete this record it has related data"_s});

    ASSERT_TRUE(window.tree()->SelectItem(9));
    // With No as the answer, both the user row and its folder row remain.
    answer(false);
    window.Delete();
    EXPECT_EQ(shown(), QStringList{u"This record will be deleted : \r\nEmpty\r\n Are you sure?"_s});
    EXPECT_EQ(lookup(u"SELECT COUNT(*) FROM secUsers WHERE User_id = 9"_s).toInt(), 1);
    EXPECT_EQ(lookup(u"SELECT COUNT(*) FROM SecFolderDoc WHERE User_id = 9"_s).toInt(), 1);

    ASSERT_TRUE(window.tree()->SelectItem(9));
    answer(true);
    window.Delete();
    // This only drains the confirmation text, so it does not leak into later checks.
    shown();
    EXPECT_EQ(lookup(u"SELECT COUNT(*) FROM secUsers WHERE User_id = 9"_s).toInt(), 0);
    EXPECT_EQ(lookup(u"SELECT COUNT(*) FROM SecFolderDoc WHERE User_id = 9"_s).toInt(), 0);
    EXPECT_EQ(window.tree()->nodeOf(9), nullptr);
}

TEST_P(GroupsUsers, PasswordsOfAnExistingUser)
{
    const QString stored = lookup(u"SELECT User_pass FROM secUsers WHERE User_id = 3"_s).toString();
    const QString longPassword = u"كلمة سر أطول من خمسة عشر حرفا | ; ' \" 🙂"_s;
    const struct
    {
        const char* name;
        QString password, confirm;
        QStringList messages;
        bool accepted;
    } cases[] = {
        {"mismatch", u"new-one"_s, u"new-two"_s, {u"Password not the same"_s}, false},
        {"blank", u"   "_s, u"x"_s, {u"Password is empty"_s}, false},
        {"untouched", QString(), QString(), {}, true},
        {"changed", longPassword, longPassword, {}, true},
    };
    // Each case opens a new dialog and types "555" plus the first three letters of its name. Only
    // the last case is stored, which is why the phone is read as "555cha" at the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TUserDetails dialog(*m_admin, 3, 4, 0, 0, 0);
        EXPECT_TRUE(dialog.edPassword()->text().isEmpty());
        EXPECT_EQ(dialog.lblGroup()->text(), u"Clerks"_s);
        type(dialog.edPhone(), u"555"_s + QString::fromLatin1(c.name).left(3));
        // A null password marks the "untouched" case; "   " in the "blank" case is not null and is
        // typed.
        if (!c.password.isNull()) {
            type(dialog.edPassword(), c.password);
            type(dialog.edConfirm(), c.confirm);
        }
        ASSERT_TRUE(dialog.btnOk()->isEnabled());
        dialog.btnOk()->click();
        EXPECT_EQ(shown(), c.messages);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        if (!c.accepted) {
            EXPECT_TRUE(dialog.source()->isEditing()); // left open for correction
        }
    }
    // After the loop the stored password differs, the old one no longer logs in and the long one
    // does.
    EXPECT_NE(lookup(u"SELECT User_pass FROM secUsers WHERE User_id = 3"_s).toString(), stored);
    EXPECT_FALSE(canLogin(u"clerk"_s, u"clerk-pw"_s));
    EXPECT_TRUE(canLogin(u"clerk"_s, longPassword));
    EXPECT_EQ(lookup(u"SELECT Phone FROM secUsers WHERE User_id = 3"_s).toString(), u"555cha"_s);
}

TEST_P(GroupsUsers, NamesAreUniqueOverUsersAndGroups)
{
    {
        TUserDetails dialog(*m_admin, 3, 4, 0, 0, 0);
        // "ADMINS" is refused because of the group "Admins", so the check covers groups as well as
        // users and ignores case.
        type(dialog.edUserName(), u"ADMINS"_s);
        dialog.btnOk()->click();
        EXPECT_EQ(shown(), QStringList{u"User name already exist"_s});
        dialog.btnCancel()->click();
    }
    {
        TGroupDetails dialog(*m_admin, 4);
        type(dialog.edGroupName(), u"admin"_s);
        dialog.btnOk()->click();
        EXPECT_EQ(shown(), QStringList{u"Group name already Exist"_s});
        type(dialog.edGroupName(), u" "_s);
        dialog.btnOk()->click();
        EXPECT_EQ(shown(), QStringList{u"Invalid group name"_s});
    }
    // Neither dialog stored its name.
    EXPECT_EQ(lookup(u"SELECT User_name FROM secUsers WHERE User_id = 3"_s).toString(), u"clerk"_s);
    EXPECT_EQ(lookup(u"SELECT User_name FROM secUsers WHERE User_id = 4"_s).toString(), u"Clerks"_s);
}

TEST_P(GroupsUsers, NewGroupAndUserFromTheWindow)
{
    TGroupsUsersSec window(*m_admin);
    ModalDriver driver;
    driver.then([](QDialog* d) {
        auto* dialog = qobject_cast<TGroupDetails*>(d);
        ASSERT_NE(dialog, nullptr);
        // A new group starts with every box ticked, and it is stored as Features 63, folder 31 and
        // document 255.
        for (const char16_t* box : {u"GGAdd", u"GViewUserLog", u"FAssign", u"DLock"})
            EXPECT_TRUE(dialog->permissions()->box(QString::fromUtf16(box))->isChecked());
        type(dialog->edGroupName(), u"Auditors"_s);
        dialog->btnOk()->click();
    });
    window.AddGroup();
    const QVariant group = lookup(u"SELECT User_id FROM secUsers WHERE User_name = 'Auditors'"_s);
    ASSERT_TRUE(group.isValid());
    EXPECT_EQ(lookup(u"SELECT Features FROM secUsers WHERE User_id = ?"_s, {group}).toInt(), 63);
    EXPECT_EQ(lookup(u"SELECT Folder_perm FROM secUsers WHERE User_id = ?"_s, {group}).toInt(), 31);
    EXPECT_EQ(lookup(u"SELECT Doc_perm FROM secUsers WHERE User_id = ?"_s, {group}).toInt(), 255);
    EXPECT_NE(window.tree()->nodeOf(group.toInt()), nullptr);

    // A new user starts with its group's masks and needs a password.
    exec(u"UPDATE secUsers SET Features = 4, Folder_perm = 3, Doc_perm = 9 WHERE User_id = ?"_s, {group});
    // The group's masks are changed in the archive, and Refresh makes the window read them before
    // the user is added.
    window.Refresh();
    ASSERT_TRUE(window.tree()->SelectItem(group.toInt()));
    driver.then([this](QDialog* d) {
        auto* dialog = qobject_cast<TUserDetails*>(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->permissions()->box(u"FAdd"_s)->isChecked());
        EXPECT_FALSE(dialog->permissions()->box(u"FMove"_s)->isChecked());
        EXPECT_EQ(dialog->permissions()->box(u"GAddUser"_s), nullptr); // no administration boxes
        type(dialog->edUserName(), u"auditor"_s);
        dialog->btnOk()->click();
        EXPECT_EQ(shown(), QStringList{u"Password is empty"_s});
        type(dialog->edPassword(), u"a"_s);
        type(dialog->edConfirm(), u"a"_s);
        dialog->btnOk()->click();
    });
    window.AddUser();
    const QVariant user = lookup(u"SELECT User_id FROM secUsers WHERE User_name = 'auditor'"_s);
    ASSERT_TRUE(user.isValid());
    EXPECT_EQ(lookup(u"SELECT Parent_id FROM secUsers WHERE User_id = ?"_s, {user}), group);
    // The packed value 4 + 300 + 90000 means Features 4, folder mask 3 and document mask 9, the
    // group's values.
    EXPECT_EQ(
        lookup(u"SELECT Features + 100 * Folder_perm + 10000 * Doc_perm FROM secUsers WHERE User_id = ?"_s,
               {user})
            .toInt(),
        4 + 300 + 90000);
    EXPECT_TRUE(canLogin(u"auditor"_s, u"a"_s));
}

TEST_P(GroupsUsers, SavingAGroupResetsItsUsersRights)
{
    // User 3's rights are made to differ from the group's, so the reset can be seen.
    exec(u"UPDATE secUsers SET Folder_perm = 1, Doc_perm = 2 WHERE User_id = 3"_s);
    exec(u"UPDATE SecFolderDoc SET Folder_perm = 1, Doc_perm = 2 WHERE User_id = 3"_s);
    TGroupDetails dialog(*m_admin, 4);
    type(dialog.edGroupName(), u"Clerks2"_s); // only the name changes
    dialog.btnOk()->click();
    EXPECT_EQ(shown(), QStringList());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The group's 255 folder mask is stored with the defined bits only, and pushed to its user.
    EXPECT_EQ(lookup(u"SELECT Folder_perm * 1000 + Doc_perm FROM secUsers WHERE User_id = 4"_s).toInt(),
              31255);
    EXPECT_EQ(lookup(u"SELECT Folder_perm * 1000 + Doc_perm FROM secUsers WHERE User_id = 3"_s).toInt(),
              31255);
    EXPECT_EQ(
        lookup(
            u"SELECT Folder_perm * 1000 + Doc_perm FROM SecFolderDoc WHERE User_id = 3 AND Folder_ID = 5"_s)
            .toInt(),
        31255);
}

TEST_P(GroupsUsers, UserBoxesKeepTheLogRightAndOkFollowsTheFocus)
{
    // Features 36 includes CanViewUserLog (32), which the user dialog has no box for.
    exec(u"UPDATE secUsers SET Features = 36, Folder_perm = 1, Doc_perm = 1 WHERE User_id = 3"_s);
    {
        TUserDetails dialog(*m_admin, 3, 4, 0, 0, 0);
        dialog.show();
        // Ticking a box and going back to the account panel: OK stores the account data only.
        dialog.permissions()->box(u"FLock"_s)->click();
        // Which panel is bound when OK is clicked decides what OK stores. Here it goes back to the
        // account panel first, so the ticked FLock box is not stored and the folder mask stays 1.
        dialog.bindToPermissions(true);
        EXPECT_TRUE(dialog.btnOk()->isEnabled());
        type(dialog.edEmail(), u"c@example.org"_s);
        dialog.bindToPermissions(false);
        dialog.btnOk()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(lookup(u"SELECT Folder_perm FROM secUsers WHERE User_id = 3"_s).toInt(), 1);
    EXPECT_EQ(lookup(u"SELECT Email FROM secUsers WHERE User_id = 3"_s).toString(), u"c@example.org"_s);
    {
        TUserDetails dialog(*m_admin, 3, 4, 0, 0, 0);
        dialog.show();
        dialog.permissions()->box(u"FLock"_s)->click();
        // This time OK is clicked while the permissions panel is bound, so the mask gains 8 from
        // FLock.
        dialog.bindToPermissions(true);
        dialog.btnOk()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(lookup(u"SELECT Folder_perm FROM secUsers WHERE User_id = 3"_s).toInt(), 1 | 8);
    EXPECT_EQ(lookup(u"SELECT Features FROM secUsers WHERE User_id = 3"_s).toInt(),
              36); // CanViewUserLog kept
    EXPECT_EQ(shown(), QStringList());
}

TEST_P(GroupsUsers, RightsOfTheSessionsUser)
{
    // CanAddUser without CanEditPerm: the dialog opens, its OK and its boxes are refused.
    auto adder = loginWithFeatures(4);
    {
        TGroupsUsersSec window(*adder);
        ASSERT_TRUE(window.tree()->SelectItem(4));
        ModalDriver driver;
        driver.then([this](QDialog* d) {
            auto* dialog = qobject_cast<TUserDetails*>(d);
            ASSERT_NE(dialog, nullptr);
            Tx11CheckBox* box = dialog->permissions()->box(u"DCopyOut"_s);
            const bool before = box->isChecked();
            // The click is refused, so the box keeps its state and one message is shown. OK adds a
            // second, which is why two texts are expected.
            box->click();
            EXPECT_EQ(box->isChecked(), before);
            type(dialog->edUserName(), u"nobody"_s);
            type(dialog->edPassword(), u"p"_s);
            type(dialog->edConfirm(), u"p"_s);
            dialog->btnOk()->click();
            EXPECT_EQ(shown(), (QStringList{kNoPermission, kNoPermission}));
            dialog->btnCancel()->click();
        });
        window.AddUser();
        EXPECT_FALSE(RunAbortable([&] { window.Modify(); }));
        EXPECT_EQ(shown(), QStringList{kNoPermission});
    }
    EXPECT_FALSE(lookup(u"SELECT User_id FROM secUsers WHERE User_name = 'nobody'"_s).isValid());

    // Without CanAddUser: adding and deleting are refused with message 3; no Log entry.
    auto clerk = loginWithFeatures(0);
    TGroupsUsersSec window(*clerk);
    ASSERT_TRUE(window.tree()->SelectItem(4));
    EXPECT_FALSE(RunAbortable([&] { window.AddGroup(); }));
    EXPECT_FALSE(RunAbortable([&] { window.AddUser(); }));
    EXPECT_FALSE(RunAbortable([&] { window.Delete(); }));
    // Each of the three refused actions shows the message once.
    EXPECT_EQ(shown(), QStringList(3, u"You don't have permission to do this task"_s));
    ASSERT_TRUE(window.tree()->SelectItem(3));
    window.prepareTaskMenu();
    EXPECT_FALSE(window.menuItem(u"mLog"_s)->isVisible());
}

TEST_P(GroupsUsers, ExpiryBoxFollowsTheCheckBox)
{
    // The stored 20301231 appears in the box as 2030-12-31.
    exec(u"UPDATE secUsers SET Expires = 1, Expire_date = 20301231 WHERE User_id = 3"_s);
    TUserDetails dialog(*m_admin, 3, 4, 0, 0, 0);
    EXPECT_TRUE(dialog.cbExpires()->isChecked());
    EXPECT_TRUE(dialog.edExpireDate()->isEnabled());
    EXPECT_EQ(dialog.edExpireDate()->text(), u"2030-12-31"_s);
    // Unticking disables the date box, and OK then stores Expires as 0.
    dialog.cbExpires()->click();
    EXPECT_FALSE(dialog.edExpireDate()->isEnabled());
    dialog.btnOk()->click();
    EXPECT_EQ(lookup(u"SELECT Expires FROM secUsers WHERE User_id = 3"_s).toInt(), 0);
}

VELLUMEX_ON_BOTH_BACKENDS(GroupsUsers);
