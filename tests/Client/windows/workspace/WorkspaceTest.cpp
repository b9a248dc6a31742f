/*
 * Drives the main archive window, TDocAdminForm, against a remote archive reached through a
 * logged-in session. It covers the folder tree, the document list, the checks each command makes
 * before calling the server, drag and drop, columns and sorting, language and layout settings, and
 * Go To from a document's properties window. The Workspace fixture owns the message sink, the
 * session and the form, and destroys them in that reverse order: form, then session, then sink.
 * Each test sets its situation with SQL through m_direct, opens the form on a folder, acts on it,
 * and then reads back both the window and the database. GoToRelated builds on Workspace with a
 * deeper folder and a related document.
 */
#include "Abortable.h"
#include "DocumentTransfer.h"
#include "ModalDriver.h"
#include "RecordingSink.h"
#include "RemoteFixture.h"
#include "Settings.h"
#include "TAddManyDocs.h"
#include "TDocAdminForm.h"
#include "TDocProp.h"
#include "TFolderEdit.h"
#include "TSelectFolderForm.h"
#include "TestLanguage.h"
#include "Tx11BitBtn.h"
#include "Tx11Edit.h"
#include "Tx11Label.h"
#include "Tx11dbTreeView.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>

#include <deque>
#include <functional>
#include <ostream>

using namespace Qt::Literals::StringLiterals;

// gtest prints failed values through a PrintTo overload it can find for their type, so a QString
// shows as quoted text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Joins the items with quote, comma, quote between them. For example, a and b print as {"a", "b"},
// and an empty list prints as {""}.
inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << "{\"" << texts.join(QStringLiteral("\", \"")).toStdString() << "\"}";
}

namespace {

// The archive of RemoteArchive: folder 1 "Remote" (the root) holds 5 "Invoices" (documents 10 and
// 11) and 6 "Secret" (document 12). Messages go to a recording sink.
class Workspace : public RemoteArchive
{
protected:
    void SetUp() override
    {
        RemoteArchive::SetUp();
        // Stops before making a sink when the base fixture skipped or failed. TearDown then only
        // resets null pointers.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_sink = std::make_unique<ScopedSink>();
    }
    void TearDown() override
    {
        // The form is built on the session, so it goes first, and the sink is reset last of the
        // three.
        m_form.reset();
        m_session.reset();
        m_sink.reset();
        RemoteArchive::TearDown();
    }

    void exec(const QString& sql, const QVariantList& params = {})
    {
        // An ASSERT in a void helper only returns from the helper, so the calling test continues,
        // but the failure is recorded with the database's error text.
        ASSERT_TRUE(m_direct->Exec(sql, params)) << m_direct->ErrorMessage().toStdString();
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {})
    {
        const DbResult r = m_direct->query(sql, params);
        // No row gives an invalid QVariant, whose toInt() is 0. A count query that finds nothing
        // therefore reads as 0.
        return r.rows.empty() ? QVariant() : r.rows.front().value(0);
    }

    // Logs in and opens the workspace on a folder.
    TDocAdminForm& open(qint32 folder = 5, const QString& user = u"admin"_s,
                        const QString& password = u"s3cret!"_s)
    {
        m_session = loginAs(user, password);
        m_form = std::make_unique<TDocAdminForm>(*m_session);
        EXPECT_TRUE(m_form->open());
        m_form->resize(900, 600);
        // Folder 0 skips the selection and leaves the window on the node it picked while opening.
        if (folder) {
            EXPECT_TRUE(m_form->selectFolder(folder));
        }
        return *m_form;
    }

    QStringList names() const
    {
        QStringList shown;
        for (const DocListItem& item : m_form->listModel()->items())
            shown.append(item.name);
        return shown;
    }
    QStringList row(qint32 docId) const
    {
        const int r = m_form->listModel()->rowOf(docId);
        // Gives an empty list when the document is not in the list, so value(i) on it reads as an
        // empty string instead of failing.
        return r < 0 ? QStringList() : m_form->listModel()->item(r)->texts;
    }
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const auto& s : m_sink->sink->shown)
            texts.append(s.text);
        return texts;
    }
    QStringList visibleItems(QMenu* menu) const
    {
        QStringList items;
        for (QAction* a : menu->actions()) {
            // Uses object names, so the expected lists stay the same whatever the caption
            // language.
            if (a->isVisible() && !a->isSeparator())
                items.append(a->objectName());
        }
        return items;
    }
    QStringList columnTitles() const
    {
        QStringList titles;
        const QTreeView* list = m_form->list();
        // Lists titles in model column order and skips hidden columns. A section moved in the
        // header would still be listed at its model position.
        for (int c = 0; c < list->model()->columnCount(); ++c) {
            if (!list->isColumnHidden(c))
                titles.append(list->model()->headerData(c, Qt::Horizontal).toString());
        }
        return titles;
    }

    std::unique_ptr<ScopedSink> m_sink;
    std::unique_ptr<ClientSession> m_session;
    std::unique_ptr<TDocAdminForm> m_form;
};

} // namespace

