// The properties window against a real archive: what it reads, the read-only and automatic-number
// rules, the class-field data text it saves, folder properties and the relations page.
#include "ClassFieldData.h"
#include "TClassFieldPanel.h"
#include "TDocProp.h"
#include "TdocAdminClient.h"
#include "Tx11BitBtn.h"
#include "Tx11Edit.h"
#include "Tx11Label.h"
#include "Tx11TabSheet.h"
#include "WorkspaceTestArchive.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTableWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds on WorkspaceArchive with two helpers: one reads back what the server holds, the other
// finds the line edit of a class field in the window.
class DocPropWindow : public WorkspaceArchive
{
protected:
    // The class and class-field data the server now holds for a document.
    std::pair<qint32, QString> stored(qint32 docId, qint32 folderId = 5)
    {
        qint32 folder = 0, docClass = 0, folderClass = 0;
        QString remark, className, folderClassName, keywords, data, folderData;
        // Reads through the admin client, not the window, so a check sees what actually reached
        // the server. The EXPECT records a failed call without stopping the test.
        EXPECT_TRUE(m_admin->admin().GetFolderDocProp(folderId, docId, 2, folder, remark, docClass, className,
                                                      folderClass, folderClassName, keywords, data,
                                                      folderData));
        // With docId 0 the call is about the folder, so the folder's class is returned in place of
        // the document's. The field data text is returned either way.
        return {docId == 0 ? folderClass : docClass, data};
    }
    QLineEdit* edit(TDocProp& w, qint32 field)
    {
        // Null when the field has no control or its control is not a line edit, such as the check
        // box of field 95.
        return qobject_cast<QLineEdit*>(w.classFields()->controlOf(field));
    }
};

} // namespace

TEST_P(DocPropWindow, DocumentWithoutClassShowsItsFolderClassAndSavesIt)
{
    // Document 22 has no class of its own, so the window shows folder 5's class 9, Contracts, on
    // the first page.
    QPointer<TDocProp> w = ShowDocProperities(*m_admin, 22, 5, QString(), u"Loose note"_s);
    EXPECT_EQ(w->pages()->currentIndex(), 0);
    EXPECT_EQ(w->classIdText(), u"9"_s);
    EXPECT_EQ(w->className(), u"Contracts"_s);
    // Asserted, because edit() results are dereferenced without a null check.
    ASSERT_EQ(w->classFields()->controls().size(), 7);
    EXPECT_TRUE(edit(*w, 91)->isReadOnly()) << "a field the folder passes down";
    EXPECT_FALSE(edit(*w, 92)->isReadOnly());
    // The automatic number comes from the server, editable only when the server allows it.
    bool canModify = false;
    // The expected text and read-only state are taken from the server when the test runs, so the
    // check holds wherever the server's counter stands.
    const QString next = m_admin->admin().GetNextClassField_ID(9, 97, canModify);
    EXPECT_EQ(edit(*w, 97)->text(), next);
    EXPECT_EQ(edit(*w, 97)->isReadOnly(), !canModify);

    edit(*w, 92)->setText(u"7"_s);
    edit(*w, 93)->setText(u"01/02/2024"_s);
    w->memRemarks()->setPlainText(u"first remark"_s);
    w->memKeywords()->setPlainText(u"alpha beta"_s);
    // Stops here on a failed save, so the read-back below never checks stale data.
    ASSERT_TRUE(w->save());
    auto [classId, data] = stored(22);
    EXPECT_EQ(classId, 9);
    EXPECT_EQ(GetFieldData(92, data), u"7"_s);
    EXPECT_EQ(GetFieldData(93, data), u"01/02/2024"_s);
    EXPECT_EQ(GetFieldData(95, data), u"False"_s) << "a check box always saves";
    w->close();

    // Reopened, the values are back; a cleared date removes its pair.
    w = ShowDocProperities(*m_admin, 22, 5, QString(), u"Loose note"_s);
    EXPECT_EQ(w->memRemarks()->toPlainText(), u"first remark"_s);
    EXPECT_EQ(edit(*w, 93)->text(), u"01/02/2024"_s);
    // Clearing the date and saving again removes field 93's pair. Field 92's value from the first
    // save survives.
    edit(*w, 93)->setText(QString());
    ASSERT_TRUE(w->save());
    EXPECT_EQ(GetFieldData(93, stored(22).second), QString());
    EXPECT_EQ(GetFieldData(92, stored(22).second), u"7"_s);
    w->close();
}

TEST_P(DocPropWindow, StoredValuesAndReadOnlyRules)
{
    QPointer<TDocProp> w = ShowDocProperities(*m_admin, 20, 5, QString(), u"Annual report 2024"_s);
    EXPECT_EQ(edit(*w, 91)->text(), u"Cairo north"_s);
    EXPECT_TRUE(edit(*w, 91)->isReadOnly());
    EXPECT_EQ(edit(*w, 97)->text(), u"1001"_s);
    EXPECT_TRUE(edit(*w, 97)->isReadOnly()) << "an automatic number that has a value";
    EXPECT_TRUE(qobject_cast<QCheckBox*>(w->classFields()->controlOf(95))->isChecked());
    EXPECT_EQ(w->lblName()->text(), u"Name: Annual report 2024"_s);
    w->close();
}

