/*
 * The custom-field picker: a TPickerDialog over "Custom_Fields" whose view is a read-only grid of
 * Field_id and Field_name. SelectCustomField runs it modally and reads Field_id from the source's
 * current row.
 */
#include "TCustomFieldSearch.h"

#include "Tx11dbGrid.h"

using namespace Qt::Literals::StringLiterals;

TCustomFieldSearch::TCustomFieldSearch(ClientSession& session, QWidget* parent)
    : TPickerDialog(session, u"Custom_Fields"_s, u"اختيار خاصية"_s, u"Select properity Field"_s, u"إهمال"_s,
                    parent)
{
    setObjectName(u"CustomFieldSearch"_s);
    m_grid = new Tx11dbGrid(this);
    m_grid->setObjectName(u"dbgFields"_s);
    AddPickerColumn(m_grid, u"Field_id"_s, u"#"_s, u"#"_s, 50);
    AddPickerColumn(m_grid, u"Field_name"_s, u"الاسم "_s, u"Name"_s, 220);
    // The grid is bound to the base's source before setView opens it, so it fills when the rows
    // arrive.
    m_grid->setDataSource(m_source);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    // With a null params string, setView leaves the dataset's params unchanged.
    setView(m_grid, QString());
}

bool SelectCustomField(ClientSession& session, qint32& Field_id, QWidget* parent)
{
    TCustomFieldSearch picker(session, parent);
    // The base wires Ok straight to accept, so an accepted picker can still have an inactive
    // source (opening failed) or no current row; Field_id is left untouched then.
    if (picker.exec() != QDialog::Accepted || !picker.source()->isActive() || picker.source()->recNo() < 0)
        return false;
    Field_id = picker.source()->fieldValue(u"Field_id"_s).toInt();
    return true;
}
