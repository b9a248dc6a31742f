/*
 * Builds the about dialog. A picture stands beside the program name, a bilingual line and a
 * two-row grid with the client and server versions, and a centred OK button sits below. Both
 * version texts are wrapped as directional isolates and held at the reading start, so they read
 * the same in either language. The server version label is kept in a member so it can be reached
 * through ServerVersion().
 */
#include "TAboutBox.h"

#include "BiLang.h"
#include "BidiText.h"
#include "Tx11BitBtn.h"
#include "Tx11Form.h"
#include "Tx11Label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TAboutBox::TAboutBox(const QString& serverVersion, QWidget* parent)
    : QDialog(parent), m_fx(new Tx11Form(this))
{
    setObjectName(u"AboutBox"_s);
    m_fx->setCaption_a(u"معلومات عن البرنامج"_s);
    m_fx->setCaption_e(u"About"_s);

    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    auto* name = new QLabel(u"Vellumex"_s, this);
    QFont big = name->font();
    // The name's font is 1.6 times the label's default size and bold; for example 9 pt becomes
    // 14.4 pt.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name->setFont(big);
    auto* what = new Tx11Label(u"أرشيف المستندات ثنائي اللغة"_s, u"Bilingual document archive"_s, this);

    // A label aligns by the direction of its own text; Latin text and numbers stand at the
    // reading start of an Arabic window only when told so.
    const Qt::Alignment start =
        IsRightToLeft() ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft | Qt::AlignAbsolute;
    name->setAlignment(start | Qt::AlignVCenter);
    m_serverVersion = new QLabel(Isolated(serverVersion), this);
    m_serverVersion->setObjectName(u"ServerVersion"_s);
    m_serverVersion->setAlignment(start | Qt::AlignVCenter);
    // The client version comes from a compile-time macro read as Latin-1, while the server version
    // is passed in by the caller.
    auto* clientVersion = new QLabel(Isolated(QString::fromLatin1(VELLUMEX_VERSION)), this);
    clientVersion->setAlignment(start | Qt::AlignVCenter);
    auto* versions = new QGridLayout;
    versions->addWidget(new Tx11Label(u"إصدار البرنامج:"_s, u"Program version:"_s, this), 0, 0);
    versions->addWidget(clientVersion, 0, 1);
    versions->addWidget(new Tx11Label(u"إصدار الخادم:"_s, u"Server version:"_s, this), 1, 0);
    versions->addWidget(m_serverVersion, 1, 1);
    // Column 1 takes all the spare width, so the captions keep their size and the version texts
    // get the rest.
    versions->setColumnStretch(1, 1);

    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(what);
    text->addSpacing(8);
    text->addLayout(versions);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(text, 1);

    auto* ok = new Tx11BitBtn(u"موافق"_s, u"Ok"_s, this);
    // OK is the dialog's only button; the caller in the main window ignores the result and only
    // waits for the box to close.
    ok->setModalResult(QDialog::Accepted);
    ok->setHotKey(QKeySequence(Qt::Key_Return));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(10);
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(320);
    m_fx->Loaded();
}
