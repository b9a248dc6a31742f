// The options dialog, the restore dialog with its progress window, and the upgrade window, each
// on a real SQLite archive.

#include "DesktopTestSupport.h"

#include "BackUpRestoreSQLServer.h"
#include "BackupOptions.h"
#include "BiLang.h"
#include "SetupData.h"
#include "TBackupOptions.h"
#include "TBackupProgress.h"
#include "TDBUpgrade.h"
#include "TRestoreDataBase.h"
#include "Tx11BitBtn.h"
#include "Tx11CheckBox.h"
#include "Tx11Edit.h"
#include "Tx11EditButton.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each call opens its own connection and loads the setup record afresh, so the tests compare what
// the archive holds rather than anything the dialog keeps in memory. EXPECT_TRUE is used because
// gtest's ASSERT_* macros can only stand in functions that return void.
TSetupDataRec storedSetup(const ConnectionParams& archive, const QString& programFolder)
{
    Tx11AdoConnection connection(archive);
    EXPECT_TRUE(connection.Open());
    return LoadSetupData(connection, programFolder);
}

using OptionsDialog = DesktopTest;

TEST_F(OptionsDialog, SavesWhatIsShownToTheArchive)
{
    const ConnectionParams archive = makeArchive();
    TBackupOptions dialog(archive, folder());
    // The dialog reads the archive while it is constructed. An empty loadError is the precondition
    // for every field check that follows.
    ASSERT_TRUE(dialog.loadError().isEmpty());
    // What the archive holds is shown: a new archive keeps one backup, in the program's folder.
    EXPECT_EQ(dialog.edtBackupCount()->text(), u"1"_s);
    // This matches makeArchive, which sets the new archive's backup path to "BackUp/" inside the
    // test's own program folder.
    EXPECT_EQ(dialog.edtBackupPath()->text(), QDir(folder()).filePath(u"BackUp/"_s));
    EXPECT_FALSE(dialog.chkDoBackup()->isChecked());
    EXPECT_EQ(dialog.lstNameParts()->item(0)->checkState(), Qt::Checked);
    // The first name part is checked and cannot be unchecked by the user, so it is always part of
    // the name.
    EXPECT_FALSE(dialog.lstNameParts()->item(0)->flags() & Qt::ItemIsUserCheckable);

    dialog.chkDoBackup()->setChecked(true);
    dialog.edtBackupPath()->setText(path(u"elsewhere"_s));
    dialog.edtBackupCount()->setText(u"7"_s);
    dialog.chkEnableFormat()->setChecked(true);
    // The characters no file name can hold are refused as they are typed.
    QTest::keyClicks(dialog.edtPrefix(), u"IN/V:*"_s);
    dialog.edtPostfix()->setText(u"end"_s);
    dialog.cmbDateFormat()->setCurrentIndex(dialog.cmbDateFormat()->findData(u"yyyy_mm_dd"_s));
    dialog.cmbDateSeparator()->setCurrentIndex(dialog.cmbDateSeparator()->findData(u"."_s));
    dialog.cmbTimeFormat()->setCurrentIndex(dialog.cmbTimeFormat()->findData(u"hh_mm"_s));
    dialog.cmbNameSeparator()->setCurrentIndex(dialog.cmbNameSeparator()->findData(u" "_s));
    dialog.lstNameParts()->item(1)->setCheckState(Qt::Checked);
    // Items 1 and 3 are checked and item 2 is left alone. After OK, the stored record shows
    // Add_Date and User_id set and Add_Time clear.
    dialog.lstNameParts()->item(3)->setCheckState(Qt::Checked);
    dialog.btnOk()->click();

    EXPECT_TRUE(shownTexts().isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const TSetupDataRec s = storedSetup(archive, folder());
    EXPECT_TRUE(s.DoBackup);
    // The path was typed without a trailing separator and is stored with one: "elsewhere" becomes
    // "elsewhere/".
    EXPECT_EQ(s.BackupPath, path(u"elsewhere/"_s)) << "a folder is kept with its separator";
    EXPECT_EQ(s.BackupCount, 7);
    EXPECT_TRUE(s.Enable_File_Name_Format);
    EXPECT_EQ(s.NamePrefix, u"INV"_s);
    EXPECT_EQ(s.NamePostfix, u"end"_s);
    EXPECT_EQ(s.DateFormat, u"yyyy_mm_dd"_s);
    EXPECT_EQ(s.DateSeparator, u"."_s);
    EXPECT_EQ(s.TimeFormat, u"hh_mm"_s);
    EXPECT_EQ(s.NameSeparator, u" "_s);
    EXPECT_TRUE(s.Orignal_File_Name);
    EXPECT_TRUE(s.Add_Date);
    EXPECT_FALSE(s.Add_Time);
    EXPECT_TRUE(s.User_id);
}

TEST_F(OptionsDialog, RefusesABackupCountBelowOneAndSavesNothing)
{
    const ConnectionParams archive = makeArchive();
    const TSetupDataRec before = storedSetup(archive, folder());
    TBackupOptions dialog(archive, folder());
    dialog.chkDoBackup()->setChecked(true);
    dialog.edtBackupCount()->setText(u"0"_s);
    // This queues the answer for the error box that the refused count raises, so the box does not
    // wait for a user.
    WidgetMessageSink::setNextAnswer(true);
    dialog.btnOk()->click();

    const auto shown = WidgetMessageSink::takeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, MsgKind::Error);
    EXPECT_TRUE(shown[0].text.contains(u"BackupCount"_s));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // TSetupDataRec is compared whole, so a single changed field anywhere in the record would fail
    // this check.
    EXPECT_EQ(storedSetup(archive, folder()), before);

    // Cancel leaves the archive as it was, whatever the fields show.
    dialog.edtBackupCount()->setText(u"4"_s);
    dialog.btnCancel()->click();
    EXPECT_EQ(storedSetup(archive, folder()), before);
}

