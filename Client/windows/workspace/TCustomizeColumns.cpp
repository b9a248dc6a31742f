/*
 * Lets the user pick which system columns and custom-field columns a folder's document list shows.
 * The constructor builds one check box per row of kSystemColumns and per row of the
 * "Custom_Fields" provider. GetSelectedColumns then ticks the columns the folder shows now. Ok
 * runs save, which hands the ticked keys and field ids to SaveShownColumns and closes the dialog.
 * Custom boxes carry their field id in the property "Field_id", and system boxes carry their key
 * in "Key".
 */
#include "TCustomizeColumns.h"

#include "Abortable.h"
#include "ClientDataSet.h"
#include "ClientSession.h"
#include "DocWorkspaceRules.h"
#include "Tx11BitBtn.h"
#include "Tx11CheckBox.h"
#include "Tx11Form.h"
#include "Tx11GroupBox.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Qt::Literals::StringLiterals;

namespace {

struct SystemColumn
{
    const char16_t* key;
    const char16_t* captionA;
    const char16_t* captionE;
};

// Doc_name must stay first, because the constructor checks and disables the front box.
const SystemColumn kSystemColumns[] = {
    {u"Doc_name", u"اسم الملف", u"File Name"}, {u"Doc_size", u"الحجم", u"Size"},
    {u"Doc_ver", u"الاصدار", u"Version"},      {u"Status_id", u"الحالة", u"Status"},
    {u"User_id", u"المستخدم", u"User"},
};

constexpr int kRowHeight = 30;
// Pixels scrolled per wheel notch or arrow step in the custom list, against 30-pixel rows.
constexpr int kWheelStep = 8;

} // namespace

TCustomizeColumns::TCustomizeColumns(ClientSession& session, qint32 folderId, qint32 parentId,
                                     QWidget* parent)
    : QDialog(parent), m_fx(new Tx11Form(this)), m_folderId(folderId), m_parentId(parentId)
{
    setObjectName(u"CustomizeColumns"_s);
    m_fx->setCaption_a(u"تخصيص"_s);
    m_fx->setCaption_e(u"Customize"_s);
    m_fx->setOptions(Tx11Form::FoAutoCenter);

    auto* systemGroup = new Tx11GroupBox(u"البيانات الاساسية"_s, u"System colums"_s, this);
    auto* systemLayout = new QVBoxLayout(systemGroup);
    for (const SystemColumn& c : kSystemColumns) {
        auto* box =
            new Tx11CheckBox(QString::fromUtf16(c.captionA), QString::fromUtf16(c.captionE), systemGroup);
        box->setObjectName(u"chk"_s + QString::fromUtf16(c.key));
        box->setProperty("Key", QString::fromUtf16(c.key));
        systemLayout->addWidget(box);
        m_system.push_back(box);
    }
    // The file name is always shown.
    m_system.front()->setChecked(true);
    m_system.front()->setEnabled(false);

    auto* customGroup = new Tx11GroupBox(u"البيانات الاضافية"_s, u"Custom fields"_s, this);
    auto* customLayout = new QVBoxLayout(customGroup);
    m_customArea = new QScrollArea(customGroup);
    m_customArea->setWidgetResizable(true);
    auto* list = new QWidget(m_customArea);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setSpacing(0);
    ClientDataSet fields(session.connection(), u"Custom_Fields"_s);
    // A failure to read the custom fields ends construction with RemoteError.
    if (!fields.open())
        throw RemoteError(fields.errorText());
    for (int r = 0; r < fields.recordCount(); ++r) {
        const QString name = fields.value(r, u"Field_name"_s).toString();
        auto* box = new Tx11CheckBox(name, name, list);
        box->setProperty("Field_id", fields.value(r, u"Field_id"_s).toInt());
        box->setFixedHeight(kRowHeight);
        listLayout->addWidget(box);
        m_custom.push_back(box);
    }
    listLayout->addStretch(1);
    m_customArea->setWidget(list);
    m_customArea->verticalScrollBar()->setSingleStep(kWheelStep);
    // The filter on the viewport gives the wheel the small step handled in eventFilter.
    m_customArea->viewport()->installEventFilter(this);
    customLayout->addWidget(m_customArea);

    const TxOkCancel okCancel = MakeOkCancel(this);
    m_btnOk = okCancel.ok;
    m_btnOk->setDefault(true);
    okCancel.cancel->setHotKey(QKeySequence(Qt::Key_Escape));
    connect(m_btnOk, &QPushButton::clicked, this, AbortableSlot([this] { save(); }));

    auto* columns = new QHBoxLayout;
    columns->addWidget(systemGroup);
    columns->addWidget(customGroup, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(okCancel.row);
    resize(460, 320);
    // Runs after every box exists, since it sets their check marks.
    GetSelectedColumns();
    m_fx->Loaded();
}

void TCustomizeColumns::GetSelectedColumns()
{
    const QStringList system = SystemColumnsOf(m_folderId, m_parentId);
    for (Tx11CheckBox* box : m_system) {
        // The disabled file-name box keeps its forced check.
        if (box->isEnabled())
            box->setChecked(system.contains(box->property("Key").toString()));
    }
    // The stored custom ids are '|'-separated and compared whole as decimal text, so "3|12" ticks
    // fields 3 and 12 but not 1 or 2.
    const QStringList custom = CustomColumnsOf(m_folderId, m_parentId).split(u'|', Qt::SkipEmptyParts);
    for (Tx11CheckBox* box : m_custom)
        box->setChecked(custom.contains(QString::number(box->property("Field_id").toInt())));
}

void TCustomizeColumns::save()
{
    // Both lists follow the boxes' order, not the order they were ticked in; Doc_name is always
    // among the system keys because its box stays checked.
    QStringList system;
    for (Tx11CheckBox* box : m_system) {
        if (box->isChecked())
            system.append(box->property("Key").toString());
    }
    QStringList custom;
    for (Tx11CheckBox* box : m_custom) {
        if (box->isChecked())
            custom.append(QString::number(box->property("Field_id").toInt()));
    }
    SaveShownColumns(m_folderId, system, custom);
    accept();
}

bool TCustomizeColumns::eventFilter(QObject* watched, QEvent* event)
{
    // A notch of the wheel moves the custom list by a few pixels, not by whole rows.
    if (watched == m_customArea->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // One notch is 120 units, so a notch up moves the bar 8 pixels toward the top. Returning
        // true keeps the scroll area from also scrolling by its own step.
        const int notches = wheel->angleDelta().y() / 120;
        QScrollBar* bar = m_customArea->verticalScrollBar();
        bar->setValue(bar->value() - notches * kWheelStep);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool EditCustomizeColumns(ClientSession& session, QWidget* parent, qint32 folderId, qint32 parentId)
{
    // saved is set only once exec returns, so it stays false if the dialog never runs.
    bool saved = false;
    RunAbortable([&] {
        TCustomizeColumns dialog(session, folderId, parentId, parent);
        saved = dialog.exec() == QDialog::Accepted;
    });
    return saved;
}
