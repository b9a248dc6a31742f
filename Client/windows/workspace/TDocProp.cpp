/*
 * Implements the properties window declared in TDocProp.h. The constructor builds three tab pages,
 * then calls load, which fills them from one GetFolderDocProp call and, for a document, from a
 * Doc_Relationship dataset. "Ok" runs save, which sends everything back in one UpdateFolderDocProp
 * call and closes the window only when the server accepts it. Each relation button talks to the
 * server itself and then calls reloadRelations to rebuild the grid. Button handlers are wrapped in
 * AbortableSlot, and with docId 0 only the class page stays visible.
 */
#include "TDocProp.h"

#include "Abortable.h"
#include "BiLang.h"
#include "ClientDataSet.h"
#include "ClientSession.h"
#include "DocWindowLinks.h"
#include "FileSize.h"
#include "FoundDocRules.h"
#include "Messages.h"
#include "PickAndApply.h"
#include "SecUserInfo.h"
#include "TClassFieldPanel.h"
#include "TClassSearch.h"
#include "TDocFind.h"
#include "TDocPreview.h"
#include "TdocAdminClient.h"
#include "TdocSecurityClient.h"
#include "Tx11BitBtn.h"
#include "Tx11Edit.h"
#include "Tx11Form.h"
#include "Tx11Label.h"
#include "Tx11TabSheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// "Go To" needs the archive window; a properties window opened without one cannot use it.
void withoutWorkspace(Tx11BitBtn* button)
{
    // The button stays visible so the layout does not change. goToRelation checks the link again
    // at click time, because it can also disappear after the window has opened.
    button->setEnabled(false);
    button->setToolTip(BiStr(u"نافذة الأرشيف ليست مفتوحة."_s, u"The archive window is not open."_s));
}

} // namespace

