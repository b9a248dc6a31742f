/*
 * Builds the group dialog on top of TAccountDialog: one name edit bound to the dialog's data
 * source, a store check that hands the name to CheckGroupRow, and an OK handler. The constructor
 * opens the row for userId and, for userId 0, appends a new row whose three masks are all
 * kNewGroupMask. OK requires the edit right, writes the permission boxes, stores the row and, for
 * a top-level row, calls OverrideChildrenPremissions before accepting.
 */
#include "TGroupDetails.h"

#include "ClientSession.h"
#include "Messages.h"
#include "PrincipalRules.h"
#include "TPermissionPanels.h"
#include "Tx11Form.h"
#include "Tx11Label.h"
#include "Tx11Panel.h"
#include "Tx11dbEdit.h"
#include "TxDataSource.h"

#include <QHBoxLayout>

using namespace Qt::Literals::StringLiterals;

TGroupDetails::TGroupDetails(ClientSession& session, qint32 userId, QWidget* parent)
    : TAccountDialog(session, true, parent)
{
    setObjectName(u"GroupDetails"_s);
    m_fx->setCaption_a(u"بيانات مجموعة"_s);
    m_fx->setCaption_e(u"Group  details"_s);
    m_caption->setCaptionA(m_fx->Caption_a());
    m_caption->setCaptionE(m_fx->Caption_e());
    m_fx->BiStrings.Assign(GroupDetailsMessages());

    m_edGroupName = new Tx11dbEdit(m_accountPanel);
    m_edGroupName->setObjectName(u"edGroupName"_s);
    m_edGroupName->setDataSource(m_source);
    m_edGroupName->setDataField(u"User_name"_s);
    m_edGroupName->setMaxLength(50);
    auto* row = new QHBoxLayout(m_accountPanel);
    auto* label = new Tx11Label(u"اسم المجموعة :"_s, u"Group name:"_s, m_accountPanel);
    label->setBuddy(m_edGroupName);
    row->addWidget(label);
    row->addWidget(m_edGroupName, 1);
    // The check runs each time the source stores its row, so a bad name stops the store before
    // anything is sent.
    m_source->setStoreCheck([this](TxDataSource&) { checkBeforeStore(); });

    m_fx->Loaded();
    // The new row is appended only when openRow succeeded; a failed open leaves the dialog without
    // one.
    if (openRow(userId) && userId == 0) {
        appendRow(0, kNewGroupMask, kNewGroupMask, kNewGroupMask);
        m_edGroupName->setFocus();
    }
}

void TGroupDetails::checkBeforeStore()
{
    // A nonzero code from CheckGroupRow is a message number in the dialog's BiStrings; RaiseError
    // aborts the store.
    if (const qint32 refusal =
            CheckGroupRow(m_session.security(), userId(), m_source->fieldValue(u"User_name"_s).toString()))
        RaiseError(m_fx->GetBiMsg(refusal));
}

void TGroupDetails::okClicked()
{
    requireEditPerm();
    // The id is taken before the row is stored and is the one later passed to
    // OverrideChildrenPremissions.
    const qint32 id = userId();
    // The group dialog always saves its boxes.
    UpdateMasterDbPermissions();
    // A refused store leaves the dialog open; the boxes were already written by the call above.
    if (!storeRow())
        return;
    // Only a row whose Parent_id is 0, a group rather than a user, passes rights down; the
    // isActive and recNo tests keep a closed or empty source from being read.
    if (m_source->isActive() && m_source->recNo() >= 0 && m_source->fieldValue(u"Parent_id"_s).toInt() == 0)
        m_session.security().OverrideChildrenPremissions(id, 0, 0, 0);
    accept();
}

bool ShowGroupDetails(ClientSession& session, qint32 User_id, QWidget* parent)
{
    TGroupDetails dialog(session, User_id, parent);
    return dialog.exec() == QDialog::Accepted;
}