TEST_F(OptionsDialog, KeepsAStoredFormatThatIsNoChoiceUntilOneIsChosen)
{
    const ConnectionParams archive = makeArchive();
    const TSetupDataRec before = storedSetup(archive, folder());
    // The test only makes sense if a new archive's stored date format is missing from the combo's
    // list of choices.
    ASSERT_FALSE(BackupOptions::dateFormats().contains(before.DateFormat)) << "a new archive's older format";
    TBackupOptions dialog(archive, folder());
    // The stored value is still shown as the combo's current text even though it is not one of the
    // choices.
    EXPECT_EQ(dialog.cmbDateFormat()->currentText(), before.DateFormat);
    dialog.edtBackupCount()->setText(u"2"_s);
    dialog.btnOk()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const TSetupDataRec after = storedSetup(archive, folder());
    EXPECT_EQ(after.BackupCount, 2);
    EXPECT_EQ(after.DateFormat, before.DateFormat);
    EXPECT_EQ(after.TimeFormat, before.TimeFormat);
}

// Each restore test starts from a new archive and the backup folder its stored setup names. The
// folder is created first because takeBackup writes into it.
class RestoreDialog : public DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        m_archive = makeArchive();
        backupFolder = storedSetup(m_archive, folder()).BackupPath;
        QDir().mkpath(backupFolder);
    }

    // A backup set of the archive as it is now, in this month's file.
    void takeBackup()
    {
        const QDate today = QDate::currentDate();
        BackUpRestoreSQLServer backup(m_archive);
        ASSERT_TRUE(backup.SQLServerDBBackup(
            BackUpRestoreSQLServer::monthFileName(backupFolder, today.year(), today.month())))
            << backup.errorMessage().toStdString();
    }

    // The root folder's caption tells which backup set the archive now holds. It is read through a
    // new connection after the restore.
    QString folderCaption()
    {
        Tx11AdoConnection connection(m_archive);
        EXPECT_TRUE(connection.Open());
        return connection.query(u"SELECT Caption FROM Folders WHERE Folder_id = 1"_s)
            .rows.at(0)
            .value(0)
            .toString();
    }
    void setFolderCaption(const QString& caption)
    {
        Tx11AdoConnection connection(m_archive);
        ASSERT_TRUE(connection.Open());
        connection.query(u"UPDATE Folders SET Caption = ? WHERE Folder_id = 1"_s, {caption});
    }

    ConnectionParams m_archive;
    QString backupFolder;
};

