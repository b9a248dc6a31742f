/*
 * Lays out search criteria above a result grid, with a row of buttons at the bottom. criteria()
 * turns the controls into a DocSearchCriteria, and Search sends the criteria through a
 * "Doc_Search" data set whose rows DocSearchResultModel shows. The data set is made on the first
 * search that sends something, and m_rows keeps it for later searches. closeResults detaches the
 * model and closes the data set before each search, clear and mode change. The history, properties
 * and preview actions read columns of the current grid row through currentValue, and each checks
 * the row's Locked value before opening another window.
 */
#include "TDocSearchFrame.h"

#include "Abortable.h"
#include "BiLang.h"
#include "ClientDataSet.h"
#include "ClientSession.h"
#include "DocSearchResultModel.h"
#include "FoundDocRules.h"
#include "IntDates.h"
#include "Messages.h"
#include "PickAndApply.h"
#include "SecUserInfo.h"
#include "TClassFieldPanel.h"
#include "TClassSearch.h"
#include "TDocHistory.h"
#include "TDocPreview.h"
#include "TDocProp.h"
#include "TFolderSearch.h"
#include "TdocSecurityClient.h"
#include "Tx11BitBtn.h"
#include "Tx11CheckBox.h"
#include "Tx11Edit.h"
#include "Tx11FixedDropList.h"
#include "Tx11Form.h"
#include "Tx11GroupBox.h"
#include "Tx11Label.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The shared message the three actions show when the Locked value of the found row is rated
// Locked.
QString lockedText()
{
    return BiStr(u"هذا المستند مغلق"_s, u"This document is locked"_s);
}

} // namespace

TDocSearchFrame::TDocSearchFrame(ClientSession& session, Tx11Form* fx, QWidget* parent)
    : QWidget(parent), m_session(session), m_fx(fx), m_model(new DocSearchResultModel(this))
{
    setObjectName(u"DocSearchFrame"_s);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    // Both panels are built before the connections below because those connections need the
    // widgets they create. m_lblCount also comes from buildResults before it is placed in the
    // bottom row.
    splitter->addWidget(buildCriteria());
    splitter->addWidget(buildResults());
    // Stretch factor 1 on the results panel (index 1) gives any extra height to the grid, not to
    // the criteria.
    splitter->setStretchFactor(1, 1);

    m_btnOk = new Tx11BitBtn(u"إغلاق"_s, u"Close"_s, this);
    m_btnOk->setObjectName(u"btnOk"_s);
    m_btnCancel = new Tx11BitBtn(u"الغاء"_s, u"Cancel"_s, this);
    m_btnCancel->setObjectName(u"btnCancel"_s);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_lblCount);
    bottom->addStretch();
    bottom->addWidget(m_btnOk);
    bottom->addWidget(m_btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);

    // Every user action is wrapped in AbortableSlot. OK and Cancel are only forwarded as signals,
    // and the hosting window acts on them.
    connect(m_btnSearch, &QPushButton::clicked, this, AbortableSlot([this] { Search(); }));
    connect(m_btnClear, &QPushButton::clicked, this, AbortableSlot([this] { ClearSearch(); }));
    connect(m_btnClass, &QPushButton::clicked, this, AbortableSlot([this] { pickClass(); }));
    connect(m_btnFolder, &QPushButton::clicked, this, AbortableSlot([this] { pickFolder(); }));
    connect(m_btnHistory, &QPushButton::clicked, this, AbortableSlot([this] { historyClick(); }));
    connect(m_btnProperties, &QPushButton::clicked, this, AbortableSlot([this] { propertiesClick(); }));
    connect(m_btnPreview, &QPushButton::clicked, this, AbortableSlot([this] { previewClick(); }));
    // A double click previews only in search mode, matching the action panel, which is hidden in
    // find mode.
    connect(m_grid, &QTableView::doubleClicked, this, AbortableSlot([this] {
                if (!m_findMode)
                    previewClick();
            }));
    connect(m_btnOk, &QPushButton::clicked, this, &TDocSearchFrame::okPressed);
    connect(m_btnCancel, &QPushButton::clicked, this, &TDocSearchFrame::cancelPressed);
}