// Logs in, builds a folder through the window, puts a document in it and sees it in the list.
TEST_P(Workspace, EndToEndFoldersAndDocumentsShowInTheWindow)
{
    // Opened without a folder, so the checks below see the selection the window makes by itself.
    TDocAdminForm& form = open(0);
    ASSERT_NE(form.tree()->nodeOf(5), nullptr);
    EXPECT_EQ(form.tree()->currentItem(), form.tree()->topLevelItem(0)) << "the first node is selected";
    EXPECT_EQ(Tx11dbTreeView::nodeId(form.tree()->nodeOf(5)->parent()), 1);
    EXPECT_FALSE(form.commandAction(WsCommand::FolderDelete)->isEnabled()) << "the root cannot be deleted";

    ASSERT_TRUE(form.selectFolder(5));
    EXPECT_EQ(names(), (QStringList{u"March invoice"_s, u"O'Brien invoice"_s}));
    EXPECT_EQ(form.documentTitle()->text(), u"Remote :: Invoices"_s);
    EXPECT_EQ(form.statusCount()->text(), u"Total documents : 2"_s);
    EXPECT_TRUE(form.statusSize()->text().startsWith(u"Total size : "_s));
    EXPECT_TRUE(form.commandAction(WsCommand::FolderDelete)->isEnabled());

    // Registered before run(), because the dialog is modal and run() only returns once it has
    // closed.
    WhenModal<TFolderEdit>([](TFolderEdit* dialog) {
        dialog->edName()->setText(u"Paid"_s);
        dialog->btnOk()->click();
    });
    form.run(WsCommand::FolderAdd);
    const qint32 paid = scalar(u"SELECT Folder_id FROM Folders WHERE Caption = 'Paid'"_s).toInt();
    ASSERT_GT(paid, 0);
    EXPECT_EQ(scalar(u"SELECT Parent_id FROM Folders WHERE Folder_id = ?"_s, {paid}).toInt(), 5);
    EXPECT_EQ(form.currentFolderId(), paid) << "the new folder is selected";
    EXPECT_TRUE(names().isEmpty());

    QFile file(m_dir.filePath(u"receipt.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("paid in full");
    file.close();
    // Added through the transfer API rather than the window, so the list shows the file only after
    // ScanDocs re-reads the folder.
    DocumentTransfer transfer(*m_session);
    const DocumentTransfer::Added added = transfer.addFile(paid, file.fileName());
    ASSERT_GT(added.docId, 0) << added.error.toStdString();
    form.ScanDocs();
    EXPECT_EQ(names(), QStringList{u"receipt.txt"_s});
    // Entries 3 and 4 of a row are the status and user texts.
    EXPECT_EQ(row(added.docId).value(3), u"Archived"_s);
    EXPECT_EQ(row(added.docId).value(4), u"admin"_s);
    EXPECT_EQ(form.statusCount()->text(), u"Total documents : 1"_s);

    WhenModal<TFolderEdit>([](TFolderEdit* dialog) {
        dialog->edName()->setText(u"Paid 2024"_s);
        dialog->btnOk()->click();
    });
    form.run(WsCommand::FolderEdit);
    EXPECT_EQ(scalar(u"SELECT Caption FROM Folders WHERE Folder_id = ?"_s, {paid}).toString(),
              u"Paid 2024"_s);
    EXPECT_EQ(form.tree()->currentItem()->text(0), u"Paid 2024"_s);
    // Neither folder dialog nor the add raised a message. The joined texts are printed on failure.
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(u" / "_s).toStdString();
}

namespace {

// One situation of the command table, on the real window: the change made to the archive before
// the window opens, the selection, the answers to questions, what the user is shown, and whether the
// remote call was made (seen in the archive through `changed`, which counts 1 once it was).
struct CommandSituation
{
    const char* name;
    QStringList setup;
    QList<qint32> selected;
    WsCommand command;
    // Copied into the sink before the command runs and used in turn for each question the command
    // asks.
    std::deque<bool> answers;
    QString shown; // empty for nothing shown
    // A query returning one number: 1 once the remote call took effect, otherwise 0. For example,
    // after both documents are deleted, folder 5's COUNT(*) is 0 and the CASE turns that into 1.
    QString changed;
    bool called;
};

} // namespace

TEST_P(Workspace, CommandsCheckBeforeTheyCallTheServer)
{
    // User 3 is another user. The logged-in admin is user 2, as the rights query and the last
    // situation show.
    const QString locked10 = u"UPDATE Doc_Store SET Locked = 1, User_id = 3 WHERE Doc_id = 10"_s;
    const QString locked5 = u"UPDATE Folders SET Locked = 1, User_id = 3 WHERE Folder_id = 5"_s;
    const QString sure = u" Are you sure?"_s;
    const CommandSituation situations[] = {
        {"lock without selection",
         {},
         {},
         WsCommand::DocLock,
         {},
         u"Please select document first"_s,
         u"SELECT COUNT(*) FROM Doc_Store WHERE Locked = 1"_s,
         false},
        {"lock the selected document",
         {},
         {10},
         WsCommand::DocLock,
         {},
         {},
         u"SELECT COUNT(*) FROM Doc_Store WHERE Doc_id = 10 AND Locked = 1"_s,
         true},
        {"delete a locked document",
         {locked10},
         {10},
         WsCommand::DocDelete,
         {},
         u"This Document is locked by another user."_s,
         u"SELECT 1 - COUNT(*) FROM Doc_Store WHERE Doc_id = 10"_s,
         false},
        {"delete a folder holding documents",
         {},
         {},
         WsCommand::FolderDelete,
         {},
         u"Folder not empty. Can't delete."_s,
         u"SELECT 1 - COUNT(*) FROM Folders WHERE Folder_id = 5"_s,
         false},
        {"add a folder into a locked folder",
         {locked5},
         {},
         WsCommand::FolderAdd,
         {},
         u"This folder is locked by another user."_s,
         u"SELECT COUNT(*) FROM Folders WHERE Parent_id = 5"_s,
         false},
        {"delete without the right",
         {u"UPDATE secUsers SET Doc_perm = 0 WHERE User_id = 2"_s},
         {11},
         WsCommand::DocDelete,
         {},
         u"You don't have the permission to access this task"_s,
         u"SELECT 1 - COUNT(*) FROM Doc_Store WHERE Doc_id = 11"_s,
         false},
        {"delete answered no",
         {},
         {11},
         WsCommand::DocDelete,
         {false},
         u"This document will be deleted"_s + sure,
         u"SELECT 1 - COUNT(*) FROM Doc_Store WHERE Doc_id = 11"_s,
         false},
        {"delete two answered yes",
         {},
         {10, 11},
         WsCommand::DocDelete,
         {true},
         u"This document will be deleted"_s + sure,
         u"SELECT CASE WHEN COUNT(*) = 0 THEN 1 ELSE 0 END FROM Doc_Store WHERE Folder_id = 5"_s,
         true},
        {"undo check-out of an archived document",
         {},
         {10},
         WsCommand::DocUndoCheckOut,
         {},
         {},
         u"SELECT COUNT(*) FROM Doc_Store WHERE Doc_id = 10 AND Status_id = 1"_s,
         false},
        {"unlock a folder without the right",
         {locked5, u"UPDATE secUsers SET Folder_perm = 0 WHERE User_id = 2"_s},
         {},
         WsCommand::FolderUnlock,
         {},
         u"You don't have the permission to access this task"_s,
         u"SELECT COUNT(*) FROM Folders WHERE Folder_id = 5 AND Locked = 0"_s,
         false},
        {"unlock a folder this user locked",
         {u"UPDATE Folders SET Locked = 1, User_id = 2 WHERE Folder_id = 5"_s},
         {},
         WsCommand::FolderUnlock,
         {},
         {},
         u"SELECT COUNT(*) FROM Folders WHERE Folder_id = 5 AND Locked = 0"_s,
         true},
    };
    // Read once before the loop, so each situation can restore the same rights and document count.
    const QVariantList rights =
        m_direct->query(u"SELECT Folder_perm, Doc_perm FROM secUsers WHERE User_id = 2"_s).rows.front();
    const QVariant docCount = scalar(u"SELECT Doc_count FROM Folders WHERE Folder_id = 5"_s);
    for (const CommandSituation& s : situations) {
        SCOPED_TRACE(s.name);
        // Each situation starts from the archive as the fixture made it.
        m_form.reset();
        m_sink->sink->shown.clear();
        // Removes any folder an earlier situation added under folder 5.
        exec(u"DELETE FROM Folders WHERE Parent_id = 5"_s);
        exec(u"UPDATE Folders SET Locked = 0, User_id = 0, Doc_count = ? WHERE Folder_id = 5"_s, {docCount});
        exec(u"UPDATE secUsers SET Folder_perm = ?, Doc_perm = ? WHERE User_id = 2"_s, rights);
        // Versions are deleted before their document rows. Both documents are then inserted again
        // with one version each, user 2, and 1000 bytes.
        exec(u"DELETE FROM Doc_Ver WHERE Doc_id IN (10, 11)"_s);
        exec(u"DELETE FROM Doc_Store WHERE Doc_id IN (10, 11)"_s);
        for (const auto& [doc, name] :
             {std::pair{10, u"March invoice"_s}, std::pair{11, u"O'Brien invoice"_s}}) {
            exec(
                u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_type, Doc_ver) VALUES (?, 5, ?, 8, 0)"_s,
                {doc, name});
            exec(
                u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id) VALUES (5, ?, 0, 1000, 2)"_s,
                {doc});
        }
        // Applied after the reset and before open(), so the window reads the changed state.
        for (const QString& sql : s.setup)
            exec(sql);
        TDocAdminForm& form = open(5);
        form.selectDocuments(s.selected);
        m_sink->sink->answers = s.answers;
        RunAbortable([&] { form.run(s.command); });
        EXPECT_EQ(shownTexts(), s.shown.isEmpty() ? QStringList() : QStringList{s.shown});
        // Some rows expect neither a message nor a call, as undo check-out of an archived document
        // does: the command stops quietly.
        EXPECT_EQ(scalar(s.changed).toInt(), s.called ? 1 : 0);
    }
}

