/*
 * Builds the login dialog and checks each OK click against the session's login, allowing three
 * attempts. The password field masks with "#" through a proxy style that the field owns. The user
 * name starts from the saved setting, and focus goes to the password when a name is already filled
 * in. AppLogin runs the dialog modally and reports whether it was accepted.
 */
#include "TSecLogin.h"

#include "Abortable.h"
#include "Messages.h"
#include "Settings.h"
#include "TDM.h"
#include "Tx11BitBtn.h"
#include "Tx11Edit.h"
#include "Tx11Form.h"
#include "Tx11Label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QProxyStyle>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Masks a password with "#" in place of the style's own bullet.
class HashMaskStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // Only the password-character hint is changed; every other hint comes from the base style.
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'#';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

TSecLogin::TSecLogin(TDM& dm, QWidget* parent) : QDialog(parent), m_dm(dm), m_fx(new Tx11Form(this))
{
    setObjectName(u"SecLogin"_s);
    m_fx->setCaption_a(u"دخول المستخدم"_s);
    m_fx->setCaption_e(u"User login"_s);
    m_fx->BiStrings.Add(1, u"اسم المستخدم  أو كلمة المرور غير صحيحة."_s,
                        u"Incorrect user name or password."_s);

    m_edUserName = new Tx11Edit(this);
    m_edUserName->setObjectName(u"edUserName"_s);
    m_edPassword = new Tx11Edit(this);
    m_edPassword->setObjectName(u"edPassword"_s);
    m_edPassword->setEchoMode(QLineEdit::Password);
    // The field is made the style's parent so the style is deleted with it, because setStyle does
    // not take ownership.
    auto* mask = new HashMaskStyle;
    mask->setParent(m_edPassword);
    m_edPassword->setStyle(mask);
    m_edUserName->setMinimumWidth(200);

    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    auto* userLabel = new Tx11Label(u"اسم المستخدم"_s, u"User name"_s, this);
    userLabel->setBuddy(m_edUserName);
    auto* passwordLabel = new Tx11Label(u"كلمة المرور"_s, u"Password"_s, this);
    passwordLabel->setBuddy(m_edPassword);
    grid->addWidget(userLabel, 0, 0);
    grid->addWidget(m_edUserName, 0, 1);
    grid->addWidget(passwordLabel, 1, 0);
    grid->addWidget(m_edPassword, 1, 1);

    const TxOkCancel okCancel = MakeOkCancel(this);
    m_btnOk = okCancel.ok;
    m_btnOk->setHotKey(QKeySequence(Qt::Key_Return));
    m_btnCancel = okCancel.cancel;
    m_btnCancel->setHotKey(QKeySequence(Qt::Key_Escape));
    QHBoxLayout* buttons = okCancel.row;

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(10);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_btnOk, &QPushButton::clicked, this, AbortableSlot([this] { btnOkClick(); }));

    // A missing setting gives an empty name, and then the user name field gets the focus.
    m_edUserName->setText(ReadSetting(u"Login"_s, u"User name"_s, QString()));
    m_edPassword->clear();
    (m_edUserName->text().isEmpty() ? m_edUserName : m_edPassword)->setFocus();
    m_fx->Loaded();
}

void TSecLogin::btnOkClick()
{
    // Once the count reaches zero the dialog has already been rejected, and a further click does
    // nothing.
    if (m_remaining <= 0)
        return;
    if (m_dm.session().login(m_edUserName->text(), m_edPassword->text())) {
        accept();
        return;
    }
    // After a wrong attempt the name stays and the password is selected for retyping. The count
    // goes 3, 2, 1, 0, and the third failure rejects the dialog.
    ShowError(m_fx->GetBiMsg(1));
    m_edPassword->setFocus();
    m_edPassword->selectAll();
    if (--m_remaining == 0)
        reject();
}

bool AppLogin(TDM& dm, QWidget* parent)
{
    TSecLogin dialog(dm, parent);
    // Cancel, or the third wrong attempt, gives false.
    return dialog.exec() == QDialog::Accepted;
}