TEST_F(RestoreDialog, RestoresTheChosenSetAfterClosingTheArchivesConnections)
{
    // The caption is changed between backups so that each set, and the state after it, has a
    // caption of its own.
    takeBackup(); // set 1: "Archive"
    setFolderCaption(u"Second"_s);
    takeBackup(); // set 2: "Second"
    setFolderCaption(u"Changed since"_s);

    int closed = 0;
    // The callback counts how many times the dialog asks for the archive's connections to be
    // closed. It must run exactly once, and only after the user confirms.
    TRestoreDataBase dialog(m_archive, folder(), [&] { ++closed; });
    ASSERT_TRUE(dialog.loadError().isEmpty());
    // The dialog opens on the current month and year, which is the file that takeBackup wrote to.
    EXPECT_EQ(dialog.cmbMonth()->currentText(), QString::number(QDate::currentDate().month()));
    EXPECT_EQ(dialog.edtYear()->text(), QString::number(QDate::currentDate().year()));
    ASSERT_TRUE(dialog.FetchSets());
    ASSERT_EQ(dialog.grid()->rowCount(), 2);
    EXPECT_EQ(dialog.grid()->item(0, 0)->text(), u"1"_s);
    EXPECT_EQ(dialog.grid()->item(1, 0)->text(), u"2"_s);

    // No: nothing is touched.
    dialog.grid()->selectRow(0);
    // A single "No" to the confirmation. After it no connection is closed and the caption keeps
    // its latest value.
    WidgetMessageSink::setNextAnswer(false);
    dialog.btnOk()->click();
    EXPECT_EQ(shownTexts(), QStringList{u"You will restore the current DB with this DB. Are you sure?"_s});
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(folderCaption(), u"Changed since"_s);

    // Yes on the first set.
    WidgetMessageSink::setNextAnswer(true);
    // Two answers are queued: one for the confirmation and one for the notice that the connection
    // will be closed. Both texts are shown, in that order.
    WidgetMessageSink::setNextAnswer(true);
    dialog.btnOk()->click();
    EXPECT_EQ(shownTexts(), (QStringList{u"You will restore the current DB with this DB. Are you sure?"_s,
                                         u"Current connection will be closed to restore database"_s}));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Row 0 is set 1, taken while the caption was still "Archive".
    EXPECT_EQ(folderCaption(), u"Archive"_s);
}

TEST_F(RestoreDialog, RefusesABadDateAMissingFileAndASetOfAnotherDatabase)
{
    TRestoreDataBase dialog(m_archive, folder(), {});
    struct Case
    {
        QString year;
        int month;
        QString message;
    };
    const Case cases[] = {
        {u"1419"_s, 3, u"Invalide Year Number."_s},
        {u"2100"_s, 3, u"Invalide Year Number."_s},
        {u"1445"_s, 3, u"No backup files at this date."_s}, // a year that may be used, but no file
    };
    // For every case FetchSets returns false, exactly one message is shown, and the grid stays
    // empty. The queued answer closes that message.
    for (const Case& c : cases) {
        dialog.edtYear()->setText(c.year);
        dialog.cmbMonth()->setCurrentIndex(c.month - 1);
        WidgetMessageSink::setNextAnswer(true);
        EXPECT_FALSE(dialog.FetchSets()) << c.year.toStdString();
        EXPECT_EQ(shownTexts(), QStringList{c.message}) << c.year.toStdString();
        EXPECT_EQ(dialog.grid()->rowCount(), 0);
    }

    // A month file of another archive in the same backup folder: listed, but not restored here.
    const ConnectionParams other = makeArchive(u"Other"_s);
    const QDate today = QDate::currentDate();
    BackUpRestoreSQLServer backup(other);
    // The other archive's backup is written to this archive's backup folder, under the same month
    // file name the dialog will look for.
    ASSERT_TRUE(backup.SQLServerDBBackup(
        BackUpRestoreSQLServer::monthFileName(backupFolder, today.year(), today.month())));
    dialog.edtYear()->setText(QString::number(today.year()));
    dialog.cmbMonth()->setCurrentIndex(today.month() - 1);
    ASSERT_TRUE(dialog.FetchSets());
    dialog.grid()->selectRow(0);
    WidgetMessageSink::setNextAnswer(true);
    WidgetMessageSink::setNextAnswer(true);
    // One answer for the confirmation and one for the closing notice. The second message shown is
    // expected to be the failure report.
    dialog.btnOk()->click();
    const QStringList shown = shownTexts();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].startsWith(u"Restore Failed\n"_s)) << shown[1].toStdString();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(folderCaption(), u"Archive"_s);
}

