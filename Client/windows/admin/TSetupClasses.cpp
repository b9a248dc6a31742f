/*
 * Sets up the classes catalogue: a classes grid as master, a class-fields grid as its detail keyed
 * by Class_id, and a read-only Custom_Fields source used to show each class field's name. New
 * classes take their id from Get_Next_ID, new class fields take the current class and
 * Allow_Inhirit 0, and the store checks refuse an empty class name or a field already in the
 * class. Space on the detail grid flips the inherit flag or picks a field, and both deletes ask
 * the server first whether the row may go.
 */
#include "TSetupClasses.h"

#include "Abortable.h"
#include "CatalogueRules.h"
#include "ClientSession.h"
#include "Messages.h"
#include "TCustomFieldSearch.h"
#include "Tx11Form.h"
#include "Tx11dbGrid.h"
#include "TxDataSource.h"

#include <QKeyEvent>
#include <QSplitter>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TSetupClasses::TSetupClasses(ClientSession& session, QWidget* parent)
    : TCatalogueWindow(session, u"اعداد تصنيف"_s, u"Setup Classes"_s, parent)
{
    setObjectName(u"SetupClasses"_s);
    m_fx->setOptions(Tx11Form::FoAutoCenter | Tx11Form::FoSavePosition | Tx11Form::FoSaveSize |
                     Tx11Form::FoAutoFree);
    // These numbers are the message ids that GetBiMsg looks up further down.
    m_fx->BiStrings.Add(2, u"سيتم حذف هذا السجل"_s, u"This record will be deleted"_s);
    m_fx->BiStrings.Add(3, u"مطلوب اسم الفئة"_s, u"Class name required"_s);
    m_fx->BiStrings.Add(4, u"لا يمكن الغاء هذا البيان لانه مستخدم بالفعل "_s,
                        u"This record can't be deleted because it's aleady used"_s);
    m_fx->BiStrings.Add(5, u"هذا الحقل موجود بالفعل."_s, u"This Class Field alredy exist."_s);

    m_customFields = addSource(u"Custom_Fields"_s);
    m_customFields->setReadOnly(true);
    m_classes = addSource(u"Doc_Classes"_s);
    ClientDataSet* classFields = nullptr;
    // The dataset pointer comes back from addSource so calculated fields can be added to it.
    m_classFields = addSource(u"Class_Fields"_s, &classFields);
    using Row = ClientDataSet::RowValues;
    classFields->addCalculatedField(
        u"FieldName"_s, ClientColumn::Kind::Text, [this](const Row& row) -> QVariant {
            // FieldName finds the row's Field_id in Custom_Fields; an id that is not there gives
            // an empty value.
            const int at = m_customFields->locate(u"Field_id"_s, row(u"Field_id"_s));
            return at < 0 ? QVariant() : m_customFields->value(at, u"Field_name"_s);
        });
    classFields->addCalculatedField(
        u"AllowInhiritText"_s, ClientColumn::Kind::Text,
        [](const Row& row) -> QVariant { return row(u"Allow_Inhirit"_s).toInt() != 0 ? u"√"_s : u"X"_s; });

    m_gridClasses = addGrid(m_classes, u"dbgClasses"_s);
    addColumn(m_gridClasses, u"Class_id"_s, u"#"_s, u"#"_s, 50, true);
    addColumn(m_gridClasses, u"Class_name"_s, u"الاســــم"_s, u"Class name"_s, 220, false);
    m_gridClassFields = addGrid(m_classFields, u"dbgClassFields"_s);
    addColumn(m_gridClassFields, u"Field_id"_s, u"#"_s, u"#"_s, 50, true);
    addColumn(m_gridClassFields, u"FieldName"_s, u"اسم الحقل"_s, u"Field name"_s, 200, true);
    // The ellipsis button on the field-name column raises EditButtonClick, which opens the field
    // picker.
    m_gridClassFields->columns().last()->setButtonStyle(TxColumnButtonStyle::cbsEllipsis);
    addColumn(m_gridClassFields, u"AllowInhiritText"_s, u"يمكن توريثه"_s, u"Allow Inhirit"_s, 90, true);
    m_gridClassFields->installEventFilter(this);
    connect(m_gridClassFields, &Tx11dbGrid::EditButtonClick, this, AbortableSlot([this] { PickField(); }));

    auto* splitter = new QSplitter(Qt::Vertical, m_body);
    splitter->addWidget(m_gridClasses);
    splitter->addWidget(m_gridClassFields);
    (new QVBoxLayout(m_body))->addWidget(splitter);
    resize(560, 480);

    connect(m_classes, &TxDataSource::stateChanged, this, [this](TxDataSetState state) {
        // Each new class gets its next id from the server as soon as the insert starts.
        if (state == TxDataSetState::Insert)
            m_classes->setFieldValue(u"Class_id"_s,
                                     m_session.admin().Get_Next_ID(u"Classes"_s, u"Class_ID"_s, QString()));
    });
    connect(m_classFields, &TxDataSource::stateChanged, this, [this](TxDataSetState state) {
        if (state == TxDataSetState::Insert) {
            // A new class field is tied to the master's current class and starts not inheritable.
            m_classFields->setFieldValue(u"Class_id"_s, m_classes->fieldValue(u"Class_id"_s));
            m_classFields->setFieldValue(u"Allow_Inhirit"_s, 0);
        }
    });
    m_classes->setStoreCheck([this](TxDataSource& s) {
        if (s.fieldValue(u"Class_name"_s).toString().trimmed().isEmpty())
            RaiseError(m_fx->GetBiMsg(3));
    });
    m_classFields->setStoreCheck([this](TxDataSource&) { checkClassField(); });
    setDetail(m_classes, u"Class_id"_s, m_classFields);
    setDeleter(m_classes, [this] { deleteClass(); });
    setDeleter(m_classFields, [this] { deleteClassField(); });

    m_fx->Loaded();
    // Only the lookup and the master are opened here; class fields are read through setDetail for
    // each class row.
    openAll({m_customFields, m_classes});
    bindToolBar(m_classes);
}

