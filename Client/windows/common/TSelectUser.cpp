/*
 * The group/user picker: a TPickerDialog over "SecUser" shown as a tree built from User_id and
 * Parent_id, with User_name as the text and only rows with User_ID above 0. SelectUser runs it and
 * returns the current row's name.
 */
#include "TSelectUser.h"

#include "Tx11dbTreeView.h"

using namespace Qt::Literals::StringLiterals;

TSelectUser::TSelectUser(ClientSession& session, QWidget* parent)
    : TPickerDialog(session, u"SecUser"_s, u"اختيار مجموعة  مستخدم"_s, u"Select Group - User"_s, u"إهمال"_s,
                    parent)
{
    setObjectName(u"SelectUser"_s);
    m_tree = new Tx11dbTreeView(this);
    m_tree->setObjectName(u"tvUsers"_s);
    m_tree->setNodeIdField(u"User_id"_s);
    m_tree->setParentIdField(u"Parent_id"_s);
    m_tree->setNodeTextFieldA(u"User_name"_s);
    m_tree->setNodeTextFieldE(u"User_name"_s);
    m_tree->setDataSource(m_source);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    // The filter is handed to the dataset as its params, so only rows with User_ID above 0 are
    // read.
    setView(m_tree, u" Where User_ID>0"_s);
    // The tree is expanded after setView, because it has nodes only once the rows are open.
    m_tree->expandAll();
}

QString TSelectUser::chosenName() const
{
    // The name is read from the source's current row, not from the tree item; an inactive source
    // (opening failed) or no current row gives an empty name.
    return m_source->isActive() && m_source->recNo() >= 0 ? m_source->fieldValue(u"User_name"_s).toString()
                                                          : QString();
}

bool SelectUser(ClientSession& session, QString& name, QWidget* parent)
{
    TSelectUser picker(session, parent);
    const bool ok = picker.exec() == QDialog::Accepted;
    // After an accept the name can still be empty if no row is current; ok is true even then.
    name = ok ? picker.chosenName() : QString();
    return ok;
}