// The expected titles put the position at a quarter per step: Step(1) gives 25%, Step(3) gives 75%
// and Step(2) gives 50%.
TEST(BackupProgress, ShowsThePercentageInTheTitleAndIsolatesItInArabic)
{
    TBackupProgress progress;
    progress.Start(TBackupProgress::restoreCaption(), false);
    // Start's second argument decides whether the cancel button is shown. With false it is hidden;
    // with true, clicking it sets cancelRequested.
    EXPECT_FALSE(progress.btnCancel()->isVisible());
    progress.Step(1);
    EXPECT_EQ(progress.windowTitle(), u"Please wait until process of restore complete [25%]"_s);
    progress.Step(3);
    EXPECT_EQ(progress.windowTitle(), u"Please wait until process of restore complete [75%]"_s);
    EXPECT_EQ(progress.position(), 3);
    progress.Finish();

    SetAppLanguage(true);
    TBackupProgress arabic;
    arabic.Start(TBackupProgress::backupCaption(), true);
    EXPECT_TRUE(arabic.btnCancel()->isVisible());
    arabic.Step(2);
    // The percentage is wrapped in U+2066 LEFT-TO-RIGHT ISOLATE and U+2069 POP DIRECTIONAL
    // ISOLATE, so "[50%]" keeps its order inside the right-to-left Arabic title.
    EXPECT_EQ(arabic.windowTitle(),
              u"من فضلك انتظر حتى تتم عملية النسخ الاحتياطى "_s + QChar(0x2066) + u"[50%]"_s + QChar(0x2069));
    arabic.btnCancel()->click();
    EXPECT_TRUE(arabic.cancelRequested());
    // This is a plain TEST with no fixture TearDown, so the language has to be reset here or later
    // tests would run in Arabic.
    SetAppLanguage(false);
}

using UpgradeWindow = DesktopTest;

TEST_F(UpgradeWindow, TakesAnOldArchiveStepByStepToTheCurrentVersion)
{
    const ConnectionParams archive = makeArchive();
    Tx11AdoConnection connection(archive);
    ASSERT_TRUE(connection.Open());
    // Setting 1 holds the archive's version, as ReadSetting(1, …) reads it back below. Forcing
    // "1.0.0" makes the archive look old enough to need the whole chain.
    connection.SaveSetting(1, u"Version"_s, u"1.0.0"_s);

    TDBUpgrade window;
    // This answers the completion message that Run shows.
    WidgetMessageSink::setNextAnswer(true);
    QString error;
    ASSERT_TRUE(window.Run(connection, &error)) << error.toStdString();
    EXPECT_EQ(shownTexts(), QStringList{u"Program upgrade completed to Version:1.0.28"_s});
    EXPECT_EQ(connection.ReadSetting(1, QString()).toString(), u"1.0.28"_s);
    EXPECT_EQ(window.bar()->value(), window.bar()->maximum());
    const QStringList log = window.log()->toPlainText().split(u'\n');
    // The log, counting its closing line that holds only the version, has exactly as many lines as
    // StepsFrom reports for the starting version.
    ASSERT_EQ(log.size(), TDBUpgrade::StepsFrom(u"1.0.0"_s));
    EXPECT_EQ(log.first(), u"1.0.0 -> 1.0.1"_s);
    // Steps are not one patch number apart: the chain goes from 1.0.1 straight to 1.0.11.
    EXPECT_EQ(log.at(1), u"1.0.1 -> 1.0.11"_s);
    EXPECT_EQ(log.at(log.size() - 2), u"1.0.25 -> 1.0.26"_s);
    EXPECT_EQ(log.last(), u"1.0.28"_s);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);

    // Now current: no window and no message.
    EXPECT_TRUE(TDBUpgrade::Check(connection));
    EXPECT_TRUE(shownTexts().isEmpty());

    // From the middle of the chain the bar counts only the steps still to take.
    connection.SaveSetting(1, u"Version"_s, u"1.0.20"_s);
    TDBUpgrade later;
    WidgetMessageSink::setNextAnswer(true);
    ASSERT_TRUE(later.Run(connection, &error)) << error.toStdString();
    const QStringList laterLog = later.log()->toPlainText().split(u'\n');
    EXPECT_EQ(laterLog.size(), TDBUpgrade::StepsFrom(u"1.0.20"_s));
    EXPECT_EQ(laterLog.first(), u"1.0.20 -> 1.0.21"_s);
    // The bar's maximum equals the number of log lines written from 1.0.20, so steps that have
    // already been taken are not counted.
    EXPECT_EQ(later.bar()->maximum(), laterLog.size());
}

} // namespace
