/*
 * Edits value lists as master and detail. The upper grid holds Value_Lists, and the lower grid
 * holds the Value_ListD rows of the current list, linked through List_id by setDetail. A new list
 * takes the next List_ID from the server. A new value takes the current list's List_id and the
 * next Row_Id counted only among that list's rows. Names and values that are empty after trimming
 * are refused at store, and deleting a list is checked by the server and confirmed by the user
 * first.
 */
#include "TSetupValueList.h"

#include "ClientSession.h"
#include "Messages.h"
#include "Tx11Form.h"
#include "Tx11dbGrid.h"
#include "TxDataSource.h"

#include <QSplitter>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TSetupValueList::TSetupValueList(ClientSession& session, QWidget* parent)
    : TCatalogueWindow(session, u" قائمة مخصصة "_s, u"Value Lists"_s, parent)
{
    setObjectName(u"SetupValueList"_s);
    m_fx->setOptions(Tx11Form::FoSavePosition | Tx11Form::FoSaveSize | Tx11Form::FoAutoFree);
    m_fx->BiStrings.Add(1, u"سيتم إلغاء البند التالي:"_s, u"Attempt to delete the following class:"_s);
    m_fx->BiStrings.Add(2, u"مطلوب اسم القائمة"_s, u"List name required"_s);
    m_fx->BiStrings.Add(3, u"اسم الحقل مطلوب"_s, u"Field name required"_s);
    m_fx->BiStrings.Add(4, u"لا يمكن الغاء هذا السجل لانه مستخدم بالفعل "_s,
                        u"This record can't be deleted because it's already used"_s);

    m_lists = addSource(u"Value_Lists"_s);
    m_values = addSource(u"Value_ListD"_s);
    m_gridLists = addGrid(m_lists, u"dbgLists"_s);
    addColumn(m_gridLists, u"List_id"_s, u"#"_s, u"#"_s, 50, true);
    addColumn(m_gridLists, u"List_name"_s, u"اسم القائمة"_s, u"List name"_s, 240, false);
    m_gridValues = addGrid(m_values, u"dbgValues"_s);
    addColumn(m_gridValues, u"List_id"_s, u"#"_s, u"#"_s, 50, true);
    addColumn(m_gridValues, u"Row_ID"_s, u"#"_s, u"#"_s, 50, true);
    addColumn(m_gridValues, u"Row_data"_s, u"القيمة"_s, u"Value"_s, 240, false);
    auto* splitter = new QSplitter(Qt::Vertical, m_body);
    splitter->addWidget(m_gridLists);
    splitter->addWidget(m_gridValues);
    (new QVBoxLayout(m_body))->addWidget(splitter);
    resize(520, 480);

    connect(m_lists, &TxDataSource::stateChanged, this, [this](TxDataSetState state) {
        if (state == TxDataSetState::Insert)
            m_lists->setFieldValue(u"List_id"_s,
                                   m_session.admin().Get_Next_ID(u"ValueLists"_s, u"List_ID"_s, QString()));
    });
    connect(m_values, &TxDataSource::stateChanged, this, [this](TxDataSetState state) {
        if (state != TxDataSetState::Insert)
            return;
        // A new value belongs to whichever list row is current. Its Row_Id is numbered within that
        // list: for list 4 the condition passed is "List_ID=4".
        const qint32 list = m_lists->fieldValue(u"List_id"_s).toInt();
        m_values->setFieldValue(u"List_id"_s, list);
        m_values->setFieldValue(u"Row_ID"_s,
                                m_session.admin().Get_Next_ID(u"ValueListsD"_s, u"Row_Id"_s,
                                                              u"List_ID="_s + QString::number(list)));
    });
    m_lists->setStoreCheck([this](TxDataSource& s) {
        // A name of only spaces counts as empty and raises message 2; values get the same test
        // with message 3.
        if (s.fieldValue(u"List_name"_s).toString().trimmed().isEmpty())
            RaiseError(m_fx->GetBiMsg(2));
    });
    m_values->setStoreCheck([this](TxDataSource& s) {
        if (s.fieldValue(u"Row_data"_s).toString().trimmed().isEmpty())
            RaiseError(m_fx->GetBiMsg(3));
    });
    // m_values follows the current m_lists row through List_id, which is why only m_lists is
    // opened and bound to the toolbar below.
    setDetail(m_lists, u"List_id"_s, m_values);
    setDeleter(m_lists, [this] { deleteList(); });

    m_fx->Loaded();
    openAll({m_lists});
    bindToolBar(m_lists);
}

void TSetupValueList::deleteList()
{
    const qint32 id = m_lists->fieldValue(u"List_id"_s).toInt();
    // A list the server reports as in use is refused with message 4 before the user is asked.
    if (!m_session.admin().CanDeleteVlaueLists(id)) {
        ShowError(m_fx->GetBiMsg(4));
        return;
    }
    if (!Sure(m_fx->GetBiMsg(1) + u"\r\n"_s + m_lists->fieldValue(u"List_name"_s).toString() + u"\r\n"_s))
        return;
    sendChanges(m_lists);
    // When the server delete fails, the server's own ErrorMessage is shown rather than message 4.
    if (m_session.admin().DeleteVlaueLists(id, m_session.currentUser().User_id))
        reread(m_lists);
    else
        ShowError(m_session.admin().ErrorMessage());
}

void ShowSetupValueList(ClientSession& session, QMdiArea* area)
{
    ShowCatalogueWindow(new TSetupValueList(session), area);
}
