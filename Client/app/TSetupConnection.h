#pragma once

#include "ClientSession.h"

#include <QDialog>

class TDM;
class Tx11BitBtn;
class Tx11Edit;
class Tx11Form;
class Tx11RadioButton;

// The connection set-up dialog: where the server is (this machine, the local network or the
// internet) with its ports, host and path. "Ok" tries a connection with the entered values and
// saves them only when it works; the dialog then ends accepted.
class TSetupConnection final : public QDialog
{
    Q_OBJECT

public:
    explicit TSetupConnection(TDM& dm, QWidget* parent = nullptr);

    Tx11Form* Fx() const { return m_fx; }
    Tx11RadioButton* rbLocal() const { return m_rbLocal; }
    Tx11RadioButton* rbNetwork() const { return m_rbNetwork; }
    Tx11RadioButton* rbWeb() const { return m_rbWeb; }
    Tx11Edit* edLocalTCP() const { return m_edLocalTCP; }
    Tx11Edit* edNetworkTCP() const { return m_edNetworkTCP; }
    Tx11Edit* edNetworkHost() const { return m_edNetworkHost; }
    Tx11Edit* edHTTP() const { return m_edHTTP; }
    Tx11Edit* edWebHost() const { return m_edWebHost; }
    Tx11Edit* edPath() const { return m_edPath; }
    Tx11BitBtn* btnOk() const { return m_btnOk; }
    Tx11BitBtn* btnCancel() const { return m_btnCancel; }

private:
    void showSettings();
    void enableChoices();
    void btnOkClick();

    TDM& m_dm;
    ClientConnectionSettings m_settings; // the values held in memory while the dialog is open
    Tx11Form* m_fx;
    Tx11RadioButton* m_rbLocal;
    Tx11RadioButton* m_rbNetwork;
    Tx11RadioButton* m_rbWeb;
    Tx11Edit* m_edLocalTCP;
    Tx11Edit* m_edNetworkTCP;
    Tx11Edit* m_edNetworkHost;
    Tx11Edit* m_edHTTP;
    Tx11Edit* m_edWebHost;
    Tx11Edit* m_edPath;
    Tx11BitBtn* m_btnOk;
    Tx11BitBtn* m_btnCancel;
};