// The window trusts what it read; the server checks again and its refusal is shown, the list kept.
TEST_P(Workspace, ServerRefusalShowsItsTextAndKeepsTheList)
{
    TDocAdminForm& form = open(5);
    // Another workstation removes the document after this window read the list.
    exec(u"DELETE FROM Doc_Ver WHERE Doc_id = 10"_s);
    // The rows are removed after the window read its list, so the window still believes document
    // 10 exists.
    exec(u"DELETE FROM Doc_Store WHERE Doc_id = 10"_s);
    form.selectDocuments({10});
    m_sink->sink->answers = {true};
    RunAbortable([&] { form.run(WsCommand::DocDelete); });
    // Two messages: the delete question, answered yes, then the server's refusal shown as
    // information.
    ASSERT_EQ(m_sink->sink->shown.size(), 2u) << shownTexts().join(u" / "_s).toStdString();
    EXPECT_EQ(m_sink->sink->shown[1].kind, MsgKind::Info);
    EXPECT_FALSE(m_sink->sink->shown[1].text.isEmpty());
    EXPECT_EQ(names(), (QStringList{u"March invoice"_s, u"O'Brien invoice"_s}))
        << "the list is not refreshed";
}

TEST_P(Workspace, StatusShowsWhoHoldsTheDocument)
{
    exec(u"UPDATE Doc_Store SET Status_id = 1 WHERE Doc_id = 10"_s);
    exec(u"UPDATE Doc_Store SET Locked = 1, User_id = 3 WHERE Doc_id = 11"_s);
    // The pipe-separated value lists the shown system columns. The titles below still come out as
    // File Name, Size, Version, Status, User.
    SaveSetting(u"Shown Columns"_s, u"SystemColumns"_s, u"User_id|Status_id|Doc_ver|Doc_size|Doc_name"_s);
    open(5);
    EXPECT_EQ(row(10).mid(3, 2), (QStringList{u"Checked-out"_s, u"admin"_s}));
    // A locked document shows Locked together with the locking user, clerk, who is user 3 from the
    // update above.
    EXPECT_EQ(row(11).mid(3, 2), (QStringList{u"Locked"_s, u"clerk"_s}));
    EXPECT_EQ(columnTitles(), (QStringList{u"File Name"_s, u"Size"_s, u"Version"_s, u"Status"_s, u"User"_s}));
}

