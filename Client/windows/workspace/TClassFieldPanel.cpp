/*
 * Builds one grid row per custom field of a class, reading the field list from the "ClassData"
 * provider, and reads the values back out. CreateClassControls makes each label and control
 * through makeControl and stores the field's tag on the control. controlOf and values later find
 * fields only through that tag. A second build without ClearClassControl appends its rows below
 * the first.
 */
#include "TClassFieldPanel.h"

#include "ClientDataSet.h"
#include "ClientSession.h"
#include "Messages.h"
#include "TdocAdminClient.h"
#include "Tx11CheckBox.h"
#include "Tx11Edit.h"
#include "Tx11Label.h"
#include "Tx11TimeEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>

using namespace Qt::Literals::StringLiterals;

namespace {

// A date box: its mask, and Backspace or Delete on a box holding nothing resets it.
class DateMaskEdit final : public Tx11Edit
{
public:
    explicit DateMaskEdit(QWidget* parent) : Tx11Edit(parent)
    {
        setInputMask(QStringView(kDateFieldMask).toString());
    }

protected:
    // When ClassFieldValueOf finds no date in the text, Backspace or Delete empties the whole box
    // and puts the cursor at its start instead of stepping through the mask.
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) &&
            ClassFieldValueOf(ClassFieldKind::Date, text()).isEmpty()) {
            clear();
            setCursorPosition(0);
            event->accept();
            return;
        }
        Tx11Edit::keyPressEvent(event);
    }
};

} // namespace

TClassFieldPanel::TClassFieldPanel(ClientSession& session, Use use, QWidget* parent)
    : QWidget(parent), m_session(session), m_use(use), m_grid(new QGridLayout(this))
{
    // Rows get their height from setRowMinimumHeight, so no spacing is added; column 1 takes the
    // spare width.
    m_grid->setVerticalSpacing(0);
    m_grid->setContentsMargins(4, 4, 4, 4);
    m_grid->setColumnStretch(1, 1);
}

void TClassFieldPanel::ClearClassControl()
{
    // Labels go with their controls, so both lists stay the same length.
    for (QWidget* w : m_controls + m_labels) {
        m_grid->removeWidget(w);
        delete w;
    }
    m_controls.clear();
    m_labels.clear();
}

bool TClassFieldPanel::CreateClassControls(const QString& data, qint32 classId)
{
    ClientDataSet fields(m_session.connection(), u"ClassData"_s);
    // The parameter is "=" followed by the class id, for example "=7".
    fields.setParams(u"="_s + QString::number(classId));
    if (!fields.open()) {
        ShowError(fields.errorText());
        return false;
    }
    for (int row = 0; row < fields.recordCount(); ++row) {
        const qint32 fieldId = fields.value(row, u"Field_id"_s).toInt();
        const int dataType = fields.value(row, u"Data_type"_s).toInt();
        const QString name = fields.value(row, u"Field_name"_s).toString();
        const bool inherited = fields.value(row, u"Allow_Inhirit"_s).toInt() != 0;
        const ClassFieldKind kind = ClassFieldKindOf(dataType);
        // The search panel ignores the data text and starts every control empty.
        const QString value = m_use == Use::Search ? QString() : GetFieldData(fieldId, data);
        const bool editable = ClassFieldEditable(m_use == Use::Document, inherited);

        auto* label = new Tx11Label(name, name, this);
        QWidget* control =
            makeControl(classId, fieldId, kind, fields.value(row, u"List_id"_s).toInt(), value, editable);
        control->setProperty("Tag", ClassFieldTag(fieldId, dataType, name));
        control->setObjectName(u"Field"_s + QString::number(fieldId));
        control->setFixedHeight(kRowHeight - 4);
        label->setBuddy(control);
        // Rows continue after any controls already present.
        const int at = int(m_controls.size());
        m_grid->setRowMinimumHeight(at, kRowHeight);
        m_grid->addWidget(label, at, 0);
        m_grid->addWidget(control, at, 1);
        m_labels << label;
        m_controls << control;
    }
    // A stretch row below the last field keeps the fields packed at the top.
    m_grid->setRowStretch(int(m_controls.size()), 1);
    return true;
}