TDocSearchFrame::~TDocSearchFrame()
{
    // m_rows is a member and is destroyed right after this body runs, while the model, a child
    // object, is destroyed later. Detaching the model here keeps it from holding a pointer to
    // freed rows in between.
    m_model->setDataSet(nullptr);
}

QWidget* TDocSearchFrame::buildCriteria()
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout;
    int row = 0;
    // Puts a bilingual label in column 0 (with the control as its buddy), the control in column 1
    // and an optional picker button in column 2, then moves to the next grid row.
    const auto addRow = [&](const QString& a, const QString& e, QWidget* control, QWidget* button = nullptr) {
        auto* label = new Tx11Label(a, e, box);
        label->setBuddy(control);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1);
        if (button)
            grid->addWidget(button, row, 2);
        ++row;
    };
    m_edDocName = new Tx11Edit(box);
    m_edDocName->setObjectName(u"edDocName"_s);
    addRow(u"اسم المستند"_s, u"Document Name"_s, m_edDocName);
    m_memKeywords = new QPlainTextEdit(box);
    m_memKeywords->setObjectName(u"memKeywords"_s);
    m_memKeywords->setFixedHeight(54);
    addRow(u"مفاتيح البحث"_s, u"Keywords"_s, m_memKeywords);
    m_edContents = new Tx11Edit(box);
    m_edContents->setObjectName(u"edContents"_s);
    addRow(u"المحتوى"_s, u"Contents"_s, m_edContents);
    m_edClass = new Tx11Edit(box);
    m_edClass->setObjectName(u"edClass"_s);
    // Class and folder are read-only texts. Only the pickers set them, together with m_classId and
    // m_folderId.
    m_edClass->setReadOnly(true);
    m_btnClass = new Tx11BitBtn(u"..."_s, u"..."_s, box);
    m_btnClass->setObjectName(u"btnClass"_s);
    addRow(u"الفئة"_s, u"Class"_s, m_edClass, m_btnClass);
    m_edFolder = new Tx11Edit(box);
    m_edFolder->setObjectName(u"edFolder"_s);
    m_edFolder->setReadOnly(true);
    m_btnFolder = new Tx11BitBtn(u"..."_s, u"..."_s, box);
    m_btnFolder->setObjectName(u"btnFolder"_s);
    addRow(u"اسم المجلد"_s, u"Folder Name"_s, m_edFolder, m_btnFolder);
    m_cbStatus = new Tx11FixedDropList(box);
    m_cbStatus->setObjectName(u"cbStatus"_s);
    // Values, Arabic items and English items line up by index. The empty first entry gives an
    // empty Code, which criteria() reads as any status.
    m_cbStatus->setValues({QString(), u"0"_s, u"1"_s});
    m_cbStatus->setItemsA({QString(), u"فى الأرشيف"_s, u"خارج الأرشيف"_s});
    m_cbStatus->setItemsE({QString(), u"Archived"_s, u"Checked out"_s});
    addRow(u"الحالة"_s, u"Status"_s, m_cbStatus);
    m_cbLocked = new Tx11FixedDropList(box);
    m_cbLocked->setObjectName(u"cbLocked"_s);
    // Here "1" means locked and "0" unlocked, the reverse of the status list's order. criteria()
    // maps them the same way, and empty means any lock state.
    m_cbLocked->setValues({QString(), u"1"_s, u"0"_s});
    m_cbLocked->setItemsA({QString(), u"مغلق"_s, u"غير مغلق"_s});
    m_cbLocked->setItemsE({QString(), u"Locked"_s, u"UnLocked"_s});
    addRow(u"مغلق"_s, u"Locked"_s, m_cbLocked);

    // Adds a check box and a date editor on one row, named "chk"+name and "dt"+name (for example
    // chkCheckIn and dtCheckIn). The date counts only while its box is checked.
    const auto dated = [&](QCheckBox*& check, QDateEdit*& date, const QString& a, const QString& e,
                           const QString& name) {
        check = new Tx11CheckBox(a, e, box);
        check->setObjectName(u"chk"_s + name);
        date = new QDateEdit(box);
        date->setObjectName(u"dt"_s + name);
        date->setCalendarPopup(true);
        date->setDisplayFormat(u"dd/MM/yyyy"_s);
        grid->addWidget(check, row, 0);
        grid->addWidget(date, row, 1);
        ++row;
    };
    dated(m_chkLastModified, m_dtLastModified, u"تاريخ اخر تعديل"_s, u"Last modification date"_s,
          u"LastModified"_s);
    dated(m_chkCheckIn, m_dtCheckIn, u"تاريخ دخول الارشيف"_s, u"Check in date"_s, u"CheckIn"_s);
    grid->setColumnStretch(1, 1);

    m_btnSearch = new Tx11BitBtn(u"ابحث"_s, u"Search"_s, box);
    m_btnSearch->setObjectName(u"btnSearch"_s);
    m_btnClear = new Tx11BitBtn(u"مسح البحث"_s, u"Search Clear"_s, box);
    m_btnClear->setObjectName(u"btnClear"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnSearch);
    buttons->addWidget(m_btnClear);

    auto* left = new QVBoxLayout;
    left->addLayout(grid);
    left->addLayout(buttons);
    left->addStretch();

    // The panel is created without a parent. setWidget on the scroll area below takes ownership of
    // it.
    m_classFields = new TClassFieldPanel(m_session, TClassFieldPanel::Use::Search);
    m_classFields->setObjectName(u"classFields"_s);
    auto* scroll = new QScrollArea(box);
    scroll->setWidget(m_classFields);
    scroll->setWidgetResizable(true);
    m_classArea = scroll;
    // Hidden until a class is chosen. chooseClass shows it and ClearSearch hides it again.
    m_classArea->setVisible(false);

    auto* layout = new QHBoxLayout(box);
    layout->addLayout(left, 3);
    // The criteria column and the class field area share the width 3 to 2.
    layout->addWidget(m_classArea, 2);
    return box;
}

