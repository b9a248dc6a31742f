/*
 * Edits a folder's name and, for a user whose folder rights allow assigning, the checked list of
 * groups and users that see the folder. The constructor reads the "SecUser" rows once into
 * m_userRows. The list holds names only, and userList maps each checked name back to its User_id
 * through those rows. For an existing folder, the names already assigned are read from
 * "SecFolderDoc" and listed checked. FolderEdit runs the dialog and copies the trimmed name and
 * the user ids out only when it ends with OK.
 */
#include "TFolderEdit.h"

#include "Abortable.h"
#include "BiLang.h"
#include "ClientDataSet.h"
#include "ClientSession.h"
#include "Messages.h"
#include "Tx11BitBtn.h"
#include "Tx11Edit.h"
#include "Tx11Form.h"
#include "Tx11GroupBox.h"
#include "Tx11Label.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Picks one group or user from the rows read for the dialog; empty when cancelled. Stands in for
// the administration's user picker.
QString pickUser(const ClientDataSet& rows, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(u"PickUser"_s);
    auto* fx = new Tx11Form(&dialog);
    fx->setCaption_a(u"اختيار مستخدم"_s);
    fx->setCaption_e(u"Select user"_s);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(u"lstUsers"_s);
    // The list shows names only, and the caller gets a name back, not an id.
    for (int row = 0; row < rows.recordCount(); ++row)
        list->addItem(rows.value(row, u"User_name"_s).toString());
    // The first name is current from the start, so OK with no click picks it. With no rows there
    // is no current item, and the result is empty.
    list->setCurrentRow(0);
    const TxOkCancel okCancel = MakeOkCancel(&dialog);
    okCancel.ok->setDefault(true);
    QObject::connect(okCancel.ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addLayout(okCancel.row);
    fx->Loaded();
    if (dialog.exec() != QDialog::Accepted || !list->currentItem())
        return {};
    return list->currentItem()->text();
}

} // namespace

TFolderEdit::TFolderEdit(ClientSession& session, qint32 folderId, qint32 parentId, const QString& name,
                         const QString& caption, QWidget* parent)
    : QDialog(parent), m_session(session), m_fx(new Tx11Form(this)),
      m_userRows(std::make_unique<ClientDataSet>(session.connection(), u"SecUser"_s)),
      m_showUsers(session.currentUser().secFolder.CanAssign), m_edName(new Tx11Edit(this))
{
    setObjectName(u"FolderEdit"_s);
    m_fx->setCaption_a(caption.isEmpty() ? u"بيانات مجلد"_s : caption);
    m_fx->setCaption_e(caption.isEmpty() ? u"Edit folder"_s : caption);
    // Message 1 is the empty-name error that btnOkClick raises.
    m_fx->BiStrings.Add(1, u"من فضلك أدخل اسم المجلد."_s, u"Please enter folder name."_s);

    m_edName->setObjectName(u"edName"_s);
    m_edName->setMaxLength(64);
    m_edName->setMinimumWidth(260);
    m_edName->setText(name);
    auto* label = new Tx11Label(u"اسم المجلد"_s, u"Folder name"_s, this);
    label->setBuddy(m_edName);

    const TxOkCancel okCancel = MakeOkCancel(this);
    m_btnOk = okCancel.ok;
    m_btnOk->setDefault(true);
    // The root keeps its name; an assigner may still change who sees it.
    const bool renamable = folderId == 0 || parentId != 0;
    m_edName->setEnabled(renamable);
    // OK stays enabled for an assigner. Otherwise it is enabled only when the name can change and
    // the folder id is not 1. For example, folder 5 with parentId 0 and no assign right gets a
    // disabled OK.
    m_btnOk->setEnabled(m_showUsers || (renamable && folderId != 1));
    connect(m_btnOk, &QPushButton::clicked, this, AbortableSlot([this] { btnOkClick(); }));

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_edName, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);

    if (m_showUsers) {
        // Only rows with User_ID above 0 are read. The picker, Add All and userList all work from
        // these rows.
        m_userRows->setParams(u" Where User_ID>0"_s);
        if (!m_userRows->open())
            ShowError(m_userRows->errorText());
        auto* box = new Tx11GroupBox(this);
        box->setObjectName(u"grpUsers"_s);
        box->setCaptionA(u"المجموعات والمستخدمين"_s);
        box->setCaptionE(u"Groups - Users"_s);
        m_users = new QListWidget(box);
        m_users->setObjectName(u"lstUsers"_s);
        m_btnAdd = new Tx11BitBtn(u"اضافة"_s, u"Add"_s, box);
        m_btnAddAll = new Tx11BitBtn(u"اضافة الكل"_s, u"Add All"_s, box);
        m_btnDelete = new Tx11BitBtn(u"حذف"_s, u"Delete"_s, box);
        m_btnDeleteAll = new Tx11BitBtn(u"حذف الكل"_s, u"Delet All"_s, box);
        m_btnAdd->setObjectName(u"btnAdd"_s);
        m_btnAddAll->setObjectName(u"btnAddAll"_s);
        m_btnDelete->setObjectName(u"btnDelete"_s);
        m_btnDeleteAll->setObjectName(u"btnDeleteAll"_s);
        connect(m_btnAdd, &QPushButton::clicked, this, [this] {
            const QString picked = pickUser(*m_userRows, this);
            if (!picked.isEmpty())
                addUser(picked);
        });
        connect(m_btnAddAll, &QPushButton::clicked, this, [this] { addAll(); });
        connect(m_btnDelete, &QPushButton::clicked, this, [this] { deleteUnchecked(); });
        // Delete All empties the list without asking.
        connect(m_btnDeleteAll, &QPushButton::clicked, m_users, &QListWidget::clear);
        auto* buttons = new QVBoxLayout;
        for (Tx11BitBtn* button : {m_btnAdd, m_btnAddAll, m_btnDelete, m_btnDeleteAll})
            buttons->addWidget(button);
        buttons->addStretch();
        auto* inside = new QHBoxLayout(box);
        inside->addWidget(m_users, 1);
        inside->addLayout(buttons);
        layout->addWidget(box, 1);

        // A new folder (id 0) starts with an empty list.
        if (folderId > 0) {
            ClientDataSet assigned(session.connection(), u"SecFolderDoc"_s);
            assigned.setParams(u"  Folder_ID="_s + QString::number(folderId));
            if (assigned.open()) {
                for (int i = 0; i < assigned.recordCount(); ++i)
                    addUser(assigned.value(i, u"User_name"_s).toString());
            } else {
                ShowError(assigned.errorText());
            }
        }
    }
    layout->addSpacing(8);
    layout->addLayout(okCancel.row);
    // Without the users box, the dialog keeps the size that fits its contents.
    if (!m_showUsers)
        layout->setSizeConstraint(QLayout::SetFixedSize);
    m_fx->Loaded();
}