TEST_P(Workspace, ContextMenusShowTheEntriesOfTheSelection)
{
    // On the root the menu has no delete, move or lock entries.
    TDocAdminForm& form = open(1);
    EXPECT_EQ(
        visibleItems(form.prepareFolderMenu()),
        (QStringList{u"mAddFolder"_s, u"mEditFolder"_s, u"mCustomizeColumns"_s, u"mfolderProperties"_s}));
    form.selectFolder(5);
    EXPECT_EQ(visibleItems(form.prepareFolderMenu()),
              (QStringList{u"mAddFolder"_s, u"mEditFolder"_s, u"mDeleteFolder"_s, u"mMoveFolder"_s,
                           u"mLockFolder"_s, u"mCustomizeColumns"_s, u"mfolderProperties"_s}));

    EXPECT_EQ(visibleItems(form.prepareDocumentMenu()),
              (QStringList{u"mAdddoc"_s, u"mAddmultipledoc"_s, u"mScanDoc"_s, u"mSearchdoc"_s}));
    form.selectDocuments({10});
    // With one document selected, check-in and undo check-out are absent. With two selected they
    // appear, while lock, host and preview entries drop out.
    EXPECT_EQ(visibleItems(form.prepareDocumentMenu()),
              (QStringList{u"mCheckOut"_s, u"mMoveDoc"_s, u"mDeleteDoc"_s, u"mLockDoc"_s, u"mDocHost"_s,
                           u"mDocPrev"_s, u"mDocumentprop"_s}));
    form.selectDocuments({10, 11});
    EXPECT_EQ(visibleItems(form.prepareDocumentMenu()),
              (QStringList{u"mCheckOut"_s, u"mCheckIn"_s, u"mUndoCheckOut"_s, u"mMoveDoc"_s, u"mDeleteDoc"_s,
                           u"mDocumentprop"_s}));
    // Every command has its dialog: nothing is disabled for want of one.
    form.selectDocuments({11});
    form.prepareDocumentMenu();
    for (const QString& name : {u"mLockDoc"_s, u"mDocPrev"_s, u"mDocumentprop"_s, u"mDocHost"_s})
        EXPECT_TRUE(form.menuItem(name)->isEnabled()) << name.toStdString();
}

