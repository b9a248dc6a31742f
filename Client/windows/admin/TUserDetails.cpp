/*
 * Builds the user dialog on TAccountDialog. Name, phone and email are edits bound to m_source, the
 * two password boxes are unbound, and the group, expiry check box and read-only date box are
 * filled by hand. showExpiry repaints the expiry controls from the Expires and Expire_date fields
 * after each field change and row load, while expiresPressed and pickExpireDate write those
 * fields. At store, checkBeforeStore validates the row and passwords and keeps an accepted new
 * password in m_newPassword. afterPost then writes it into the posted row's User_pass value and
 * clears it.
 */
#include "TUserDetails.h"

#include "Abortable.h"
#include "BiLang.h"
#include "ClientDataSet.h"
#include "ClientSession.h"
#include "IntDates.h"
#include "Messages.h"
#include "PrincipalRules.h"
#include "TPermissionPanels.h"
#include "TT11FormCalendar.h"
#include "Tx11CheckBox.h"
#include "Tx11EditButton.h"
#include "Tx11Form.h"
#include "Tx11Label.h"
#include "Tx11Panel.h"
#include "Tx11dbEdit.h"
#include "TxDataSource.h"
#include "UserLogRules.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QProxyStyle>

using namespace Qt::Literals::StringLiterals;

namespace {

// Masks a password with "*".
class StarMaskStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // Only the password-character hint is replaced, so the mask is '*' under any platform
        // style. All other hints come from the wrapped style.
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

Tx11Edit* passwordBox(QWidget* parent, const QString& name)
{
    auto* box = new Tx11Edit(parent);
    box->setObjectName(name);
    box->setEchoMode(QLineEdit::Password);
    auto* style = new StarMaskStyle;
    // setStyle does not take ownership of the style, so parenting it to the box ties its lifetime
    // to that box; each box gets its own instance.
    style->setParent(box);
    box->setStyle(style);
    return box;
}

} // namespace

