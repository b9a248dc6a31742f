/*
 * Builds the connection set-up dialog with three choices (local machine, network and internet),
 * each followed by its own fields, and enables only the fields of the checked choice. The fields
 * start from the saved connection settings. OK copies the checked choice's fields into those
 * settings, opens a trial connection with them and saves them only if it succeeds, then accepts.
 * The program's own connection is untouched; the main window connects again from the saved
 * settings.
 */
#include "TSetupConnection.h"

#include "Abortable.h"
#include "BidiText.h"
#include "Messages.h"
#include "TDM.h"
#include "Tx11BitBtn.h"
#include "Tx11Edit.h"
#include "Tx11Form.h"
#include "Tx11Label.h"
#include "Tx11RadioButton.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Port fields take integer entry of at most five characters.
Tx11Edit* portEdit(QWidget* parent)
{
    auto* edit = new Tx11Edit(parent);
    edit->setDataEntry(TxDataEntry::DeInteger);
    edit->setMaxLength(5);
    return edit;
}

} // namespace

TSetupConnection::TSetupConnection(TDM& dm, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_fx(new Tx11Form(this))
{
    setObjectName(u"SetupConnection"_s);
    m_fx->setCaption_a(u"إعداد الإتصالات"_s);
    m_fx->setCaption_e(u"Setup connection"_s);

    m_rbLocal = new Tx11RadioButton(u"الجهاز المحلي"_s, u"Local machine"_s, this);
    m_rbNetwork = new Tx11RadioButton(u"شبكة محلية"_s, u"Network"_s, this);
    m_rbWeb = new Tx11RadioButton(u"إنترنت"_s, u"Internet"_s, this);
    auto* choices = new QButtonGroup(this);
    // The group makes the three choices exclusive, so checking one unchecks the others.
    for (auto* rb : {m_rbLocal, m_rbNetwork, m_rbWeb})
        choices->addButton(rb);

    m_edLocalTCP = portEdit(this);
    m_edNetworkTCP = portEdit(this);
    m_edNetworkHost = new Tx11Edit(this);
    m_edHTTP = portEdit(this);
    m_edWebHost = new Tx11Edit(this);
    m_edPath = new Tx11Edit(this);

    auto* grid = new QGridLayout;
    // Column 0 is a 20-pixel indent under each choice; labels go in column 1, and fields go in
    // column 2, which takes the spare width.
    grid->setColumnMinimumWidth(0, 20);
    grid->setColumnStretch(2, 1);
    int row = 0;
    auto addChoice = [&](Tx11RadioButton* rb) {
        // A 6-pixel spacer row comes before every choice but the first: Local takes row 0, its
        // port row 1, the spacer row 2 and Network row 3.
        if (row > 0)
            grid->setRowMinimumHeight(row++, 6);
        grid->addWidget(rb, row++, 0, 1, 3);
    };
    auto addField = [&](const QString& captionA, const QString& captionE, Tx11Edit* edit) {
        auto* label = new Tx11Label(captionA, captionE, this);
        label->setBuddy(edit);
        grid->addWidget(label, row, 1);
        grid->addWidget(edit, row++, 2);
    };
    const QString tcpA = u"منفذ TCP"_s, tcpE = u"TCP port"_s;
    const QString hostA = u"الجهاز المضيف"_s, hostE = u"Host name"_s;
    addChoice(m_rbLocal);
    addField(tcpA, tcpE, m_edLocalTCP);
    addChoice(m_rbNetwork);
    addField(tcpA, tcpE, m_edNetworkTCP);
    addField(hostA, hostE, m_edNetworkHost);
    addChoice(m_rbWeb);
    addField(u"منفذ HTTP"_s, u"HTTP port"_s, m_edHTTP);
    addField(hostA, hostE, m_edWebHost);
    addField(u"المسار"_s, u"Path"_s, m_edPath);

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
    m_edNetworkHost->setMinimumWidth(220);

    for (auto* rb : {m_rbLocal, m_rbNetwork, m_rbWeb})
        connect(rb, &QRadioButton::toggled, this, [this] { enableChoices(); });
    connect(m_btnOk, &QPushButton::clicked, this, AbortableSlot([this] { btnOkClick(); }));

    showSettings();
    m_fx->Loaded();
}

void TSetupConnection::showSettings()
{
    m_settings = ClientConnectionSettings::read();
    // One TCP port setting fills both TCP fields and one host fills both host fields, so switching
    // choices starts from the same values.
    const QString tcp = QString::number(m_settings.tcpPort);
    m_edLocalTCP->setText(tcp);
    m_edNetworkTCP->setText(tcp);
    m_edNetworkHost->setText(m_settings.host);
    m_edWebHost->setText(m_settings.host);
    m_edHTTP->setText(QString::number(m_settings.httpPort));
    m_edPath->setText(m_settings.path);
    // The switch has no default, so a type other than these three leaves no choice checked and
    // every field disabled.
    switch (m_settings.type) {
    case TConnectionType::coLocal:
        m_rbLocal->setChecked(true);
        break;
    case TConnectionType::coNetwork:
        m_rbNetwork->setChecked(true);
        break;
    case TConnectionType::coWeb:
        m_rbWeb->setChecked(true);
        break;
    }
    enableChoices();
}

// Each choice's fields can be edited only while it is the checked one.
void TSetupConnection::enableChoices()
{
    m_edLocalTCP->setEnabled(m_rbLocal->isChecked());
    m_edNetworkTCP->setEnabled(m_rbNetwork->isChecked());
    m_edNetworkHost->setEnabled(m_rbNetwork->isChecked());
    for (auto* edit : {m_edHTTP, m_edWebHost, m_edPath})
        edit->setEnabled(m_rbWeb->isChecked());
}

void TSetupConnection::btnOkClick()
{
    // Only the checked choice's fields are copied, and other values keep what was read; for
    // example, the HTTP port stays when Network is chosen.
    ClientConnectionSettings& s = m_settings;
    if (m_rbWeb->isChecked()) {
        s.type = TConnectionType::coWeb;
        s.httpPort = int(m_edHTTP->AsInteger());
        s.host = m_edWebHost->text().trimmed();
        s.path = m_edPath->text().trimmed();
    } else if (m_rbNetwork->isChecked()) {
        s.type = TConnectionType::coNetwork;
        s.tcpPort = int(m_edNetworkTCP->AsInteger());
        s.host = m_edNetworkHost->text().trimmed();
        // Host and path are cleared for choices that do not use them, so nothing left over from
        // another choice is saved.
        s.path.clear();
    } else {
        s.type = TConnectionType::coLocal;
        s.tcpPort = int(m_edLocalTCP->AsInteger());
        s.host.clear();
        s.path.clear();
    }
    // A connection of the dialog's own, so that the program's connection stays as it is until
    // the values are known to work.
    ClientConnection test;
    try {
        // The trial uses the session's connect timeout and the caFile read from the settings,
        // which the dialog never edits.
        test.open(
            AddressFromParams(BuildConnectionParams(s.type, s.path, s.host, s.tcpPort, s.httpPort), s.caFile),
            m_dm.session().connectTimeout());
    } catch (const RemoteError& e) {
        // When the trial fails, the dialog stays open with the fields as typed, and nothing is
        // saved.
        ShowError(Isolated(e.message()));
        return;
    }
    test.close();
    // A failed save keeps the dialog open even though the trial worked, so the caller never
    // connects again with values that were not written.
    if (!s.save()) {
        ShowError(BiStr(u"تعذر حفظ ملف الإعدادات."_s, u"Cannot write the settings file."_s));
        return;
    }
    accept();
}
