/*
 * Edits the custom-field catalogue in one grid bound to the Custom_Fields source. The Value_Lists
 * source is opened read-only only so that a row's List_id can be shown as a list name. Three
 * calculated columns (type name, list name, duplicate mark) are derived for each row, and the type
 * name's language is fixed by m_arabic when the window is built. Keys filtered by eventFilter and
 * the List column's ellipsis button lead to PickList, ClearList, ToggleDuplicate or chooseType.
 * PickList and ClearList post the row and read the source again, while SetType and ToggleDuplicate
 * only change the row being edited. A new row gets a fresh Field_id with List_id and Duplicate at
 * 0, every store goes through checkField, and deletion goes through deleteField.
 */
#include "TSetupProperitiesForm.h"

#include "Abortable.h"
#include "BiLang.h"
#include "CatalogueRules.h"
#include "ClientSession.h"
#include "Messages.h"
#include "TProperitySearch.h"
#include "Tx11Form.h"
#include "Tx11dbGrid.h"
#include "TxDataSource.h"

#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TSetupProperitiesForm::TSetupProperitiesForm(ClientSession& session, QWidget* parent)
    : TCatalogueWindow(session, u"حقول مختارة"_s, u"Custom Fields"_s, parent), m_arabic(IsRightToLeft())
{
    setObjectName(u"SetupProperitiesForm"_s);
    m_fx->setOptions(Tx11Form::FoAutoCenter | Tx11Form::FoSavePosition | Tx11Form::FoSaveSize |
                     Tx11Form::FoAutoFree);
    m_fx->BiStrings.Add(1, u"سيتم الغاء هذه الخاصية :"_s, u"Attempt to delete the following properity:"_s);
    m_fx->BiStrings.Add(8, u"من فضلك اختر نوع البيانات فى الحقل"_s, u"Please select data type"_s);
    m_fx->BiStrings.Add(9, u"من فضلك اختر اسم القائمة"_s, u"Please select list name"_s);
    m_fx->BiStrings.Add(10, u"مطلوب اسم الخاصية"_s, u"Properity name required"_s);
    m_fx->BiStrings.Add(11, u"لا يمكن حذف هذا البيان لانه مستخدم بالفعل"_s,
                        u"This record can't be deleted because it is already used "_s);
    // Each type's two names are registered under 100 plus the type's code, so a type with code 3
    // is held as string 103.
    for (const CustomFieldType& t : CustomFieldTypes())
        m_fx->BiStrings.Add(100 + t.code, t.nameA, t.nameE);

    m_lists = addSource(u"Value_Lists"_s);
    m_lists->setReadOnly(true);
    ClientDataSet* fields = nullptr;
    m_fields = addSource(u"Custom_Fields"_s, &fields);
    using Row = ClientDataSet::RowValues;
    fields->addCalculatedField(u"TypeName"_s, ClientColumn::Kind::Text, [this](const Row& row) -> QVariant {
        return CustomFieldTypeName(row(u"Data_type"_s), m_arabic);
    });
    fields->addCalculatedField(u"ListName"_s, ClientColumn::Kind::Text, [this](const Row& row) -> QVariant {
        const QVariant list = row(u"List_id"_s);
        // A List_id of 0 (toInt also gives 0 for a null value) skips the lookup. Otherwise locate
        // gives the row index in m_lists. Both cases, and a negative index for a list that is not
        // found, return an empty value.
        const int at = list.toInt() == 0 ? -1 : m_lists->locate(u"List_id"_s, list);
        return at < 0 ? QVariant() : m_lists->value(at, u"List_name"_s);
    });
    fields->addCalculatedField(u"DuplicateText"_s, ClientColumn::Kind::Text, [](const Row& row) -> QVariant {
        // Any nonzero Duplicate shows a check mark; 0 or a null value shows X.
        return row(u"Duplicate"_s).toInt() != 0 ? u"√"_s : u"X"_s;
    });

    m_grid = addGrid(m_fields, u"dbgFields"_s);
    addColumn(m_grid, u"Field_id"_s, u"#"_s, u"#"_s, 50, true);
    addColumn(m_grid, u"Field_name"_s, u"الاسم"_s, u"Name"_s, 180, false);
    addColumn(m_grid, u"TypeName"_s, u"النوع"_s, u"Type"_s, 110, true);
    addColumn(m_grid, u"ListName"_s, u"القائمة"_s, u"List"_s, 150, true);
    // The ellipsis button on the List column raises EditButtonClick, which is connected to
    // PickList just below.
    m_grid->columns().last()->setButtonStyle(TxColumnButtonStyle::cbsEllipsis);
    addColumn(m_grid, u"DuplicateText"_s, u"يمكن التكرار"_s, u"Duplicate"_s, 90, true);
    m_grid->installEventFilter(this);
    connect(m_grid, &Tx11dbGrid::EditButtonClick, this, AbortableSlot([this] { PickList(); }));
    // A double click opens the type menu only when the current column is TypeName; on other
    // columns it does nothing.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, AbortableSlot([this] {
                if (currentField(m_grid) == u"TypeName"_s)
                    chooseType();
            }));
    (new QVBoxLayout(m_body))->addWidget(m_grid);
    resize(640, 420);

    connect(m_fields, &TxDataSource::stateChanged, this, [this](TxDataSetState state) {
        // On entering Insert, the new row takes the next Field_id from the server and starts with
        // List_id 0 and Duplicate 0.
        if (state == TxDataSetState::Insert) {
            m_fields->setFieldValue(
                u"Field_id"_s, m_session.admin().Get_Next_ID(u"CustomFields"_s, u"Field_id"_s, QString()));
            m_fields->setFieldValue(u"List_id"_s, 0);
            m_fields->setFieldValue(u"Duplicate"_s, 0);
        }
    });
    // checkField runs before each store of m_fields, and its RaiseError is what refuses the store.
    m_fields->setStoreCheck([this](TxDataSource&) { checkField(); });
    setDeleter(m_fields, [this] { deleteField(); });

    m_fx->Loaded();
    // The ListName column resolves names through m_lists, so both sources are opened together
    // here.
    openAll({m_lists, m_fields});
    bindToolBar(m_fields);
}

