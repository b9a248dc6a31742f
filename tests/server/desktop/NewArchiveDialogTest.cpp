// The new-archive dialog: its checks in order, a new archive made on a real SQLite file, and the
// choice of an existing archive.

#include "DesktopTestSupport.h"

#include "ServerConfig.h"
#include "Settings.h"
#include "TArchiveNew.h"
#include "Tx11BitBtn.h"
#include "Tx11CheckBox.h"
#include "Tx11EditButton.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

class NewArchiveDialog : public DesktopTest
{
protected:
    // A dialog filled in as for a good new archive, shown so that focus can be checked.
    std::unique_ptr<TArchiveNew> filledDialog()
    {
        // Group and user name are left as the dialog fills them, so their defaults must be
        // non-empty: the Mismatch case below only reaches its check after both have passed.
        auto d = std::make_unique<TArchiveNew>(folder());
        d->edtArchiveName()->setText(u"Letters"_s);
        d->edtStoragePath()->setText(path(u"letters"_s));
        // Password and confirmation match here, so each refused case fails only on the one field
        // its change breaks.
        d->edtPassword()->setText(u"s3cret"_s);
        d->edtConfirm()->setText(u"s3cret"_s);
        // The dialog is shown and waited on because focusWidget() is checked later and needs a
        // window that is on screen; EXPECT rather than ASSERT is used because gtest's ASSERT
        // macros need a function that returns void.
        d->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        return d;
    }
};

// One refusal of the new-archive page: the change breaks the good dialog, the message is the only
// text that may appear, and focused picks the widget that must hold focus afterwards.
struct RefusedCase
{
    const char* name;
    // The fixture's folder is passed in so a case can create files next to the archive, as
    // StoragePathExists does.
    std::function<void(TArchiveNew&, const QString& folder)> change;
    // The name also becomes the test's suffix, through the lambda passed to
    // INSTANTIATE_TEST_SUITE_P.
    QString message;
    std::function<QWidget*(TArchiveNew&)> focused;
};

// Parameterised through RefusedCase and still inheriting filledDialog(), so every case starts from
// the same good form.
class NewArchiveRefused : public NewArchiveDialog, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(NewArchiveRefused, ShowsTheFirstFailingCheckFocusesItsFieldAndCreatesNothing)
{
    const RefusedCase& c = GetParam();
    auto dialog = filledDialog();
    c.change(*dialog, folder());
    // An answer is set before every click that is expected to show a message, here and in the
    // tests below.
    WidgetMessageSink::setNextAnswer(true);
    dialog->btnOk()->click();

