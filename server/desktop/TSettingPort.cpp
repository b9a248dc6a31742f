/*
 * Asks for the TCP and HTTP ports in a bilingual dialog, filled in with 2010 and 8080 to start. Ok
 * runs okClicked, which checks both fields, writes them through ServerConfig::writePorts and only
 * then accepts; tcpPort() and httpPort() give the saved values afterwards.
 */
#include "TSettingPort.h"

#include "Abortable.h"
#include "BiLang.h"
#include "Messages.h"
#include "ServerConfig.h"
#include "Tx11BitBtn.h"
#include "Tx11Edit.h"
#include "Tx11Form.h"
#include "Tx11Label.h"
#include "Tx11Panel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TSettingPort::TSettingPort(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"TSettingPort"_s);
    m_form = new Tx11Form(this);
    m_form->setCaption_a(u"ضبط مخرج TCP"_s);
    m_form->setCaption_e(u"Setting TCP Port"_s);
    m_form->setOptions(Tx11Form::FoAutoCenter);
    // Key 1 is the message okClicked shows both for an empty field and for a number outside 1 to
    // 65535.
    m_form->BiStrings.Add(1, u"من فضلك أدخل أرقام المخارج."_s, u"Please enter port numbers."_s);

    auto* heading = new Tx11Panel(u"إعداد الإتصالات"_s, u"Port settings"_s, this);
    heading->setFrameShape(QFrame::StyledPanel);
    heading->setMinimumHeight(36);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);

    m_edtTCP = new Tx11Edit(this);
    m_edtTCP->setObjectName(u"edtTCP"_s);
    m_edtTCP->setDataEntry(TxDataEntry::DeInteger);
    // Five digits reach 65535 but also allow up to 99999; okClicked's range check turns those
    // away.
    m_edtTCP->setMaxLength(5);
    m_edtTCP->setText(u"2010"_s);
    m_edtHTTP = new Tx11Edit(this);
    m_edtHTTP->setObjectName(u"edtHTTP"_s);
    m_edtHTTP->setDataEntry(TxDataEntry::DeInteger);
    m_edtHTTP->setMaxLength(5);
    m_edtHTTP->setText(u"8080"_s);

    auto* fields = new QFormLayout;
    fields->addRow(new Tx11Label(u"مخرج TCP"_s, u"TCP port"_s, this), m_edtTCP);
    fields->addRow(new Tx11Label(u"مخرج HTTP"_s, u"HTTP port"_s, this), m_edtHTTP);

    const TxOkCancel okCancel = MakeOkCancel(this);
    m_btnOk = okCancel.ok;
    m_btnOk->setDefault(true);
    m_btnCancel = okCancel.cancel;
    // Ok is tied to okClicked instead of accept, so the dialog closes through Ok only once the
    // ports are valid and written.
    connect(m_btnOk, &QPushButton::clicked, this, AbortableSlot([this] { okClicked(); }));
    QHBoxLayout* buttons = okCancel.row;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setMinimumWidth(320);
    m_form->Loaded();
}

void TSettingPort::okClicked()
{
    // An empty field takes focus, and the TCP field is chosen first when both are empty.
    if (m_edtTCP->text().trimmed().isEmpty() || m_edtHTTP->text().trimmed().isEmpty()) {
        ShowMsg(m_form->GetBiMsg(1));
        (m_edtTCP->text().trimmed().isEmpty() ? m_edtTCP : m_edtHTTP)->setFocus();
        return;
    }
    const int tcp = int(m_edtTCP->AsInteger());
    const int http = int(m_edtHTTP->AsInteger());
    // A number that is no port could never be listened on; it counts as not entered.
    for (auto [edit, port] : {std::pair{m_edtTCP, tcp}, std::pair{m_edtHTTP, http}}) {
        // For example 0 or 70000 fails here; the field is focused and selected so the number can
        // be typed over.
        if (port < 1 || port > 65535) {
            ShowMsg(m_form->GetBiMsg(1));
            edit->setFocus();
            edit->selectAll();
            return;
        }
    }
    // When the write fails the dialog stays open and the stored ports keep their earlier values.
    if (!ServerConfig::writePorts(tcp, http)) {
        ShowError(BiStr(u"تعذر حفظ ملف الإعدادات."_s, u"The settings file could not be written."_s));
        return;
    }
    // These are set only after a successful write, so the accessors read 0 until the dialog has
    // been accepted.
    m_tcpPort = tcp;
    m_httpPort = http;
    accept();
}