TEST_P(Workspace, SortingBySizeFlipsAndKeepsKilobytesBeforeMegabytes)
{
    exec(
        u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_type, Doc_ver) VALUES (13, 5, 'big scan', 19, 0)"_s);
    exec(
        u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id) VALUES (5, 13, 0, 3145728, 2)"_s);
    exec(u"UPDATE Doc_Ver SET Doc_size = 1048000 WHERE Doc_id = 10"_s); // "1,024 KB"
    exec(u"UPDATE Doc_Ver SET Doc_size = 2048 WHERE Doc_id = 11"_s);    // "2 KB"
    TDocAdminForm& form = open(5);
    // -1 means no sort column after opening.
    EXPECT_EQ(form.sortColumn(), -1);
    // The first click sorts ascending by size: 2048, 1048000, then 3145728 bytes. Compared as
    // text, 1,024 KB would come before 2 KB, so the order follows the byte count.
    form.list()->header()->sectionClicked(DocListModel::ColSize);
    EXPECT_EQ(names(), (QStringList{u"O'Brien invoice"_s, u"March invoice"_s, u"big scan"_s}));
    form.list()->header()->sectionClicked(DocListModel::ColSize);
    EXPECT_FALSE(form.sortAscending());
    EXPECT_EQ(names(), (QStringList{u"big scan"_s, u"March invoice"_s, u"O'Brien invoice"_s}));
    // Descending by name, ignoring case, gives O'Brien, March, big scan. A case-sensitive order
    // would put big scan first.
    form.SortByColumn(DocListModel::ColName);
    EXPECT_EQ(names(), (QStringList{u"O'Brien invoice"_s, u"March invoice"_s, u"big scan"_s}))
        << "another column keeps the direction";
}