TEST_P(DocPropWindow, AFailedSaveKeepsTheWindowAndTheEdits)
{
    QPointer<TDocProp> w = ShowDocProperities(*m_admin, 22, 5, QString(), u"Loose note"_s);
    // Class 777 gives an empty field panel. Clicking OK then shows one message, and the window
    // stays open with the typed remark.
    w->chooseClass(777, u"Ghost"_s);
    EXPECT_TRUE(w->classFields()->controls().isEmpty());
    w->memRemarks()->setPlainText(u"kept"_s);
    // Primes the sink's answer for the message the click raises.
    WidgetMessageSink::setNextAnswer(true);
    w->btnOk()->click();
    const auto shown = WidgetMessageSink::takeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown[0].text.isEmpty());
    // QPointer goes null if the window was deleted, so this assert keeps isVisible from touching a
    // dead window.
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->memRemarks()->toPlainText(), u"kept"_s);
    EXPECT_EQ(stored(22).first, 0) << "nothing was saved";
    w->close();
}

TEST_P(DocPropWindow, FolderPropertiesShowOnlyTheClassPage)
{
    // Opened on folder 5: the basic and relations tabs are hidden and the class page is current.
    QPointer<TDocProp> w = ShowFolderProperities(*m_admin, 5, u"Invoices"_s);
    EXPECT_FALSE(w->pages()->isTabVisible(w->pages()->indexOf(w->pageBasic())));
    EXPECT_FALSE(w->pages()->isTabVisible(w->pages()->indexOf(w->pageRelations())));
    EXPECT_EQ(w->pages()->currentWidget(), w->pageClass());
    EXPECT_EQ(w->classIdText(), u"9"_s);
    EXPECT_EQ(edit(*w, 91)->text(), u"Giza"_s);
    EXPECT_FALSE(edit(*w, 91)->isReadOnly()) << "a folder edits what it passes down";
    edit(*w, 91)->setText(u"Alexandria"_s);
    ASSERT_TRUE(w->save());
    // docId 0 reads folder 5's own class and data.
    auto [classId, data] = stored(0);
    EXPECT_EQ(classId, 9);
    EXPECT_EQ(GetFieldData(91, data), u"Alexandria"_s);
    w->close();
}

TEST_P(DocPropWindow, RelationsAddRefuseDuplicatesAndDelete)
{
    QPointer<TDocProp> w = ShowDocProperities(*m_admin, 20, 5, QString(), u"Annual report 2024"_s);
    EXPECT_EQ(w->relations()->rowCount(), 0);
    // Adding document 22 puts one row, named by that document, into the relations table.
    click([&] { w->addRelation(22); });
    ASSERT_EQ(w->relations()->rowCount(), 1);
    EXPECT_EQ(w->relations()->item(0, 0)->text(), u"Loose note"_s);

    WidgetMessageSink::setNextAnswer(true);
    click([&] { w->addRelation(22); });
    auto shown = WidgetMessageSink::takeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"This document already related to your document"_s);
    click([&] { w->addRelation(20); }); // itself: ignored without a word
    // Id 0 is ignored without a message as well.
    click([&] { w->addRelation(0); });
    EXPECT_TRUE(WidgetMessageSink::takeShown().empty());
    EXPECT_EQ(w->relations()->rowCount(), 1);

    // Properties of a locked related document are refused.
    click([&] { w->addRelation(21); });
    ASSERT_EQ(w->relations()->rowCount(), 2);
    // The two rows' order is not asserted, so the row is found by name.
    for (int row = 0; row < 2; ++row) {
        if (w->relations()->item(row, 0)->text() == u"Annual report 2023"_s)
            w->relations()->selectRow(row);
    }
    WidgetMessageSink::setNextAnswer(true);
    click([&] { w->relationProperties(); });
    shown = WidgetMessageSink::takeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Document is locked."_s);

    // Answering no to the delete question leaves both rows. Answering yes then removes the
    // selected one.
    WidgetMessageSink::setNextAnswer(false);
    click([&] { w->deleteRelation(); });
    EXPECT_EQ(w->relations()->rowCount(), 2) << "not sure: nothing deleted";
    WidgetMessageSink::setNextAnswer(true);
    click([&] { w->deleteRelation(); });
    EXPECT_EQ(w->relations()->rowCount(), 1);
    // Drains any message the delete left, so none carries over.
    WidgetMessageSink::takeShown();
    w->close();
}

VELLUMEX_ON_BOTH_BACKENDS(DocPropWindow);