TFolderEdit::~TFolderEdit() = default;

QString TFolderEdit::name() const
{
    return m_edName->text().trimmed();
}

void TFolderEdit::addUser(const QString& name)
{
    // A user with document rights in the folder has several rows; the list names each once.
    if (m_users->findItems(name, Qt::MatchExactly).isEmpty()) {
        auto* item = new QListWidgetItem(name, m_users);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    }
    // Every item is checked again after each add, so an unchecked name stays unchecked only until
    // the next add.
    checkAll();
}

void TFolderEdit::addAll()
{
    // The list is replaced, not extended, by every row whose Parent_id is 0. Rows with another
    // Parent_id are left out.
    m_users->clear();
    for (int row = 0; row < m_userRows->recordCount(); ++row) {
        if (m_userRows->value(row, u"Parent_id"_s).toInt() == 0)
            addUser(m_userRows->value(row, u"User_name"_s).toString());
    }
    checkAll();
}

void TFolderEdit::deleteUnchecked()
{
    // The loop walks backwards, so takeItem does not shift the rows still to be visited.
    for (int i = m_users->count() - 1; i >= 0; --i) {
        if (m_users->item(i)->checkState() != Qt::Checked)
            delete m_users->takeItem(i);
    }
}

void TFolderEdit::checkAll()
{
    for (int i = 0; i < m_users->count(); ++i)
        m_users->item(i)->setCheckState(Qt::Checked);
}

QString TFolderEdit::userList() const
{
    // Empty when the users box is not shown.
    if (!m_showUsers)
        return {};
    QStringList ids;
    for (int i = 0; i < m_users->count(); ++i) {
        const QListWidgetItem* item = m_users->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        // The first row with a matching User_name wins. A name with no row adds nothing.
        for (int row = 0; row < m_userRows->recordCount(); ++row) {
            if (m_userRows->value(row, u"User_name"_s).toString() == item->text()) {
                ids << m_userRows->value(row, u"User_id"_s).toString();
                break;
            }
        }
    }
    // The ids are joined with '|', for example "4|9".
    return ids.join(u'|');
}

void TFolderEdit::btnOkClick()
{
    // name() trims, so a name of spaces only counts as empty.
    if (name().isEmpty()) {
        m_edName->setFocus();
        RaiseError(m_fx->GetBiMsg(1));
    }
    accept();
}

bool FolderEdit(ClientSession& session, QWidget* parent, qint32 folderId, QString& name, QString& userList,
                qint32 parentId, const QString& caption)
{
    TFolderEdit dialog(session, folderId, parentId, name, caption, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The name and ids are copied out only after OK. On cancel the caller's strings stay as they
    // were.
    name = dialog.name();
    userList = dialog.userList();
    return true;
}