QWidget* TDocSearchFrame::buildResults()
{
    auto* box = new QWidget(this);
    m_grid = new QTableView(box);
    m_grid->setObjectName(u"gridResults"_s);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    // The snippet column starts hidden. Search shows it only for a search of the contents.
    m_grid->setColumnHidden(DocSearchResultModel::Snippet, true);
    m_lblCount = new Tx11Label(box);
    m_lblCount->setObjectName(u"lblCount"_s);

    // History, Properties and Preview sit in one panel, so IntializeFrame can hide them together
    // in find mode.
    m_actions = new QWidget(box);
    m_actions->setObjectName(u"pnlActions"_s);
    m_btnHistory = new Tx11BitBtn(u"تاريخ المستند"_s, u"History"_s, m_actions);
    m_btnHistory->setObjectName(u"btnHistory"_s);
    m_btnProperties = new Tx11BitBtn(u"خصائص"_s, u"Properties"_s, m_actions);
    m_btnProperties->setObjectName(u"btnProperties"_s);
    m_btnPreview = new Tx11BitBtn(u"عرض"_s, u"Preview"_s, m_actions);
    m_btnPreview->setObjectName(u"btnPreview"_s);
    auto* actions = new QVBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->addWidget(m_btnHistory);
    actions->addWidget(m_btnProperties);
    actions->addWidget(m_btnPreview);
    actions->addStretch();

    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_actions);
    return box;
}

void TDocSearchFrame::IntializeFrame(bool findMode)
{
    m_findMode = findMode;
    // Earlier results are dropped before the mode changes.
    closeResults();
    m_btnCancel->setVisible(findMode);
    m_actions->setVisible(!findMode);
    m_btnOk->setCaptionA(findMode ? u"موافق"_s : u"إغلاق"_s);
    m_btnOk->setCaptionE(findMode ? u"OK"_s : u"Close"_s);
    // Both dates reset to today. Their check boxes keep their state.
    m_dtLastModified->setDate(QDate::currentDate());
    m_dtCheckIn->setDate(QDate::currentDate());
    m_edDocName->setFocus();
}