QWidget* TClassFieldPanel::makeControl(qint32 classId, qint32 fieldId, ClassFieldKind kind, qint32 listId,
                                       const QString& value, bool editable)
{
    switch (kind) {
    case ClassFieldKind::CheckBox: {
        auto* box = new Tx11CheckBox(this);
        box->setChecked(value == u"True"_s);
        box->setEnabled(editable);
        return box;
    }
    case ClassFieldKind::ValueList: {
        auto* box = new QComboBox(this);
        FillValueList(box, listId);
        // An empty value selects the empty first item. For a missing value, findText returns -1,
        // which is clamped to 0 before the branch below replaces it.
        box->setCurrentIndex(value.isEmpty() ? 0 : std::max(0, box->findText(value)));
        if (!value.isEmpty() && box->findText(value) < 0) {
            // A stored value the list no longer holds is still shown, not lost.
            box->addItem(value);
            box->setCurrentIndex(box->count() - 1);
        }
        box->setEnabled(editable);
        return box;
    }
    case ClassFieldKind::Time: {
        auto* box = new Tx11TimeEdit(this);
        box->setDisplayFormat(u"HH:mm"_s);
        // A stored time that is not in HH:mm form shows as 00:00.
        box->setTime(QTime::fromString(value, u"HH:mm"_s).isValid() ? QTime::fromString(value, u"HH:mm"_s)
                                                                    : QTime(0, 0));
        box->setReadOnly(!editable);
        return box;
    }
    case ClassFieldKind::Date: {
        auto* box = new DateMaskEdit(this);
        box->setText(value);
        box->setReadOnly(!editable);
        return box;
    }
    case ClassFieldKind::AutoNumber: {
        auto* box = new Tx11Edit(this);
        box->setDataEntry(TxDataEntry::DeInteger);
        // In the search panel, or with a stored number, the box shows the value, and only the
        // search panel lets it be edited.
        if (m_use == Use::Search || !value.isEmpty()) {
            box->setText(value);
            box->setReadOnly(m_use != Use::Search);
        } else {
            // A field without a number yet shows the server's next one.
            bool canModify = false;
            // GetNextClassField_ID sets canModify; the box is editable only when that flag and the
            // field rules both allow it.
            box->setText(m_session.admin().GetNextClassField_ID(classId, fieldId, canModify));
            box->setReadOnly(!canModify || !editable);
        }
        return box;
    }
    case ClassFieldKind::Integer:
    case ClassFieldKind::Text: {
        auto* box = new Tx11Edit(this);
        if (kind == ClassFieldKind::Integer)
            box->setDataEntry(TxDataEntry::DeInteger);
        box->setText(value);
        box->setReadOnly(!editable);
        return box;
    }
    }
    // Reached only for a kind outside the cases above; it gives an empty placeholder widget.
    return new QWidget(this);
}

void TClassFieldPanel::FillValueList(QComboBox* box, qint32 listId)
{
    box->addItem(QString()); // no choice
    QString list;
    // When GetList fails, the box holds just the empty item.
    if (m_session.admin().GetList(listId, list))
        box->addItems(ValueListItems(list));
}

QWidget* TClassFieldPanel::controlOf(qint32 fieldId) const
{
    for (QWidget* control : m_controls) {
        // The search is linear, and the first control whose tag carries the id wins.
        if (ClassFieldIdOfTag(control->property("Tag").toString()) == fieldId)
            return control;
    }
    return nullptr;
}

QList<ClassFieldValue> TClassFieldPanel::values() const
{
    QList<ClassFieldValue> out;
    for (QWidget* control : m_controls) {
        const QString tag = control->property("Tag").toString();
        const qint32 fieldId = ClassFieldIdOfTag(tag);
        // The kind comes from the tag's text between its first ';' and the next '+', so a tag with
        // "…;3+…" uses ClassFieldKindOf(3).
        const ClassFieldKind kind = ClassFieldKindOf(tag.section(u';', 1).section(u'+', 0, 0).toInt());
        QString text;
        bool checked = false;
        // A control that matches none of these casts contributes empty text and unchecked.
        if (auto* check = qobject_cast<QCheckBox*>(control))
            checked = check->isChecked();
        else if (auto* combo = qobject_cast<QComboBox*>(control))
            text = combo->currentText();
        else if (auto* time = qobject_cast<QTimeEdit*>(control))
            text = time->time().toString(u"HH:mm"_s);
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            text = edit->text();
        out.append({fieldId, ClassFieldValueOf(kind, text, checked)});
    }
    return out;
}
