// The search window and the finder against a real archive: the class-field controls by kind,
// every criterion reaching the server, the result grid and the actions on a found document.
#include "ContentTerms.h"
#include "DocSearchResultModel.h"
#include "TClassFieldPanel.h"
#include "TDocFind.h"
#include "TDocSearch.h"
#include "TDocSearchFrame.h"
#include "TextIndexStore.h"
#include "Tx11BitBtn.h"
#include "Tx11Edit.h"
#include "Tx11FixedDropList.h"
#include "Tx11Label.h"
#include "WorkspaceTestArchive.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>

#include <set>

using namespace Qt::Literals::StringLiterals;

namespace {

class DocSearchWindow : public WorkspaceArchive
{
protected:
    std::set<qint32> found(TDocSearchFrame& frame)
    {
        // Runs the search through click(), then collects the document ids of every grid row.
        click([&] { frame.Search(); });
        std::set<qint32> ids;
        const QAbstractItemModel* model = frame.grid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            ids.insert(model->index(row, DocSearchResultModel::DocId).data().toInt());
        // The count label is compared only when something was found. Since ids is a set, duplicate
        // grid rows would make the label differ and fail.
        if (!ids.empty()) {
            EXPECT_EQ(frame.lblCount()->text(), QString::number(ids.size()));
        }
        return ids;
    }
};

} // namespace

TEST_P(DocSearchWindow, ClassFieldControlsByKind)
{
    QPointer<TDocSearch> window = SearchDoc(*m_admin);
    TDocSearchFrame& frame = *window->frame();
    // The class-field area stays hidden until a class is chosen.
    EXPECT_FALSE(frame.classFieldArea()->isVisibleTo(window));
    frame.chooseClass(9, u"Contracts"_s);
    EXPECT_TRUE(frame.classFieldArea()->isVisibleTo(window));
    EXPECT_EQ(frame.edClass()->text(), u"Contracts"_s);
    const QList<QWidget*>& controls = frame.classFields()->controls();
    // The controls follow class 9's fields in order, one kind each: a text edit, an integer edit,
    // a masked date, a time edit, a check box, a list and another integer edit.
    ASSERT_EQ(controls.size(), 7);
    // The first control's Tag text is compared whole.
    EXPECT_EQ(controls[0]->property("Tag").toString(), u"91;0+City"_s);
    EXPECT_EQ(qobject_cast<Tx11Edit*>(controls[1])->dataEntry(), TxDataEntry::DeInteger);
    EXPECT_EQ(qobject_cast<QLineEdit*>(controls[2])->inputMask(), u"99/99/0000;_"_s);
    EXPECT_NE(qobject_cast<QTimeEdit*>(controls[3]), nullptr);
    EXPECT_NE(qobject_cast<QCheckBox*>(controls[4]), nullptr);
    auto* list = qobject_cast<QComboBox*>(controls[5]);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 3) << "an empty choice and the list's two items";
    EXPECT_EQ(qobject_cast<Tx11Edit*>(controls[6])->dataEntry(), TxDataEntry::DeInteger);
    QApplication::processEvents(); // controls added to a shown window appear from the event loop
    // A fixed rectangle lays the controls out so their tops can be compared. Each sits 30 pixels
    // below the last, so the seventh top is 180 below the first.
    frame.classFields()->layout()->setGeometry(QRect(0, 0, 400, 400));
    for (int i = 1; i < controls.size(); ++i)
        EXPECT_EQ(controls[i]->geometry().top() - controls[i - 1]->geometry().top(), 30) << i;
    // Nothing typed: only the check box stands for a value, and it always does.
    const QList<ClassFieldValue> values = frame.classFields()->values();
    for (const ClassFieldValue& v : values)
        EXPECT_EQ(v.value, v.fieldId == 95 ? u"False"_s : QString()) << v.fieldId;

    // Another class replaces the controls; clearing removes them and hides the area.
    frame.chooseClass(1, u"General"_s);
    // classIdText gives the chosen class as text. ClearSearch sets it back to 0, drops the
    // controls and hides the area.
    EXPECT_EQ(frame.classIdText(), u"1"_s);
    EXPECT_EQ(frame.classFields()->controlOf(91), nullptr);
    frame.ClearSearch();
    EXPECT_EQ(frame.classIdText(), u"0"_s);
    EXPECT_TRUE(frame.classFields()->controls().isEmpty());
    EXPECT_FALSE(frame.classFieldArea()->isVisibleTo(window));
    window->close();
}

