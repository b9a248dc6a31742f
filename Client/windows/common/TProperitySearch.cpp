/*
 * The value-list picker: a TPickerDialog over "Value_Lists" with a grid of List_id and List_name.
 * SelectPoperity runs it modally and copies both fields of the current row.
 */
#include "TProperitySearch.h"

#include "Tx11dbGrid.h"

using namespace Qt::Literals::StringLiterals;

TProperitySearch::TProperitySearch(ClientSession& session, QWidget* parent)
    : TPickerDialog(session, u"Value_Lists"_s, u"البحث عن قائمة مخصصة "_s, u"Search Setup value list"_s,
                    u"إهمال"_s, parent)
{
    setObjectName(u"ProperitySearch"_s);
    m_grid = new Tx11dbGrid(this);
    m_grid->setObjectName(u"dbgLists"_s);
    AddPickerColumn(m_grid, u"List_id"_s, u"#"_s, u"#"_s, 50);
    AddPickerColumn(m_grid, u"List_name"_s, u"اسم القائمة"_s, u"List name"_s, 220);
    m_grid->setDataSource(m_source);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double click accepts without checking for a row; SelectPoperity then checks that a row is
    // current.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    setView(m_grid, QString());
}

bool SelectPoperity(ClientSession& session, qint32& List_id, QString& List_name, QWidget* parent)
{
    TProperitySearch picker(session, parent);
    // On any of these failures, List_id and List_name keep the values the caller passed in.
    if (picker.exec() != QDialog::Accepted || !picker.source()->isActive() || picker.source()->recNo() < 0)
        return false;
    List_id = picker.source()->fieldValue(u"List_id"_s).toInt();
    List_name = picker.source()->fieldValue(u"List_name"_s).toString();
    return true;
}