TDocProp::TDocProp(ClientSession& session, qint32 docId, qint32 folderId, const QString& docPath,
                   const QString& name, QWidget* parent)
    : QWidget(parent, Qt::Window), m_session(session), m_fx(new Tx11Form(this)), m_docId(docId),
      m_folderId(folderId), m_docPath(docPath), m_name(name)
{
    setObjectName(u"DocProp"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    m_fx->setCaption_a(u"خصائص المستند"_s);
    m_fx->setCaption_e(u"Document properties"_s);
    // The keys are read back with GetBiMsg: 1 in relationProperties and viewRelation, 2 in
    // viewRelation, 3 in deleteRelation and 4 in addRelation.
    m_fx->BiStrings.Add(1, u"هذا المستند مغلق"_s, u"Document is locked."_s);
    m_fx->BiStrings.Add(2, u"ليس لديك الصلاحية لتنفيذ هذه  المهمة"_s,
                        u"You don't have permision to do this job."_s);
    m_fx->BiStrings.Add(3, u"هذا السجل سيتم حذفه"_s, u"This record will be deleted"_s);
    m_fx->BiStrings.Add(4, u"هذا الملف مرتبط بالفعل بالملف الحالى"_s,
                        u"This document already related to your document"_s);

    m_lblName = new Tx11Label(this);
    m_lblName->setObjectName(u"lblName"_s);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(u"pgProperties"_s);
    m_pageBasic = new Tx11TabSheet(u"خصائص أساسية"_s, u"Basic"_s, m_pages);
    m_pageClass = new Tx11TabSheet(u"بيانات التصنيف"_s, u"Class data"_s, m_pages);
    m_pageRelations = new Tx11TabSheet(u"روايط "_s, u"Relationships"_s, m_pages);
    // The pages must exist before load runs, because load writes into their widgets and shows or
    // hides their tabs.
    buildBasic();
    buildClass();
    buildRelations();

    m_btnOk = new Tx11BitBtn(u"موافق"_s, u"Ok"_s, this);
    m_btnOk->setObjectName(u"btnOk"_s);
    m_btnCancel = new Tx11BitBtn(u"الغاء"_s, u"Cancel"_s, this);
    m_btnCancel->setObjectName(u"btnCancel"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    // When save fails it has already shown the server's message, and the window stays open so the
    // user can correct the values and press Ok again.
    connect(m_btnOk, &QPushButton::clicked, this, AbortableSlot([this] {
                if (save())
                    close();
            }));
    connect(m_btnCancel, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblName);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    resize(560, 480);
    // If load stops early on a server error, the window is still shown, with empty fields.
    load();
    m_fx->Loaded();
}

TDocProp::~TDocProp() = default;

QWidget* TDocProp::buildBasic()
{
    m_memRemarks = new QPlainTextEdit(m_pageBasic);
    m_memRemarks->setObjectName(u"memRemarks"_s);
    m_memKeywords = new QPlainTextEdit(m_pageBasic);
    m_memKeywords->setObjectName(u"memKeywords"_s);
    auto* layout = new QVBoxLayout(m_pageBasic);
    layout->addWidget(new Tx11Label(u"ملاحظات"_s, u"Remarks"_s, m_pageBasic));
    layout->addWidget(m_memRemarks, 1);
    layout->addWidget(new Tx11Label(u"مفاتيح البحث"_s, u"Keywords"_s, m_pageBasic));
    layout->addWidget(m_memKeywords, 1);
    return m_pageBasic;
}

QWidget* TDocProp::buildClass()
{
    m_edClass = new Tx11Edit(m_pageClass);
    m_edClass->setObjectName(u"edClass"_s);
    m_edClass->setReadOnly(true);
    m_btnClass = new Tx11BitBtn(u"..."_s, u"..."_s, m_pageClass);
    m_btnClass->setObjectName(u"btnClass"_s);
    connect(m_btnClass, &QPushButton::clicked, this, AbortableSlot([this] { pickClass(); }));
    auto* top = new QHBoxLayout;
    top->addWidget(new Tx11Label(u"الفئة"_s, u"Class"_s, m_pageClass));
    top->addWidget(m_edClass, 1);
    top->addWidget(m_btnClass);
    // With docId 0 the panel works on the folder's class, otherwise on the document's. It is
    // created without a parent; setWidget below reparents it into the scroll area, which then owns
    // it.
    m_classFields = new TClassFieldPanel(m_session, m_docId == 0 ? TClassFieldPanel::Use::Folder
                                                                 : TClassFieldPanel::Use::Document);
    m_classFields->setObjectName(u"classFields"_s);
    auto* scroll = new QScrollArea(m_pageClass);
    scroll->setWidget(m_classFields);
    scroll->setWidgetResizable(true);
    auto* layout = new QVBoxLayout(m_pageClass);
    layout->addLayout(top);
    layout->addWidget(scroll, 1);
    return m_pageClass;
}

QWidget* TDocProp::buildRelations()
{
    m_relations = new QTableWidget(0, 3, m_pageRelations);
    m_relations->setObjectName(u"gridRelations"_s);
    m_relations->setHorizontalHeaderLabels(
        {BiStr(u"اسم الوثيقة"_s, u"Doc name"_s), BiStr(u"النوع"_s, u"Type"_s), BiStr(u"الحجم"_s, u"Size"_s)});
    m_relations->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_relations->setSelectionMode(QAbstractItemView::SingleSelection);
    m_relations->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_relations->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_relations->verticalHeader()->hide();
    // Builds one relation button and connects it to a member function pointer, so all five buttons
    // share the same AbortableSlot wiring.
    const auto button = [&](const QString& a, const QString& e, const QString& name,
                            void (TDocProp::*slot)()) {
        auto* b = new Tx11BitBtn(a, e, m_pageRelations);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, AbortableSlot([this, slot] { (this->*slot)(); }));
        return b;
    };
    // addRelation is overloaded, so qOverload<> selects the parameterless version, the one that
    // asks for a document.
    m_btnAdd = button(u"إضافة"_s, u"Add"_s, u"btnAdd"_s, qOverload<>(&TDocProp::addRelation));
    m_btnDelete = button(u"حذف"_s, u"Delete"_s, u"btnDelete"_s, &TDocProp::deleteRelation);
    m_btnGoTo = button(u"الذهاب الى "_s, u"Go To"_s, u"btnGoTo"_s, &TDocProp::goToRelation);
    m_btnProperties = button(u"خصائص"_s, u"Properities"_s, u"btnProperties"_s, &TDocProp::relationProperties);
    m_btnView = button(u"عرض"_s, u"Veiw"_s, u"btnView"_s, &TDocProp::viewRelation);
    // Checked once while the page is built; goToRelation repeats the check when the button is
    // clicked.
    if (!docWindowLinks().goToDocument)
        withoutWorkspace(m_btnGoTo);
    auto* buttons = new QVBoxLayout;
    for (Tx11BitBtn* b : {m_btnAdd, m_btnDelete, m_btnGoTo, m_btnProperties, m_btnView})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(m_pageRelations);
    layout->addWidget(m_relations, 1);
    layout->addLayout(buttons);
    return m_pageRelations;
}

void TDocProp::load()
{
    m_pages->setCurrentIndex(0);
    // A folder has no remarks, keywords or relations. Those tabs are hidden and also disabled, and
    // the class page is made current.
    if (m_docId == 0) {
        m_pages->setTabVisible(m_pages->indexOf(m_pageBasic), false);
        m_pages->setTabVisible(m_pages->indexOf(m_pageRelations), false);
        m_pageBasic->setEnabled(false);
        m_pageRelations->setEnabled(false);
        m_pages->setCurrentWidget(m_pageClass);
    }
    m_classFields->ClearClassControl();
    m_lblName->setCaptionA(u"الاسم : "_s + m_name);
    m_lblName->setCaptionE(u"Name: "_s + m_name);

    qint32 docFolder = m_folderId;
    QString remark, className, folderClassName, keywords, classData, folderClassData;
    qint32 docClass = 0, folderClass = 0;
    const TzSecUserInfo& user = m_session.currentUser();
    // The server fills all the out-parameters. docFolder starts at m_folderId so it keeps a value
    // if the call leaves it unchanged.
    if (!m_session.admin().GetFolderDocProp(m_folderId, m_docId, user.User_id, docFolder, remark, docClass,
                                            className, folderClass, folderClassName, keywords, classData,
                                            folderClassData)) {
        // On failure nothing is written to the widgets and the relations are not loaded.
        ShowError(m_session.admin().ErrorMessage());
        return;
    }
    // The folder reported by the server replaces the one passed in. Later calls to save,
    // addRelation and deleteRelation use this value.
    m_folderId = docFolder;
    m_memRemarks->setPlainText(remark);
    m_memKeywords->setPlainText(keywords);
    // The document's own class comes first. For example, docClass 0 and folderClass 7 show class 7
    // with its name from folderClassName.
    if (docClass != 0)
        showClass(docClass, className, classData);
    else
        showClass(folderClass, folderClassName, classData);
    if (m_docId != 0)
        reloadRelations();
}

void TDocProp::showClass(qint32 classId, const QString& className, const QString& data)
{
    // The id is kept as text, with "0" meaning no class. save turns it back into a number with
    // toInt.
    m_classId = QString::number(classId);
    m_className = className;
    m_edClass->setText(className);
    // Class 0 shows only the name (often empty) and creates no field controls.
    if (classId != 0)
        m_classFields->CreateClassControls(data, classId);
}

void TDocProp::chooseClass(qint32 classId, const QString& className)
{
    // Existing controls are cleared only when a real class was shown. Passing empty data means the
    // controls of the new class start blank.
    if (!m_classId.isEmpty() && m_classId != u"0"_s)
        m_classFields->ClearClassControl();
    showClass(classId, className, QString());
}

void TDocProp::pickClass()
{
    // The first callable runs the class picker, which writes into id and name; the second passes a
    // picked class to chooseClass.
    PickAndApply([this](qint32& id, QString& name) { return SelectClass(m_session, this, id, name); },
                 [this](qint32 id, const QString& name) { chooseClass(id, name); });
}

bool TDocProp::save()
{
    const TzSecUserInfo& user = m_session.currentUser();
    // One call sends remarks, keywords, the class fields serialised by the panel, the class id and
    // the user. A class id of "0" goes as 0.
    if (m_session.admin().UpdateFolderDocProp(
            m_docId, m_folderId, m_memRemarks->toPlainText(), m_memKeywords->toPlainText(),
            m_classFields->UpdateClassDataString(), m_classId.toInt(), user.User_id))
        return true;
    ShowMsg(m_session.admin().ErrorMessage());
    return false;
}

void TDocProp::reloadRelations()
{
    // The dataset is created on first use and kept. Each reload closes it and resets its filter to
    // this document's id before opening it again.
    if (!m_relationRows)
        m_relationRows = std::make_unique<ClientDataSet>(m_session.connection(), u"Doc_Relationship"_s);
    m_relationRows->close();
    m_relationRows->setParams(u" where ([Doc_RelationShips].[Doc_id]="_s + QString::number(m_docId) + u")"_s);
    // Emptying the grid first means a failed open leaves no stale rows behind.
    m_relations->setRowCount(0);
    if (!m_relationRows->open()) {
        ShowError(m_relationRows->errorText());
        return;
    }
    m_relations->setRowCount(m_relationRows->recordCount());
    for (int row = 0; row < m_relationRows->recordCount(); ++row) {
        m_relations->setItem(row, 0, new QTableWidgetItem(relationValue(row, u"Doc_name"_s).toString()));
        m_relations->setItem(row, 1, new QTableWidgetItem(relationValue(row, u"File_ext"_s).toString()));
        // Sizes are numbers with a unit: keep them in their own direction inside Arabic rows.
        m_relations->setItem(
            row, 2,
            new QTableWidgetItem(QChar(0x2066) +
                                 FileSizeToString(relationValue(row, u"Doc_size"_s).toDouble()) +
                                 QChar(0x2069)));
    }
    // Selecting the first row gives currentRelation a row to act on, so the buttons work without a
    // click into the grid first.
    if (m_relationRows->recordCount() > 0)
        m_relations->selectRow(0);
}

QVariant TDocProp::relationValue(int row, const QString& column) const
{
    // Before the dataset exists this returns an invalid QVariant, which reads as 0 or an empty
    // string.
    return m_relationRows ? m_relationRows->value(row, column) : QVariant();
}

int TDocProp::currentRelation() const
{
    // Returns -1 when there is no dataset, no records, or when the grid's current row (-1 if none)
    // is outside the records.
    if (!m_relationRows || m_relationRows->recordCount() == 0)
        return -1;
    const int row = m_relations->currentRow();
    return row >= 0 && row < m_relationRows->recordCount() ? row : -1;
}

void TDocProp::addRelation()
{
    // GetDocId lets the user pick a document, and the overload below handles the result.
    addRelation(GetDocId(m_session, this));
}

void TDocProp::addRelation(qint32 chosen)
{
    // A value of 0 or less means nothing was picked. A document cannot be related to itself.
    if (chosen <= 0 || chosen == m_docId)
        return;
    const TzSecUserInfo& user = m_session.currentUser();
    if (m_session.admin().ISDocRelated(m_docId, chosen, user.User_id))
        RaiseError(m_fx->GetBiMsg(4));
    if (!m_session.admin().AddDocRelationShip(m_docId, chosen, m_folderId, user.User_id)) {
        ShowError(m_session.admin().ErrorMessage());
        return;
    }
    reloadRelations();
}

void TDocProp::deleteRelation()
{
    const int row = currentRelation();
    if (row < 0)
        return;
    // Deletion goes ahead only after the user confirms message 3.
    if (!Sure(m_fx->GetBiMsg(3)))
        return;
    const TzSecUserInfo& user = m_session.currentUser();
    // The row's Rel_Doc_ID is the related document; m_docId is this one.
    if (!m_session.admin().DeleteRelatedDoc(m_docId, relationValue(row, u"Rel_Doc_ID"_s).toInt(), m_folderId,
                                            user.User_id)) {
        ShowError(m_session.admin().ErrorMessage());
        return;
    }
    reloadRelations();
}

void TDocProp::goToRelation()
{
    const int row = currentRelation();
    if (row < 0)
        return;
    if (!docWindowLinks().goToDocument) {
        // The archive window has closed since this window opened.
        ShowError(BiStr(u"نافذة الأرشيف ليست مفتوحة."_s, u"The archive window is not open."_s));
        return;
    }
    // Passes the related document's folder and id from the selected row.
    docWindowLinks().goToDocument(relationValue(row, u"Folder_id"_s).toInt(),
                                  relationValue(row, u"Rel_Doc_ID"_s).toInt());
}

void TDocProp::relationProperties()
{
    const int row = currentRelation();
    if (row < 0)
        return;
    // Only the lock state is checked before another properties window opens for the related
    // document.
    if (CheckOpenFound(relationValue(row, u"Locked"_s).toInt()) == FoundDocCheck::Locked) {
        ShowError(m_fx->GetBiMsg(1));
        return;
    }
    // The new window gets this window's parent, not this window, so closing this one leaves it
    // open.
    ShowDocProperities(m_session, relationValue(row, u"Rel_Doc_ID"_s).toInt(),
                       relationValue(row, u"Folder_id"_s).toInt(),
                       relationValue(row, u"Doc_path"_s).toString(),
                       relationValue(row, u"Doc_name"_s).toString(), parentWidget());
}

void TDocProp::viewRelation()
{
    const int row = currentRelation();
    if (row < 0)
        return;
    const qint32 relDoc = relationValue(row, u"Rel_Doc_ID"_s).toInt();
    const qint32 folder = relationValue(row, u"Folder_id"_s).toInt();
    // The rights are looked up for the related document in its own folder, not for the document
    // this window shows.
    const TzSecUserInfo rights = SessionRightsOn(m_session, folder, relDoc);
    // CheckPreviewFound decides from the check-out right, the status and the lock flag.
    switch (CheckPreviewFound(rights.secDoc.CanCheck, relationValue(row, u"Status_id"_s).toInt(),
                              relationValue(row, u"Locked"_s).toInt())) {
    case FoundDocCheck::NoPermission:
        RaiseError(m_fx->GetBiMsg(2));
    case FoundDocCheck::Locked:
        ShowError(m_fx->GetBiMsg(1));
        return;
    case FoundDocCheck::Nothing:
        return;
    case FoundDocCheck::Go:
        // The preview window is modeless and frees itself when closed.
        PreviewDoc(m_session, parentWidget(), folder, relDoc, relationValue(row, u"Doc_name"_s).toString());
        return;
    }
}

void TDocProp::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the window like Cancel, without saving.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

TDocProp* ShowDocProperities(ClientSession& session, qint32 docId, qint32 folderId, const QString& docPath,
                             const QString& docName, QWidget* parent)
{
    // WA_DeleteOnClose is set in the constructor, so the returned pointer is invalid once the user
    // closes the window.
    auto* window = new TDocProp(session, docId, folderId, docPath, docName, parent);
    window->show();
    return window;
}

TDocProp* ShowFolderProperities(ClientSession& session, qint32 folderId, const QString& caption,
                                QWidget* parent)
{
    // docId 0 selects folder mode. The caption fills the name label, and there is no document
    // path.
    auto* window = new TDocProp(session, 0, folderId, QString(), caption, parent);
    window->show();
    return window;
}