DocSearchCriteria TDocSearchFrame::criteria() const
{
    DocSearchCriteria c;
    c.keywords = m_memKeywords->toPlainText();
    // Line breaks and tabs become spaces, so "a", newline, "b" is sent as "a b".
    c.keywords.replace(u'\n', u' ').replace(u'\t', u' ').replace(u'\r', u' ');
    // "0" gives 0, the value used when no folder was picked. Text that is not a number also gives
    // 0.
    c.folderId = m_folderId.toInt();
    // One fieldId/value pair is added for each entry the class field panel returns.
    for (const ClassFieldValue& v : m_classFields->values())
        c.fields.append({v.fieldId, v.value});
    c.docName = m_edDocName->text();
    c.classId = m_classId.toInt();
    // The dates go in as DateToInt values only when their boxes are checked. Otherwise statusDate
    // and checkInDate keep their defaults.
    if (m_chkLastModified->isChecked())
        c.statusDate = DateToInt(m_dtLastModified->date());
    if (m_chkCheckIn->isChecked())
        c.checkInDate = DateToInt(m_dtCheckIn->date());
    // Code "0" means archived and "1" means checked out. Anything else, including the empty first
    // entry, means any status.
    const QString status = m_cbStatus->Code();
    c.status = status == u"0"_s   ? DocSearchCriteria::Status::Archived
               : status == u"1"_s ? DocSearchCriteria::Status::CheckedOut
                                  : DocSearchCriteria::Status::Any;
    const QString lock = m_cbLocked->Code();
    c.lock = lock == u"1"_s   ? DocSearchCriteria::Lock::Locked
             : lock == u"0"_s ? DocSearchCriteria::Lock::Unlocked
                              : DocSearchCriteria::Lock::Any;
    return c;
}

void TDocSearchFrame::closeResults()
{
    // The model is detached first, so the grid never shows rows of a closed data set. m_rows
    // itself is kept for the next search to reuse.
    m_model->setDataSet(nullptr);
    m_grid->setColumnHidden(DocSearchResultModel::Snippet, true);
    if (m_rows)
        m_rows->close();
}

void TDocSearchFrame::Search()
{
    // Old results go first, so a search that sends nothing or fails leaves the grid empty.
    closeResults();
    const TzSecUserInfo& user = m_session.currentUser();
    // The WHERE text depends on the current user's User_id and Parent_ID as well as on the
    // criteria.
    const QString where = BuildDocSearchText(criteria(), user.User_id, user.Parent_ID);
    const QString contents = m_edContents->text().trimmed();
    // A fresh frame with every box empty, for example, sends nothing and the grid stays empty.
    if (where.isEmpty() && contents.isEmpty())
        return;
    if (!m_rows)
        m_rows = std::make_unique<ClientDataSet>(m_session.connection(), u"Doc_Search"_s);
    bool opened = false;
    // Without contents words, the WHERE text goes in as the parameters of a plain open. With them,
    // openContents takes the words, the WHERE text and the user id.
    if (contents.isEmpty()) {
        m_rows->setParams(where);
        opened = m_rows->open();
    } else {
        opened = m_rows->openContents(contents, where, user.User_id);
    }
    // On failure the error text is shown and the model stays detached.
    if (!opened) {
        ShowError(m_rows->errorText());
        return;
    }
    m_model->setDataSet(m_rows.get());
    // A model reset shows every column again; the snippet belongs to a search of the contents.
    m_grid->setColumnHidden(DocSearchResultModel::Snippet, contents.isEmpty());
    // Selecting row 0 makes it current, so the action buttons work without a click first.
    if (m_model->rowCount() > 0)
        m_grid->selectRow(0);
    // Both captions get the same record count, for example "12".
    m_lblCount->setCaptionA(QString::number(m_rows->recordCount()));
    m_lblCount->setCaptionE(QString::number(m_rows->recordCount()));
}

void TDocSearchFrame::ClearSearch()
{
    closeResults();
    m_memKeywords->clear();
    m_edContents->clear();
    m_edClass->clear();
    m_edDocName->clear();
    m_edFolder->clear();
    // The ids go back to "0", which criteria() reads as no class and no folder chosen.
    m_classId = u"0"_s;
    m_className.clear();
    m_folderId = u"0"_s;
    // The class field controls are emptied and their area hidden, as if no class had ever been
    // chosen.
    m_classFields->ClearClassControl();
    m_classArea->setVisible(false);
    m_lblCount->setCaptionA(QString());
    m_lblCount->setCaptionE(QString());
    m_edDocName->setFocus();
}