TEST_P(DocSearchWindow, CriteriaFindTheirDocuments)
{
    QPointer<TDocSearch> window = SearchDoc(*m_admin);
    TDocSearchFrame& frame = *window->frame();
    // In the search window, unlike the finder, Cancel is hidden, the action panel is shown and OK
    // reads Close.
    EXPECT_FALSE(frame.btnCancel()->isVisibleTo(window));
    EXPECT_TRUE(frame.actionPanel()->isVisibleTo(window));
    EXPECT_EQ(frame.btnOk()->text(), u"Close"_s);

    EXPECT_EQ(found(frame), std::set<qint32>{}) << "no criterion sends nothing";
    frame.edDocName()->setText(u"annual"_s);
    EXPECT_EQ(found(frame), (std::set<qint32>{20, 21}));
    frame.memKeywords()->setPlainText(u"invoice\nnothing"_s);
    // With the name still set to annual, the two keyword lines narrow the result to nothing. The
    // field is cleared afterwards so later searches ignore it.
    EXPECT_EQ(found(frame), std::set<qint32>{}) << "keywords held by other documents only";
    frame.memKeywords()->clear();

    frame.chooseClass(9, u"Contracts"_s);
    EXPECT_EQ(found(frame), std::set<qint32>{21}) << "the unchecked box asks for False";
    qobject_cast<QCheckBox*>(frame.classFields()->controlOf(95))->setChecked(true);
    // A lower-case pattern ending in a star still matches, and with the box checked only document
    // 20 is left.
    qobject_cast<QLineEdit*>(frame.classFields()->controlOf(91))->setText(u"cairo*"_s);
    EXPECT_EQ(found(frame), std::set<qint32>{20});

    // The grid's computed and masked columns.
    const QAbstractItemModel* model = frame.grid()->model();
    // Row 0 is document 20, the single result. Its Locked column is a check state, not text.
    EXPECT_EQ(model->index(0, DocSearchResultModel::Locked).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(model->index(0, DocSearchResultModel::StatusDate).data().toString(), u"2024-03-15"_s);
    EXPECT_EQ(model->index(0, DocSearchResultModel::Folder).data().toString(), u"Invoices"_s);
    EXPECT_EQ(model->index(0, DocSearchResultModel::ClassName).data().toString(), u"Contracts"_s);
    EXPECT_EQ(model->headerData(DocSearchResultModel::DocName, Qt::Horizontal).toString(), u"Doc name"_s);

    frame.ClearSearch();
    frame.edDocName()->setText(u"annual"_s);
    // Code 1 on the locked list keeps only locked documents. Together with annual, that is
    // document 21.
    frame.cbLocked()->setCode(u"1"_s);
    EXPECT_EQ(found(frame), std::set<qint32>{21});
    EXPECT_EQ(frame.grid()->model()->index(0, DocSearchResultModel::Locked).data(Qt::CheckStateRole).toInt(),
              Qt::Checked);
    // A locked document's properties, history and preview are refused.
    for (const auto action : {&TDocSearchFrame::propertiesClick, &TDocSearchFrame::historyClick,
                              &TDocSearchFrame::previewClick}) {
        WidgetMessageSink::setNextAnswer(true);
        click([&] { (frame.*action)(); });
        const auto shown = WidgetMessageSink::takeShown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, u"This document is locked"_s);
    }
    // Without the right to check documents in and out there is no preview.
    ASSERT_TRUE(m_direct->Exec(u"UPDATE SecFolderDoc SET Doc_perm = 0 WHERE Folder_ID = 5"_s));
    WidgetMessageSink::setNextAnswer(true);
    click([&] { frame.previewClick(); });
    const auto refused = WidgetMessageSink::takeShown();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].text, u"You have no permission to do this job"_s);

    frame.cbLocked()->setCode(QString());
    frame.cbStatus()->setCode(u"1"_s);
    EXPECT_EQ(found(frame), std::set<qint32>{}) << "none is checked out";
    frame.cbStatus()->setCode(u"0"_s);
    // Both date filters on: last modified 2024-03-15 and check-in 2024-03-01 find 20 and 21.
    // Moving check-in one day later drops both.
    frame.chkLastModified()->setChecked(true);
    frame.dtLastModified()->setDate(QDate(2024, 3, 15));
    frame.chkCheckIn()->setChecked(true);
    frame.dtCheckIn()->setDate(QDate(2024, 3, 1));
    EXPECT_EQ(found(frame), (std::set<qint32>{20, 21}));
    frame.dtCheckIn()->setDate(QDate(2024, 3, 2));
    EXPECT_EQ(found(frame), std::set<qint32>{});
    window->close();
}

