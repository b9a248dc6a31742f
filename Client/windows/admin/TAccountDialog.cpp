/*
 * Base of the user and group account dialogs: a ClientDataSet on "SecUser" feeds a TxDataSource.
 * Each loaded row is pushed into the permission panels, and UpdateMasterDbPermissions writes the
 * panels' masks back into the row's three fields. Subclasses get a row with openRow or appendRow,
 * then call storeRow from okClicked to post, send and re-read it. Where the focus sits decides
 * whether OK follows the permission panels or only the row. Cancel runs only through
 * cancelClicked, which drops pending edits on both before the dialog closes.
 */
#include "TAccountDialog.h"

#include "Abortable.h"
#include "ClientDataSet.h"
#include "ClientSession.h"
#include "Messages.h"
#include "OpenFailure.h"
#include "PrincipalRules.h"
#include "TPermissionPanels.h"
#include "Tx11BitBtn.h"
#include "Tx11Form.h"
#include "Tx11Panel.h"
#include "TxDataSource.h"

#include <QApplication>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TAccountDialog::TAccountDialog(ClientSession& session, bool group, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_session(session), m_fx(new Tx11Form(this))
{
    // The dataset has no Qt parent; the destructor deletes it.
    m_rows = new ClientDataSet(session.connection(), u"SecUser"_s);
    m_source = new TxDataSource(this);
    m_caption = new Tx11Panel(this);
    m_caption->setObjectName(u"pnlCaption"_s);
    m_caption->setFrameShape(QFrame::StyledPanel);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    m_accountPanel = new QWidget(this);
    m_accountPanel->setObjectName(u"pnlAccount"_s);
    m_permissions = new TPermissionPanels(group, this);
    // Before the permission boxes can be edited, requireEditPerm runs and raises an error for a
    // session user who may not change rights.
    m_permissions->setEditCheck([this] { requireEditPerm(); });

    const TxOkCancel okCancel = MakeOkCancel(this);
    m_btnOk = okCancel.ok;
    m_btnOk->setCaptionA(u"موافق"_s);
    m_btnOk->setCaptionE(u"OK"_s);
    m_btnOk->setHotKey(QKeySequence(Qt::Key_Return));
    m_btnCancel = okCancel.cancel;
    m_btnCancel->setCaptionA(u"الغاء"_s);
    m_btnCancel->setCaptionE(u"Cancel"_s);
    m_btnCancel->setHotKey(QKeySequence(Qt::Key_Escape));
    // Any reject link made by MakeOkCancel is removed, so Cancel goes only through cancelClicked
    // and pending edits are dropped first.
    disconnect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnOk, &QPushButton::clicked, this, AbortableSlot([this] { okClicked(); }));
    connect(m_btnCancel, &QPushButton::clicked, this, AbortableSlot([this] { cancelClicked(); }));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_caption);
    layout->addWidget(m_accountPanel);
    layout->addWidget(m_permissions);
    layout->addLayout(okCancel.row);

    connect(m_source, &TxDataSource::stateChanged, this, [this] { updateButtons(); });
    connect(m_source, &TxDataSource::currentRowChanged, this, [this] { rowLoaded(); });
    connect(m_permissions, &TPermissionPanels::editingChanged, this, [this] { updateButtons(); });
    // Every focus change in the application arrives here; focusMoved ignores those outside this
    // dialog.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });
    updateButtons();
}

TAccountDialog::~TAccountDialog()
{
    // Focus moves while the widgets go; they are no news to a dialog that is going.
    disconnect(qApp, nullptr, this, nullptr);
    // The data source is detached before the dataset is deleted, so it never points at a freed
    // dataset.
    m_source->setDataSet(nullptr);
    delete m_rows;
}

qint32 TAccountDialog::userId() const
{
    // Gives 0 while no row is open or current, e.g. before openRow or appendRow has run.
    return m_source->isActive() && m_source->recNo() >= 0 ? m_source->fieldValue(u"User_id"_s).toInt() : 0;
}