void TDocSearchFrame::chooseClass(qint32 classId, const QString& className)
{
    // If a class is already chosen, its field controls are cleared before the new ones are built.
    // On the first choice (id empty or "0"), the field area is shown instead.
    if (!m_classId.isEmpty() && m_classId != u"0"_s)
        m_classFields->ClearClassControl();
    else
        m_classArea->setVisible(true);
    m_classId = QString::number(classId);
    m_className = className;
    m_edClass->setText(className);
    // The panel gets an empty first argument and the chosen class id.
    m_classFields->CreateClassControls(QString(), classId);
}

void TDocSearchFrame::chooseFolder(qint32 folderId, const QString& caption)
{
    m_folderId = QString::number(folderId);
    m_edFolder->setText(caption);
}

void TDocSearchFrame::pickClass()
{
    // SelectClass fills id and name and returns its result to PickAndApply. The second lambda
    // hands the id and name to chooseClass.
    PickAndApply([this](qint32& id, QString& name) { return SelectClass(m_session, this, id, name); },
                 [this](qint32 id, const QString& name) { chooseClass(id, name); });
}

void TDocSearchFrame::pickFolder()
{
    // Works like pickClass, with the search folder picker and chooseFolder.
    PickAndApply(
        [this](qint32& id, QString& caption) { return SelectSearchFolder(m_session, this, id, caption); },
        [this](qint32 id, const QString& caption) { chooseFolder(id, caption); });
}

int TDocSearchFrame::resultCount() const
{
    return m_model->rowCount();
}

QVariant TDocSearchFrame::currentValue(const QString& column) const
{
    const QModelIndex current = m_grid->currentIndex();
    // An invalid index, no data set yet, or a row past the model's count gives an empty QVariant,
    // which currentDocId turns into 0.
    if (!current.isValid() || !m_rows || current.row() >= m_model->rowCount())
        return {};
    return m_rows->value(current.row(), column);
}

qint32 TDocSearchFrame::currentDocId() const
{
    return currentValue(u"Doc_id"_s).toInt();
}

void TDocSearchFrame::historyClick()
{
    // No current row means Doc_id 0, and nothing happens.
    if (currentDocId() == 0)
        return;
    // If CheckOpenFound rates the row's Locked value as Locked, the shared message is shown
    // instead of the history.
    if (CheckOpenFound(currentValue(u"Locked"_s).toInt()) == FoundDocCheck::Locked) {
        ShowError(lockedText());
        return;
    }
    // window() makes the frame's top-level window the parent of the history.
    ShowDocHistory(m_session, window(), currentDocId());
}

void TDocSearchFrame::propertiesClick()
{
    // The id is read once and reused below.
    const qint32 docId = currentDocId();
    if (docId == 0)
        return;
    if (CheckOpenFound(currentValue(u"Locked"_s).toInt()) == FoundDocCheck::Locked) {
        ShowError(lockedText());
        return;
    }
    // The row's Folder_id, Doc_path and Doc_name are passed along with the id.
    ShowDocProperities(m_session, docId, currentValue(u"Folder_id"_s).toInt(),
                       currentValue(u"Doc_path"_s).toString(), currentValue(u"Doc_name"_s).toString());
}

void TDocSearchFrame::previewClick()
{
    const qint32 docId = currentDocId();
    if (docId == 0)
        return;
    const qint32 folderId = currentValue(u"Folder_id"_s).toInt();
    // Rights are looked up for this folder and document. Only their CanCheck flag goes into the
    // check, together with the row's Status_id and Locked values.
    const TzSecUserInfo rights = SessionRightsOn(m_session, folderId, docId);
    switch (CheckPreviewFound(rights.secDoc.CanCheck, currentValue(u"Status_id"_s).toInt(),
                              currentValue(u"Locked"_s).toInt())) {
    case FoundDocCheck::NoPermission:
        RaiseError(
            BiStr(u"عفوا ليس لديك الصلاحية لتنفيذ هذه المهنة"_s, u"You have no permission to do this job"_s));
    case FoundDocCheck::Locked:
        ShowError(lockedText());
        return;
    // Nothing ends the action silently, with no message.
    case FoundDocCheck::Nothing:
        return;
    case FoundDocCheck::Go:
        // Go opens the preview with the row's folder, id and name.
        PreviewDoc(m_session, window(), folderId, docId, currentValue(u"Doc_name"_s).toString());
        return;
    }
}