void TSetupClasses::checkClassField()
{
    const qint32 field = m_classFields->fieldValue(u"Field_id"_s).toInt();
    const int row = m_classFields->recNo();
    // changed is true for an insert or when the edited Field_id differs from the stored row's
    // value, so ClassFieldStorable can weigh the existence count against the row's own stored
    // field.
    const bool changed = m_classFields->state() == TxDataSetState::Insert ||
                         m_classFields->dataSet()->value(row, u"Field_id"_s).toInt() != field;
    const qint32 existing = m_session.admin().NameExistCount(
        u"[ClassFields]"_s, ClassFieldExistCriteria(m_classes->fieldValue(u"Class_id"_s).toInt(), field));
    if (!ClassFieldStorable(changed, existing))
        RaiseError(m_fx->GetBiMsg(5));
}

void TSetupClasses::PickField()
{
    // Nothing happens while the detail source is closed or the picker is left without a choice.
    if (!m_classFields->isActive())
        return;
    qint32 field = 0;
    if (!SelectCustomField(m_session, field, this))
        return;
    m_classFields->edit();
    m_classFields->setFieldValue(u"Field_id"_s, field);
    // The choice is posted at once and the rows read again so FieldName shows the new field.
    m_classFields->post();
    reread(m_classFields);
}

void TSetupClasses::ToggleAllowInhirit()
{
    // An empty detail is left alone; the flag flips between 0 and 1 but is not posted here.
    if (!m_classFields->isActive() || m_classFields->isEmpty())
        return;
    const bool allowed = m_classFields->fieldValue(u"Allow_Inhirit"_s).toInt() != 0;
    m_classFields->setFieldValue(u"Allow_Inhirit"_s, allowed ? 0 : 1);
}

bool TSetupClasses::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_gridClassFields && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        const QString field = currentField(m_gridClassFields);
        // On the inherit column Space flips the flag, on any other column it opens the picker; the
        // key is consumed either way.
        if (field == u"AllowInhiritText"_s)
            RunAbortable([this] { ToggleAllowInhirit(); });
        else
            RunAbortable([this] { PickField(); });
        return true;
    }
    return TCatalogueWindow::eventFilter(watched, event);
}

void TSetupClasses::deleteClass()
{
    const qint32 id = m_classes->fieldValue(u"Class_id"_s).toInt();
    // A class the server reports as in use is refused with message 4 and nothing is deleted.
    if (!m_session.admin().CanDeleteClass(id)) {
        ShowError(m_fx->GetBiMsg(4));
        return;
    }
    if (!Sure(m_fx->GetBiMsg(2) + u"\r\n"_s + m_classes->fieldValue(u"Class_name"_s).toString() + u"\r\n"_s))
        return;
    // Pending class changes are sent before the server deletes the class, and reread then drops it
    // from the grid.
    sendChanges(m_classes);
    if (m_session.admin().DeleteClass(id, m_session.currentUser().User_id))
        reread(m_classes);
    else
        ShowError(m_fx->GetBiMsg(4));
}

void TSetupClasses::deleteClassField()
{
    // The server decides from the pair of class and field; a refused pair shows message 4 and the
    // row stays.
    if (m_session.admin().CanDeleteClassField(m_classes->fieldValue(u"Class_id"_s).toInt(),
                                              m_classFields->fieldValue(u"Field_id"_s).toInt()))
        m_classFields->deleteRecord();
    else
        ShowError(m_fx->GetBiMsg(4));
}

void ShowSetupClasses(ClientSession& session, QMdiArea* area)
{
    ShowCatalogueWindow(new TSetupClasses(session), area);
}