TUserDetails::TUserDetails(ClientSession& session, qint32 userId, qint32 parentId, qint32 features,
                           qint32 docPerm, qint32 folderPerm, QWidget* parent)
    : TAccountDialog(session, false, parent)
{
    setObjectName(u"UserDetails"_s);
    m_fx->setCaption_a(u"بيانات مستخدم"_s);
    m_fx->setCaption_e(u"User  details"_s);
    m_caption->setCaptionA(m_fx->Caption_a());
    m_caption->setCaptionE(m_fx->Caption_e());
    m_fx->BiStrings.Assign(UserDetailsMessages());

    // Makes an edit on the account panel, bound to one field of m_source and limited to maxLength
    // characters.
    auto bound = [this](const QString& name, const QString& field, int maxLength) {
        auto* edit = new Tx11dbEdit(m_accountPanel);
        edit->setObjectName(name);
        edit->setDataSource(m_source);
        edit->setDataField(field);
        edit->setMaxLength(maxLength);
        return edit;
    };
    m_edUserName = bound(u"edUserName"_s, u"User_name"_s, 50);
    m_edPassword = passwordBox(m_accountPanel, u"edPassword"_s);
    m_edConfirm = passwordBox(m_accountPanel, u"edConfirm"_s);
    m_lblGroup = new QLabel(m_accountPanel); // the group's name, the same in both languages
    m_lblGroup->setObjectName(u"lblGroup"_s);
    m_edPhone = bound(u"edPhone"_s, u"Phone"_s, 15);
    m_edEmail = bound(u"edEmail"_s, u"Email"_s, 128);
    m_cbExpires = new Tx11CheckBox(m_accountPanel);
    m_cbExpires->setObjectName(u"cbExpires"_s);
    m_edExpireDate = new Tx11EditButton(m_accountPanel);
    m_edExpireDate->setObjectName(u"edExpireDate"_s);
    m_edExpireDate->setReadOnly(true);

    auto* grid = new QGridLayout(m_accountPanel);
    grid->setColumnStretch(1, 1);
    const struct
    {
        const char16_t* a;
        const char16_t* e;
        QWidget* control;
    } rows[] = {
        {u"اسم المستخدم :", u"User name:", m_edUserName},
        {u"كلمة السر :", u"Password :", m_edPassword},
        {u"تأكيد :", u"Confirm :", m_edConfirm},
        {u"المجموعة :", u"Group :", m_lblGroup},
        {u"رقم التليفون :", u"Phone :", m_edPhone},
        {u"الايميل :", u"Email :", m_edEmail},
        {u"له مده :", u"Account Expire :", m_cbExpires},
        {u"تاريخ الانتهاء :", u"Expire Date:", m_edExpireDate},
    };
    int r = 0;
    // Each row gets a two-language label in column 0, with its control as buddy in column 1; the
    // stretch on column 1 gives the controls the spare width.
    for (const auto& row : rows) {
        auto* label = new Tx11Label(QString::fromUtf16(row.a), QString::fromUtf16(row.e), m_accountPanel);
        label->setBuddy(row.control);
        grid->addWidget(label, r, 0);
        grid->addWidget(row.control, r++, 1);
    }

    // Typing a password is a change of the row.
    for (Tx11Edit* box : {m_edPassword, m_edConfirm}) {
        connect(box, &QLineEdit::textEdited, this, [this] {
            // The boxes are not bound to m_source, so typing alone would not put the row into
            // edit. Without this, OK on a password-only change would have nothing to store and the
            // store check would not run.
            if (m_source->isActive() && !m_source->isEditing())
                m_source->edit();
        });
    }
    connect(m_cbExpires, &QCheckBox::clicked, this, AbortableSlot([this] { expiresPressed(); }));
    connect(m_edExpireDate, &Tx11EditButton::ButtonClick, this, AbortableSlot([this] { pickExpireDate(); }));
    // Any field change repaints the expiry controls, including changes made by expiresPressed and
    // pickExpireDate.
    connect(m_source, &TxDataSource::fieldChanged, this, [this] { showExpiry(); });
    m_source->setStoreCheck([this](TxDataSource&) { checkBeforeStore(); });

    m_fx->Loaded();
    openRow(userId);
    // The group label shows the name from the parentId user record, read from the security
    // service.
    m_lblGroup->setText(StringToRec(session.security().GetUserInfo(parentId)).User_name);
    // The name stands where the boxes start, whichever script it is written in.
    m_lblGroup->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                             (IsRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
    // userId 0 means a new user. A new row is appended under parentId with the given masks, but
    // only when the source opened.
    if (userId == 0 && m_source->isActive()) {
        appendRow(parentId, features, folderPerm, docPerm);
        m_edUserName->setFocus();
    }
}

void TUserDetails::rowLoaded()
{
    TAccountDialog::rowLoaded();
    showExpiry();
}

void TUserDetails::showExpiry()
{
    // The box is ticked only when Expires equals 1, and the date box is enabled only then.
    const bool expires = m_source->isActive() && m_source->fieldValue(u"Expires"_s).toInt() == 1;
    m_cbExpires->setChecked(expires);
    m_edExpireDate->setEnabled(expires);
    const qint32 date = m_source->isActive() ? m_source->fieldValue(u"Expire_date"_s).toInt() : 0;
    // A date of 0 shows an empty box.
    m_edExpireDate->setText(date ? LogDateText(date) : QString());
}

void TUserDetails::expiresPressed()
{
    // The source must be in edit before the field can be set.
    if (!m_source->isEditing())
        m_source->edit();
    const bool expires = m_source->fieldValue(u"Expires"_s).toInt() != 0;
    // Any nonzero Expires becomes 0 and 0 becomes 1.
    m_source->setFieldValue(u"Expires"_s, expires ? 0 : 1);
    showExpiry();
}

void TUserDetails::pickExpireDate()
{
    int date = m_source->fieldValue(u"Expire_date"_s).toInt();
    // With no date yet, the calendar starts at today. SelectDate changes date in place, and a
    // cancel leaves the row unedited.
    if (date == 0)
        date = DateToInt(QDate::currentDate());
    if (!SelectDate(date, false))
        return;
    if (!m_source->isEditing())
        m_source->edit();
    m_source->setFieldValue(u"Expire_date"_s, date);
}

void TUserDetails::checkBeforeStore()
{
    bool passwordChanged = false;
    // CheckUserRow gets the typed password and confirmation and sets passwordChanged. A nonzero
    // result is a code from UserDetailsMessages, and RaiseError refuses the store.
    if (const qint32 refusal = CheckUserRow(m_session.security(), userId(), m_newRow,
                                            m_source->fieldValue(u"User_name"_s).toString(),
                                            m_edPassword->text(), m_edConfirm->text(), &passwordChanged))
        RaiseError(m_fx->GetBiMsg(refusal));
    // An empty m_newPassword means the stored password stays as it is.
    m_newPassword = passwordChanged ? m_edPassword->text() : QString();
}

void TUserDetails::afterPost()
{
    // The password has no column in the rows the client reads; it travels with the row's change
    // and the server keeps only its hash.
    if (!m_newPassword.isEmpty())
        m_rows->setValue(m_source->recNo(), u"User_pass"_s, m_newPassword);
    // The password is cleared whether or not it was written, so a later store does not send it
    // again.
    m_newPassword.clear();
}

void TUserDetails::okClicked()
{
    // requireEditPerm runs first. Permissions are updated before the row is stored when the dialog
    // is bound to them.
    requireEditPerm();
    if (m_boundToPermissions)
        UpdateMasterDbPermissions();
    // A failed store keeps the dialog open with the typed passwords still in their boxes.
    if (!storeRow())
        return;
    m_edPassword->clear();
    m_edConfirm->clear();
    accept();
}

bool ShowUserDetails(ClientSession& session, qint32 User_id, qint32 Parent_id, qint32 Features,
                     qint32 Doc_perm, qint32 Folder_perm, QWidget* parent)
{
    TUserDetails dialog(session, User_id, Parent_id, Features, Doc_perm, Folder_perm, parent);
    // The dialog lives on the stack and runs modally; only OK's accept gives true.
    return dialog.exec() == QDialog::Accepted;
}