bool TAccountDialog::openRow(qint32 userId)
{
    return OpenOrShowFailure([&] {
        m_source->setDataSet(m_rows);
        // The id goes into the where-clause as a number, so userId 5 gives " Where User_ID=5".
        m_rows->setParams(u" Where User_ID="_s + QString::number(userId));
        m_source->open();
        rowLoaded();
    });
}

void TAccountDialog::appendRow(qint32 parentId, qint32 features, qint32 folderPerm, qint32 docPerm)
{
    // Set before the row exists; storeRow clears it whether the send succeeds or fails.
    m_newRow = true;
    // The next free User_ID is fetched from the session's admin interface before the row is
    // appended.
    const qint32 id = m_session.admin().Get_Next_ID(u"secUsers"_s, u"User_ID"_s, QString());
    m_source->append();
    const QVariantMap row = NewPrincipalRow(id, parentId, {features, folderPerm, docPerm});
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        m_source->setFieldValue(it.key(), it.value());
    // Loads the permission panels from the masks just written into the new row.
    rowLoaded();
}

void TAccountDialog::rowLoaded()
{
    // Nothing is shown in the panels while the source is closed or has no current row.
    if (!m_source->isActive() || m_source->recNo() < 0)
        return;
    m_permissions->InsertIntoDbPermissions(userId(), {m_source->fieldValue(u"Features"_s).toInt(),
                                                      m_source->fieldValue(u"Folder_perm"_s).toInt(),
                                                      m_source->fieldValue(u"Doc_perm"_s).toInt()});
}

void TAccountDialog::requireEditPerm() const
{
    if (!m_session.currentUser().secUser.CanEditPerm)
        RaiseError(NoPermissionText());
}

void TAccountDialog::UpdateMasterDbPermissions()
{
    if (!m_source->isActive() || m_source->recNo() < 0)
        return;
    requireEditPerm();
    const TzSecMasks masks = m_permissions->masks();
    // Enters edit mode only when the row is not already being edited, so the three mask writes
    // below always land on an editable row.
    if (!m_source->isEditing())
        m_source->edit();
    m_source->setFieldValue(u"Features"_s, masks.Features);
    m_source->setFieldValue(u"Folder_perm"_s, masks.Folder_perm);
    m_source->setFieldValue(u"Doc_perm"_s, masks.Doc_perm);
}

bool TAccountDialog::storeRow()
{
    // The id is taken before posting and sending, because the row is re-read by it afterwards.
    const qint32 id = userId();
    if (m_source->isEditing()) {
        // afterPost runs between post and applyUpdates, so values a subclass adds go out in the
        // same send.
        m_source->post();
        afterPost();
    }
    if (!m_source->applyUpdates()) {
        // The server's reason is read before cancelUpdates runs.
        const QString reason = m_rows->errorText();
        // Nothing of the row reached the server: show the stored row again.
        m_rows->cancelUpdates();
        m_source->refresh();
        m_newRow = false;
        ShowError(reason);
        return false;
    }
    // A new row is read again by its own id.
    m_rows->setParams(u" Where User_ID="_s + QString::number(id));
    m_source->refresh();
    m_newRow = false;
    return true;
}

void TAccountDialog::cancelClicked()
{
    // Both the row edit and the permission edit are cancelled before reject, so nothing pending
    // outlives the dialog.
    if (m_source->isEditing())
        m_source->cancel();
    m_permissions->cancelEdit();
    reject();
}

void TAccountDialog::bindToPermissions(bool permissions)
{
    m_boundToPermissions = permissions;
    updateButtons();
}

void TAccountDialog::updateButtons()
{
    // Bound to the permissions, OK is enabled while either the panels or the row are being edited;
    // otherwise it is enabled only while the row is being edited.
    m_btnOk->setEnabled(m_boundToPermissions ? m_permissions->isEditing() || m_source->isEditing()
                                             : m_source->isEditing());
}

void TAccountDialog::focusMoved(QWidget* now)
{
    // Ignores focus leaving the application or moving into another window.
    if (!now || now->window() != this)
        return;
    // Focus elsewhere in the dialog, such as on the buttons, keeps the current binding.
    if (m_permissions->isAncestorOf(now))
        bindToPermissions(true);
    else if (m_accountPanel->isAncestorOf(now))
        bindToPermissions(false);
}