TEST_P(DocSearchWindow, FinderReturnsTheChosenDocument)
{
    struct Case
    {
        const char* what;
        QString name;
        bool ok;
        qint32 expected;
    };
    // OK after a search for Loose returns 22. Cancel, or OK with an empty grid, returns 0.
    for (const Case& c : {Case{"OK on a row", u"Loose"_s, true, 22}, Case{"cancelled", u"Loose"_s, false, 0},
                          Case{"OK without a row", u"nothing like it"_s, true, 0}}) {
        SCOPED_TRACE(c.what);
        bool seen = false;
        // The finder is modal, so GetDocId blocks in its own event loop. A zero-delay timer queued
        // before the call runs inside that loop and drives the dialog.
        QTimer::singleShot(0, [&] {
            auto* finder = qobject_cast<TDocFind*>(QApplication::activeModalWidget());
            // An ASSERT here returns only from the lambda. seen then stays false, and the check
            // after GetDocId reports it.
            ASSERT_NE(finder, nullptr);
            seen = true;
            TDocSearchFrame& frame = *finder->frame();
            EXPECT_TRUE(frame.btnCancel()->isVisibleTo(finder));
            EXPECT_FALSE(frame.actionPanel()->isVisibleTo(finder));
            EXPECT_EQ(frame.btnOk()->text(), u"OK"_s);
            frame.edDocName()->setText(c.name);
            frame.btnSearch()->click();
            (c.ok ? frame.btnOk() : frame.btnCancel())->click();
        });
        EXPECT_EQ(GetDocId(*m_admin), c.expected);
        EXPECT_TRUE(seen);
    }
}

VELLUMEX_ON_BOTH_BACKENDS(DocSearchWindow);

TEST_P(DocSearchWindow, ContentsComeBestFirstWithSnippets)
{
    const std::pair<qint32, QString> texts[] = {
        {20, u"Signed contracts of the year"_s},
        {21, u"The contract for the annual audit"_s},
        {22, u"A loose note about nothing"_s},
    };
    // Index text for all three documents is written in one transaction before the window opens.
    ASSERT_TRUE(m_direct->Transaction([&] {
        for (const auto& [doc, text] : texts)
            StoreDocumentText(*m_direct, doc, 0, IndexTerms(text), text);
    }));
    QPointer<TDocSearch> window = SearchDoc(*m_admin);
    TDocSearchFrame& frame = *window->frame();
    const QAbstractItemModel* model = frame.grid()->model();
    // The snippet column shows only after a contents search and is hidden again after a search
    // without contents.
    EXPECT_TRUE(frame.grid()->isColumnHidden(DocSearchResultModel::Snippet));

    frame.edContents()->setText(u"contract"_s);
    click([&] { frame.Search(); });
    ASSERT_EQ(model->rowCount(), 2);
    // The exact word ranks above the stem match.
    EXPECT_EQ(model->index(0, DocSearchResultModel::DocId).data().toInt(), 21);
    EXPECT_EQ(model->index(1, DocSearchResultModel::DocId).data().toInt(), 20);
    EXPECT_FALSE(frame.grid()->isColumnHidden(DocSearchResultModel::Snippet));
    EXPECT_EQ(model->index(0, DocSearchResultModel::Snippet).data().toString(),
              u"The contract for the annual audit"_s);
    EXPECT_EQ(frame.lblCount()->text(), u"2"_s);

    // Together with the other criteria.
    frame.edDocName()->setText(u"loose"_s);
    EXPECT_EQ(found(frame), std::set<qint32>{});
    frame.edContents()->setText(u"note"_s);
    EXPECT_EQ(found(frame), std::set<qint32>{22});

    frame.ClearSearch();
    // ClearSearch empties the contents field too.
    EXPECT_TRUE(frame.edContents()->text().isEmpty());
    frame.edDocName()->setText(u"annual"_s);
    EXPECT_EQ(found(frame), (std::set<qint32>{20, 21}));
    EXPECT_TRUE(frame.grid()->isColumnHidden(DocSearchResultModel::Snippet));
    window->close();
}