void TSetupProperitiesForm::checkField()
{
    CustomFieldRow row{m_fields->fieldValue(u"Field_name"_s), m_fields->fieldValue(u"Data_type"_s),
                       m_fields->fieldValue(u"List_id"_s)};
    // CheckCustomField may rewrite row.listId. The value before the check is kept so that List_id
    // is written back only when the check changed it.
    const QVariant listBefore = row.listId;
    // A nonzero result is a message code that is looked up in the strings registered in the
    // constructor.
    if (const int message = CheckCustomField(row))
        RaiseError(m_fx->GetBiMsg(message));
    if (row.listId != listBefore)
        m_fields->setFieldValue(u"List_id"_s, row.listId);
}

void TSetupProperitiesForm::SetType(qint32 code)
{
    // Only the edited row changes here. Nothing is posted, so the new type is checked by
    // checkField when the row is next stored.
    m_fields->setFieldValue(u"Data_type"_s, code);
}

void TSetupProperitiesForm::chooseType()
{
    // There is nothing to act on when the source is closed or has no current row (negative recNo).
    if (!m_fields->isActive() || m_fields->recNo() < 0)
        return;
    QMenu menu(this);
    for (const CustomFieldType& t : CustomFieldTypes())
        menu.addAction(m_arabic ? t.nameA : t.nameE)->setData(t.code);
    const QRect cell = m_grid->visualRect(m_grid->currentIndex());
    // The menu opens at the bottom-left corner of the current cell, mapped from viewport to global
    // coordinates. exec returns null when the menu is dismissed, and then no type is set.
    if (QAction* chosen = menu.exec(m_grid->viewport()->mapToGlobal(cell.bottomLeft())))
        SetType(chosen->data().toInt());
}

void TSetupProperitiesForm::PickList()
{
    // Only a field whose Data_type equals kValueListType can take a list; for any other type the
    // key or button does nothing.
    if (!m_fields->isActive() || m_fields->recNo() < 0 ||
        m_fields->fieldValue(u"Data_type"_s).toInt() != kValueListType)
        return;
    qint32 list = 0;
    QString name;
    // SelectPoperity fills list and name. A false result leaves the row untouched.
    if (!SelectPoperity(m_session, list, name, this))
        return;
    m_fields->setFieldValue(u"List_id"_s, list);
    // The row is posted at once and read again, so ListName shows the chosen list's name.
    m_fields->post();
    reread(m_fields);
}

void TSetupProperitiesForm::ClearList()
{
    if (!m_fields->isActive() || m_fields->recNo() < 0)
        return;
    // List_id and Data_type both go to 0, after which the row is posted and read again.
    m_fields->setFieldValue(u"List_id"_s, 0);
    m_fields->setFieldValue(u"Data_type"_s, 0);
    m_fields->post();
    reread(m_fields);
}

void TSetupProperitiesForm::ToggleDuplicate()
{
    if (!m_fields->isActive() || m_fields->recNo() < 0)
        return;
    // The value flips 0 to 1 and any nonzero value to 0, without posting.
    m_fields->setFieldValue(u"Duplicate"_s, m_fields->fieldValue(u"Duplicate"_s).toInt() != 0 ? 0 : 1);
}

bool TSetupProperitiesForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QString field = currentField(m_grid);
        // The action stays empty unless the column and key match one of the four cases below.
        std::function<void()> action;
        if (field == u"ListName"_s && key == Qt::Key_Space)
            action = [this] {
                PickList();
            };
        else if (field == u"ListName"_s && key == Qt::Key_Backspace)
            action = [this] {
                ClearList();
            };
        else if (field == u"DuplicateText"_s && key == Qt::Key_Space)
            action = [this] {
                ToggleDuplicate();
            };
        else if (field == u"TypeName"_s && key == Qt::Key_Space)
            action = [this] {
                chooseType();
            };
        // A matched key runs through RunAbortable and is consumed. Every other key goes on to the
        // base class filter.
        if (action) {
            RunAbortable(action);
            return true;
        }
    }
    return TCatalogueWindow::eventFilter(watched, event);
}

void TSetupProperitiesForm::deleteField()
{
    const qint32 id = m_fields->fieldValue(u"Field_id"_s).toInt();
    // The server is asked first whether the field is in use. A refusal shows message 11 and stops
    // before any confirmation.
    if (!m_session.admin().CanDeleteCustomField(id)) {
        ShowError(m_fx->GetBiMsg(11));
        return;
    }
    if (!Sure(m_fx->GetBiMsg(1) + u"\r\n"_s + m_fields->fieldValue(u"Field_name"_s).toString() + u"\r\n"_s))
        return;
    // Pending changes of m_fields are sent before the server deletes the row, so that the reread
    // after it starts from what the server holds.
    sendChanges(m_fields);
    // A failed delete also shows message 11.
    if (m_session.admin().DeleteCustomField(id, m_session.currentUser().User_id))
        reread(m_fields);
    else
        ShowError(m_fx->GetBiMsg(11));
}

void ShowSetupProperities(ClientSession& session, QMdiArea* area)
{
    ShowCatalogueWindow(new TSetupProperitiesForm(session), area);
}