// Folder 7 "Paid" lies in 5 "Invoices"; the custom field 90 "Amount" holds a value for document 10.
TEST_P(Workspace, ClassFieldColumnsFollowTheLookUpOrder)
{
    exec(
        u"INSERT INTO Folders (Folder_id, Parent_id, Caption, Folder_Code) VALUES (7, 5, 'Paid', '0 . 1 . 1 . 1')"_s);
    // Gives user 2 access to both folders so the tree holds folder 7.
    exec(u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (2, 7, 0)"_s);
    exec(u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (2, 5, 0)"_s);
    exec(
        u"INSERT INTO CustomFields (Field_id, Field_name, Data_type, List_id) VALUES (90, 'Amount', 1, 0)"_s);
    exec(u"INSERT INTO VellumexInfo (Doc_id, Folder_ID, Field_id, Field_data) VALUES (10, 0, 90, '250')"_s);
    exec(u"UPDATE Doc_Store SET Folder_id = 7 WHERE Doc_id = 11"_s);
    exec(u"UPDATE Doc_Ver SET Folder_ID = 7 WHERE Doc_id = 11"_s);
    // Names the class-field columns for folder 5 only. Folder 7 has no such setting of its own.
    SaveSetting(u"Shown Columns"_s, u"CustomColumns5"_s, u"90"_s);
    TDocAdminForm& form = open(5);
    EXPECT_EQ(form.classFieldColumns(), QStringList{u"Amount"_s});
    EXPECT_EQ(columnTitles(), (QStringList{u"File Name"_s, u"Amount"_s}));
    // Entry 6 of document 10's row holds the Amount text.
    EXPECT_EQ(row(10).value(6), u"250"_s);

    form.selectFolder(7);
    EXPECT_EQ(columnTitles(), (QStringList{u"File Name"_s, u"Amount"_s}))
        << "a sub-folder takes its parent's";
    // -1 for folder 7 stops the look-up from reaching folder 5's setting, and the system columns
    // then come from folder 7's own entry.
    SaveSetting(u"Shown Columns"_s, u"CustomColumns7"_s, u"-1"_s);
    SaveSetting(u"Shown Columns"_s, u"SystemColumns7"_s, u"Doc_ver|Doc_name"_s);
    form.ScanDocs();
    EXPECT_EQ(columnTitles(), (QStringList{u"File Name"_s, u"Version"_s})) << "-1 ends the look-up";
    EXPECT_TRUE(form.classFieldColumns().isEmpty());
}

TEST_P(Workspace, DroppedDocumentsMoveToTheFolderUnlessItIsLocked)
{
    exec(u"UPDATE Folders SET Locked = 1, User_id = 3 WHERE Folder_id = 6"_s);
    TDocAdminForm& form = open(5);
    form.selectDocuments({10});
    m_sink->sink->answers = {true};
    RunAbortable([&] { form.dropDocumentsOn(6); });
    // The question comes first and the lock refusal only after the yes, so the target's lock is
    // checked after the user confirms. Document 10 stays in folder 5.
    EXPECT_EQ(shownTexts(), (QStringList{u"You will move this document to another folder Are you sure?"_s,
                                         u"This folder is locked by another user."_s}));
    EXPECT_EQ(scalar(u"SELECT Folder_id FROM Doc_Store WHERE Doc_id = 10"_s).toInt(), 5);

    // Two documents with stored files, in folders made by the server, dragged together.
    const qint32 from = m_session->admin().FolderAdd(1, u"Inbox"_s, QString(), 2);
    const qint32 to = m_session->admin().FolderAdd(1, u"Filed"_s, QString(), 2);
    ASSERT_GT(from, 0);
    ASSERT_GT(to, 0);
    QList<qint32> added;
    DocumentTransfer transfer(*m_session);
    for (const QString& name : {u"a.txt"_s, u"b.txt"_s}) {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
        file.close();
        const DocumentTransfer::Added one = transfer.addFile(from, file.fileName());
        ASSERT_GT(one.docId, 0) << one.error.toStdString();
        added.append(one.docId);
    }
    // The old form goes before open() replaces the session. Messages from the first half are
    // cleared so the next check sees only the new ones.
    m_form.reset();
    m_sink->sink->shown.clear();
    TDocAdminForm& again = open(from);
    again.selectDocuments(added);
    m_sink->sink->answers = {true};
    RunAbortable([&] { again.dropDocumentsOn(to); });
    EXPECT_EQ(shownTexts(), QStringList{u"You will move this document to another folder Are you sure?"_s});
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Doc_Store WHERE Folder_id = ?"_s, {to}).toInt(), 2)
        << "every dragged one";
    // After the move the window follows the documents into the target folder.
    EXPECT_EQ(again.currentFolderId(), to);
    EXPECT_EQ(names(), (QStringList{u"a.txt"_s, u"b.txt"_s}));
}

TEST_P(Workspace, AFolderDraggedOntoAnotherMovesUnderIt)
{
    TDocAdminForm& form = open(5);
    m_sink->sink->answers = {true};
    // Folder 6 is dropped onto folder 5. Both the database and the tree node's parent change.
    RunAbortable([&] { form.dropFolderOn(6, 5); });
    EXPECT_EQ(shownTexts(), QStringList{u"You will move this folder to another folder Are you sure?"_s});
    EXPECT_EQ(scalar(u"SELECT Parent_id FROM Folders WHERE Folder_id = 6"_s).toInt(), 5);
    EXPECT_EQ(Tx11dbTreeView::nodeId(form.tree()->nodeOf(6)->parent()), 5);

    m_sink->sink->shown.clear();
    // Dropping the root asks nothing and changes nothing, so its parent stays 0.
    RunAbortable([&] { form.dropFolderOn(1, 5); });
    EXPECT_TRUE(shownTexts().isEmpty()) << "the root is not dragged";
    EXPECT_EQ(scalar(u"SELECT Parent_id FROM Folders WHERE Folder_id = 1"_s).toInt(), 0);
}

TEST_P(Workspace, FilesDroppedOnALockedFolderAreRefused)
{
    exec(u"UPDATE Folders SET Locked = 1, User_id = 3 WHERE Folder_id = 5"_s);
    TDocAdminForm& form = open(5);
    QFile file(m_dir.filePath(u"note.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    // The refusal comes straight away, with no add dialog.
    form.dropFiles({file.fileName()});
    EXPECT_EQ(shownTexts(), QStringList{u"This folder is locked by another user."_s});
}

// A dropped folder gives the files directly inside it to the add-several dialog, and they show in
// the list once added.
TEST_P(Workspace, AFolderDroppedFromTheDesktopAddsTheFilesInsideIt)
{
    m_session = loginAs(u"admin"_s, u"s3cret!"_s);
    const qint32 inbox = m_session->admin().FolderAdd(1, u"Inbox"_s, QString(), 2);
    ASSERT_GT(inbox, 0);
    m_form = std::make_unique<TDocAdminForm>(*m_session);
    ASSERT_TRUE(m_form->open());
    ASSERT_TRUE(m_form->selectFolder(inbox));
    const QString dropped = m_dir.filePath(u"scans"_s);
    // mkpath also creates scans, so the three files can be written. older holds a file one level
    // deeper.
    ASSERT_TRUE(QDir().mkpath(dropped + u"/older"_s));
    for (const QString& name : {u"scans/one.txt"_s, u"scans/two.txt"_s, u"scans/older/three.txt"_s}) {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
    }
    QStringList listed;
    WhenModal<TAddManyDocs>([&](TAddManyDocs* dialog) {
        for (int i = 0; i < dialog->list()->count(); ++i)
            listed.append(dialog->list()->item(i)->text());
        dialog->btnOk()->click();
    });
    // Only one.txt and two.txt reach the dialog: older/three.txt lies in a subfolder and is left
    // out.
    m_form->dropFiles({dropped});
    EXPECT_EQ(listed, (QStringList{u"one.txt"_s, u"two.txt"_s}));
    EXPECT_EQ(names(), (QStringList{u"one.txt"_s, u"two.txt"_s}));
}

TEST_P(Workspace, SwitchingTheLanguageReCaptionsTheList)
{
    TDocAdminForm& form = open(5);
    SaveSetting(u"Shown Columns"_s, u"SystemColumns"_s, u"Doc_size|Doc_name"_s);
    {
        // The language scope and a layout direction change go together. Once the scope closes,
        // setting left-to-right again brings back the English titles.
        ScopedLanguage arabic(true);
        form.setLayoutDirection(Qt::RightToLeft);
        EXPECT_EQ(columnTitles(), (QStringList{u"اسم الملف"_s, u"الحجم"_s}));
        EXPECT_EQ(row(10).value(3), u"في الأرشيف"_s);
        EXPECT_EQ(form.commandAction(WsCommand::FolderAdd)->text(), u"مجلد جديد"_s);
    }
    form.setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(columnTitles(), (QStringList{u"File Name"_s, u"Size"_s}));
}

// Built in Arabic, the window is right-to-left from its first moment.
TEST_P(Workspace, OpensInArabic)
{
    ScopedLanguage arabic(true);
    TDocAdminForm& form = open(5);
    EXPECT_EQ(form.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(columnTitles().value(0), u"اسم الملف"_s);
    EXPECT_EQ(form.statusCount()->text(), u"عدد المستندات : 2"_s);
    // Destroyed while the Arabic scope is still alive, not later in TearDown.
    m_form.reset();
}

TEST_P(Workspace, ViewStyleCyclesAndPanelWidthIsKept)
{
    TDocAdminForm& form = open(5);
    using V = TDocAdminForm::ViewStyle;
    const struct
    {
        V style;
        QListView::ViewMode mode;
        QListView::Flow flow; // large icons lie in rows, whatever the list style before them set
    } steps[] = {{V::SmallIcons, QListView::ListMode, QListView::LeftToRight},
                 {V::List, QListView::ListMode, QListView::TopToBottom},
                 {V::LargeIcons, QListView::IconMode, QListView::LeftToRight},
                 {V::Report, QListView::IconMode, QListView::LeftToRight}};
    for (const auto& step : steps) {
        form.cycleViewStyle();
        EXPECT_EQ(form.viewStyle(), step.style);
        // Only the icon list's mode and flow are checked, and not in Report style.
        if (step.style != V::Report) {
            EXPECT_EQ(form.iconList()->viewMode(), step.mode);
            EXPECT_EQ(form.iconList()->flow(), step.flow);
        }
    }
    form.splitter()->setSizes({230, 600});
    // The width actually applied is read back, since the splitter may not give exactly the 230
    // asked for.
    const int kept = form.splitter()->sizes().constFirst();
    // Destroying the form writes the panel width to the settings, where it is then read back.
    m_form.reset();
    EXPECT_EQ(ReadIntSetting(u"DocAdminForm"_s, u"Panel folders"_s, 0), kept);
}

VELLUMEX_ON_BOTH_BACKENDS(Workspace);

namespace {

// A deeper folder for "Go To": 7 "Ledgers 2020" under 6 "Secret", holding document 13; document 10
// is related to it.
class GoToRelated : public Workspace
{
protected:
    void SetUp() override
    {
        Workspace::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(u"INSERT INTO Folders (Folder_id, Parent_id, Caption, Folder_Code) VALUES "
             u"(7, 6, 'Ledgers 2020', '0 . 1. 2 . 1')"_s);
        // Both users 1 and 2 get access to the new folder.
        exec(u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (1, 7, 0), (2, 7, 0)"_s);
        placeRelatedDocument();
    }

    // Document 13 in folder 7, related to document 10; folder 8 does not exist.
    void placeRelatedDocument()
    {
        // Run from SetUp and again before each case, so a case that moved or deleted document 13,
        // or added folder 8, leaves nothing behind for the next.
        for (
            const QString& sql :
            {u"DELETE FROM Doc_RelationShips"_s, u"DELETE FROM Doc_Ver WHERE Doc_id = 13"_s,
             u"DELETE FROM Doc_Store WHERE Doc_id = 13"_s, u"DELETE FROM SecFolderDoc WHERE Folder_ID = 8"_s,
             u"DELETE FROM Folders WHERE Folder_id = 8"_s,
             u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_type, Doc_ver) "
             u"VALUES (13, 7, 'Old ledger', 8, 0)"_s,
             u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id) VALUES (7, 13, 0, 1000, 2)"_s,
             u"INSERT INTO Doc_RelationShips (Doc_id, Rel_Doc_ID) VALUES (10, 13)"_s})
            exec(sql);
    }

    // The workspace on folder 5 with document 10 selected and every branch folded, and the
    // properties window of document 10 over it.
    TDocProp& openRelations()
    {
        TDocAdminForm& form = open(5);
        // Shown so the window can become active, and folded so an expanded branch afterwards can
        // only come from Go To.
        form.show();
        form.tree()->collapseAll();
        form.selectDocuments({10});
        // The workspace is passed in, so the properties window has a workspace for Go To to act
        // on.
        m_prop = ShowDocProperities(*m_session, 10, 5, QString(), u"March invoice"_s, &form);
        return *m_prop;
    }
    QList<qint32> selectedDocs() const
    {
        QList<qint32> ids;
        // Maps each selected row back to its document id through the list model.
        for (const QModelIndex& i : m_form->list()->selectionModel()->selectedRows())
            ids.append(m_form->listModel()->item(i.row())->docId);
        return ids;
    }

    // Becomes null if the properties window is deleted, which the test checks before touching it.
    QPointer<TDocProp> m_prop;
};

} // namespace

TEST_P(GoToRelated, SelectsTheDocumentInItsFolderAndBringsTheWorkspaceForward)
{
    TDocProp& prop = openRelations();
    ASSERT_EQ(prop.relations()->rowCount(), 1);
    ASSERT_TRUE(prop.btnGoTo()->isEnabled());
    prop.relations()->selectRow(0);
    prop.btnGoTo()->click();

    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(u" / "_s).toStdString();
    EXPECT_EQ(m_form->currentFolderId(), 7);
    EXPECT_TRUE(m_form->tree()->nodeOf(6)->isExpanded()) << "the branch is opened down to the folder";
    EXPECT_EQ(names(), QStringList{u"Old ledger"_s});
    EXPECT_EQ(selectedDocs(), QList<qint32>{13});
    EXPECT_EQ(m_form->list()->currentIndex().row(), m_form->listModel()->rowOf(13));
    EXPECT_EQ(m_form->documentTitle()->text(), u"Remote :: Secret :: Ledgers 2020"_s);
    ASSERT_FALSE(m_prop.isNull());
    EXPECT_TRUE(m_prop->isVisible()) << "the properties window stays open";
    // Waits up to 2000 ms, because activation arrives from the window system after the click
    // returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == m_form.get(); }, 2000))
        << "the workspace comes to the front";
    m_prop->close();
}

TEST_P(GoToRelated, ADocumentOutOfReachIsReportedAndNothingMoves)
{
    const QString gone = u"This document is no longer in its folder, or you may no longer see it."_s;
    const struct
    {
        const char* name;
        QStringList beforeProperties; // run once the workspace has read its tree
        QStringList afterProperties;  // run once the properties window has read its relations
        QString shown;
    } cases[] = {
        {"moved to another folder", {}, {u"UPDATE Doc_Store SET Folder_id = 5 WHERE Doc_id = 13"_s}, gone},
        {"deleted",
         {},
         {u"DELETE FROM Doc_RelationShips WHERE Rel_Doc_ID = 13"_s,
          u"DELETE FROM Doc_Ver WHERE Doc_id = 13"_s, u"DELETE FROM Doc_Store WHERE Doc_id = 13"_s},
         gone},
        {"in a folder the tree does not hold",
         {u"INSERT INTO Folders (Folder_id, Parent_id, Caption, Folder_Code) VALUES (8, 1, 'New', '0 . 1. 3')"_s,
          u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (1, 8, 0), (2, 8, 0)"_s,
          u"UPDATE Doc_Store SET Folder_id = 8 WHERE Doc_id = 13"_s},
         {},
         u"The folder of this document is no longer in the folders tree."_s},
    };
    // Each case starts from a fresh window and the related document put back in folder 7.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_form.reset();
        placeRelatedDocument();
        m_sink->sink->shown.clear();
        TDocAdminForm& form = open(5);
        form.selectDocuments({10});
        // Runs after open() has read the tree, so folder 8 is in the database but not in the tree.
        for (const QString& sql : c.beforeProperties)
            exec(sql);
        QPointer<TDocProp> prop = ShowDocProperities(*m_session, 10, 5, QString(), u"March invoice"_s, &form);
        ASSERT_EQ(prop->relations()->rowCount(), 1);
        // Runs after the relations were read, so the window still lists document 13 while the
        // archive no longer has it where the window expects.
        for (const QString& sql : c.afterProperties)
            exec(sql);
        prop->relations()->selectRow(0);
        prop->btnGoTo()->click();

        EXPECT_EQ(shownTexts(), QStringList{c.shown});
        // Nothing moves: folder 5 stays current and document 10 stays selected.
        EXPECT_EQ(form.currentFolderId(), 5);
        EXPECT_EQ(selectedDocs(), QList<qint32>{10});
        ASSERT_FALSE(prop.isNull());
        EXPECT_TRUE(prop->isVisible());
        prop->close();
    }
}

TEST_P(GoToRelated, GoToIsDisabledWithoutAWorkspace)
{
    m_session = loginAs(u"admin"_s, u"s3cret!"_s);
    // No workspace is passed here.
    QPointer<TDocProp> prop = ShowDocProperities(*m_session, 10, 5, QString(), u"March invoice"_s);
    EXPECT_EQ(prop->relations()->rowCount(), 1);
    EXPECT_FALSE(prop->btnGoTo()->isEnabled());
    EXPECT_EQ(prop->btnGoTo()->toolTip(), u"The archive window is not open."_s);
    prop->close();
}

VELLUMEX_ON_BOTH_BACKENDS(GoToRelated);