    // The whole list is compared, so a second message from a later check would fail the case:
    // checking stops at the first failure.
    EXPECT_EQ(shownTexts(), QStringList{c.message});
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // A refusal leaves the dialog rejected and still open, with no archive file and no archive in
    // the server settings.
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
    EXPECT_EQ(dialog->focusWidget(), c.focused(*dialog));
    EXPECT_FALSE(QFileInfo::exists(path(u"Letters.vxdb"_s)));
    EXPECT_FALSE(ServerConfig::read().archiveConfigured);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, NewArchiveRefused,
    ::testing::Values(
        RefusedCase{"BlankName", [](TArchiveNew& d, const QString&) { d.edtArchiveName()->setText(u"  "_s); },
                    u"Please enter archive name."_s,
                    [](TArchiveNew& d) -> QWidget* {
                        // A name of spaces only is refused like an empty one, and focus goes back
                        // to the name field.
                        return d.edtArchiveName();
                    }},
        // The name is checked before the storage path, though both are missing.
        RefusedCase{"NameBeforePath",
                    [](TArchiveNew& d, const QString&) {
                        d.edtArchiveName()->clear();
                        d.edtStoragePath()->clear();
                    },
                    u"Please enter archive name."_s,
                    [](TArchiveNew& d) -> QWidget* {
                        return d.edtArchiveName();
                    }},
        RefusedCase{"NoStoragePath", [](TArchiveNew& d, const QString&) { d.edtStoragePath()->clear(); },
                    u"Please enter storage path."_s,
                    [](TArchiveNew& d) -> QWidget* {
                        return d.edtStoragePath();
                    }},
        RefusedCase{"NoGroup", [](TArchiveNew& d, const QString&) { d.edtGroup()->clear(); },
                    u"Please enter suggested administrators group name."_s,
                    [](TArchiveNew& d) -> QWidget* {
                        return d.edtGroup();
                    }},
        RefusedCase{"NoUser", [](TArchiveNew& d, const QString&) { d.edtUserName()->clear(); },
                    u"Please enter user name."_s,
                    [](TArchiveNew& d) -> QWidget* {
                        return d.edtUserName();
                    }},
        RefusedCase{"NoPassword",
                    [](TArchiveNew& d, const QString&) {
                        // Both fields are cleared so the empty check fires, not the mismatch
                        // check, and focus lands on the password field.
                        d.edtPassword()->clear();
                        d.edtConfirm()->clear();
                    },
                    u"Please enter password with confirmation."_s,
                    [](TArchiveNew& d) -> QWidget* {
                        return d.edtPassword();
                    }},
        RefusedCase{"Mismatch", [](TArchiveNew& d, const QString&) { d.edtConfirm()->setText(u"s3cre"_s); },
                    u"Password mismatch. Please confirm password."_s,
                    [](TArchiveNew& d) -> QWidget* {
                        // The confirmation is one character short; unlike NoPassword, focus goes
                        // to the confirmation field.
                        return d.edtConfirm();
                    }},
        RefusedCase{"StoragePathExists",
                    [](TArchiveNew& d, const QString& folder) {
                        // The path is an existing folder, so it passes the emptiness check and
                        // fails only on existence, after the name, group, user and password checks
                        // have all passed.
                        QDir(folder).mkdir(u"taken"_s);
                        d.edtStoragePath()->setText(QDir(folder).filePath(u"taken"_s));
                    },
                    u"Storage path must not exist. It will be created."_s,
                    [](TArchiveNew& d) -> QWidget* {
                        return d.edtStoragePath();
                    }}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(NewArchiveDialog, CreatesTheArchiveAndPointsTheSettingsFileAtIt)
{
    auto dialog = filledDialog();
    // The apostrophe checks that the user name reaches secUsers exactly as typed.
    dialog->edtUserName()->setText(u"o'brien"_s);
    WidgetMessageSink::setNextAnswer(true);
    dialog->btnOk()->click();

    EXPECT_EQ(shownTexts(), QStringList{u"New archive has been created successfuly and ready for use."_s});
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const QString file = path(u"Letters.vxdb"_s);
    // The archive file is named after the archive name with a .vxdb suffix.
    EXPECT_EQ(dialog->database().database, file);
    EXPECT_TRUE(QFileInfo(path(u"letters"_s)).isDir());

    // The archive is reopened through the settings file's own connection parameters, which proves
    // the written settings point at a usable archive.
    const ServerConfig config = ServerConfig::read();
    ASSERT_TRUE(config.archiveConfigured);
    EXPECT_EQ(config.database.database, file);
    Tx11AdoConnection connection(config.database);
    ASSERT_TRUE(connection.Open()) << connection.ErrorMessage().toStdString();
    // An empty result from CheckIsArchive means the structure check found nothing wrong.
    EXPECT_TRUE(CheckIsArchive(connection).isEmpty());
    // Ordered by User_id, the group's row comes first and the typed user second.
    const DbResult users = connection.query(u"SELECT User_name FROM secUsers ORDER BY User_id"_s);
    ASSERT_EQ(users.rows.size(), 2u);
    EXPECT_EQ(users.rows[0].value(0).toString(), u"Administrators الإدارة"_s);
    EXPECT_EQ(users.rows[1].value(0).toString(), u"o'brien"_s);
    EXPECT_EQ(
        connection.query(u"SELECT Caption FROM Folders WHERE Folder_id = 1"_s).rows.at(0).value(0).toString(),
        u"Letters"_s);
    // The settings read back by number must equal the storage path and the BackUp/ folder under
    // the dialog's folder.
    EXPECT_EQ(connection.ReadSetting(2, QString()).toString(), path(u"letters"_s));
    EXPECT_EQ(connection.ReadSetting(4, QString()).toString(), QDir(folder()).filePath(u"BackUp/"_s));

    // The same storage path a second time: it exists now.
    TArchiveNew again(folder());
    // The name differs and the passwords match, so the reused storage path is the only check that
    // can fail.
    again.edtArchiveName()->setText(u"Letters2"_s);
    again.edtStoragePath()->setText(path(u"letters"_s));
    again.edtPassword()->setText(u"x"_s);
    again.edtConfirm()->setText(u"x"_s);
    WidgetMessageSink::setNextAnswer(true);
    again.btnOk()->click();
    EXPECT_EQ(shownTexts(), QStringList{u"Storage path must not exist. It will be created."_s});
}

TEST_F(NewArchiveDialog, ChoosesAnExistingArchiveAndRefusesADatabaseThatIsNone)
{
    const ConnectionParams archive = makeArchive(u"Old"_s);
    {
        // Any SQLite database without the archive's tables.
        ConnectionParams plain;
        // Created and closed inside this scope, so the connection is gone before the dialog opens
        // the file.
        plain.database = path(u"other.vxdb"_s);
        Tx11AdoConnection other(plain);
        ASSERT_TRUE(other.Open());
        // A single table of this name does not pass the archive structure check.
        other.query(u"CREATE TABLE Classes (x INTEGER)"_s);
    }

    TArchiveNew dialog(folder());
    // The second page, with the checkbox set, switches the dialog to choosing an existing file.
    dialog.pages()->setCurrentIndex(1);
    dialog.chkExisting()->setChecked(true);
    // The list offers the archive files of the program's folder.
    EXPECT_GE(dialog.cmbDatabase()->findText(archive.database), 0);

    // A blank choice gets the same message as a blank name on the first page.
    dialog.cmbDatabase()->setEditText(u" "_s);
    WidgetMessageSink::setNextAnswer(true);
    dialog.btnOk()->click();
    EXPECT_EQ(shownTexts(), QStringList{u"Please enter archive name."_s});

    dialog.cmbDatabase()->setEditText(path(u"other.vxdb"_s));
    WidgetMessageSink::setNextAnswer(true);
    dialog.btnOk()->click();
    EXPECT_EQ(shownTexts(), QStringList{u"Incorrect archive structure.Please select correct archive."_s});
    // A database that is no archive is not written to the server settings.
    EXPECT_FALSE(ServerConfig::read().archiveConfigured);

    // A file that is not there is not made by trying it.
    dialog.cmbDatabase()->setEditText(path(u"missing.vxdb"_s));
    WidgetMessageSink::setNextAnswer(true);
    dialog.btnOk()->click();
    // Only one message is allowed, whatever its text; SQLite creates a missing file when it opens
    // one, so the file must still be absent.
    EXPECT_EQ(shownTexts().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(path(u"missing.vxdb"_s)));

    dialog.cmbDatabase()->setEditText(archive.database);
    WidgetMessageSink::setNextAnswer(true);
    dialog.btnOk()->click();
    EXPECT_EQ(shownTexts(), QStringList{u"The Arcive has been selected successfully."_s});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Choosing a real archive writes its path into the server settings.
    EXPECT_EQ(ServerConfig::read().database.database, archive.database);
}

TEST_F(NewArchiveDialog, ShowsBothPagesInArabicRightToLeft)
{
    // The language is set before the dialog is built, so its texts, its layout direction and its
    // message come out in Arabic.
    SetAppLanguage(true);
    TArchiveNew dialog(folder());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), u"أرشيف جديد"_s);
    EXPECT_EQ(dialog.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(dialog.pages()->tabText(0), u"أرشيف جديد"_s);
    EXPECT_EQ(dialog.pages()->tabText(1), u"أرشيف موجود"_s);
    EXPECT_EQ(dialog.chkExisting()->text(), u"اختر قاعدة بيانات"_s);
    EXPECT_EQ(dialog.btnOk()->text(), u"موافق"_s);

    dialog.edtArchiveName()->clear();
    WidgetMessageSink::setNextAnswer(true);
    dialog.btnOk()->click();
    EXPECT_EQ(shownTexts(), QStringList{u"من فضلك أدخل اسم الأرشيف."_s});
}

} // namespace
