/*
 * Builds the about box: the application icon at 48 by 48 pixels beside the program title, bold and
 * 1.4 times the usual size, with the archive version under it and an Ok button at the right.
 */
#include "TAboutBox.h"

#include "DesktopText.h"
#include "Tx11BitBtn.h"
#include "Tx11Form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TAboutBox::TAboutBox(const QString& archiveVersion, QWidget* parent) : QDialog(parent)
{
    setObjectName(u"TAboutBox"_s);
    m_form = new Tx11Form(this);
    m_form->setCaption_a(u"معلومات ..."_s);
    m_form->setCaption_e(u"About ..."_s);
    m_form->setOptions(Tx11Form::FoAutoCenter);

    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    auto* title = new QLabel(DesktopText::appTitle(), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);
    m_version = new QLabel(DesktopText::isolated(archiveVersion), this);
    m_version->setObjectName(u"lblVersion"_s);
    // Selectable so that the version can be copied out of the box.
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* ok = new Tx11BitBtn(u"موافق"_s, u"Ok"_s, this);
    ok->setObjectName(u"btnOk"_s);
    // Ok closes the box with Accepted, and as the default button it also answers Enter.
    ok->setModalResult(QDialog::Accepted);
    ok->setDefault(true);

    auto* texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addWidget(m_version);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    setMinimumWidth(300);
    // Called last, once every widget and layout exists, as the other dialogs here do.
    m_form->Loaded();
}
