#pragma once

#include <QDialog>

class Tx11BitBtn;
class Tx11Edit;
class Tx11Form;

// The port dialog shown at start while the settings file names no TCP port: the TCP and HTTP
// ports, written to the settings file's "Port" section on Ok.
class TSettingPort final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSettingPort)

public:
    explicit TSettingPort(QWidget* parent = nullptr);

    int tcpPort() const { return m_tcpPort; }
    int httpPort() const { return m_httpPort; }

    Tx11Edit* edtTCP() const { return m_edtTCP; }
    Tx11Edit* edtHTTP() const { return m_edtHTTP; }
    Tx11BitBtn* btnOk() const { return m_btnOk; }
    Tx11BitBtn* btnCancel() const { return m_btnCancel; }
    Tx11Form* form() const { return m_form; }

private:
    void okClicked();

    Tx11Form* m_form;
    Tx11Edit* m_edtTCP;
    Tx11Edit* m_edtHTTP;
    Tx11BitBtn* m_btnOk;
    Tx11BitBtn* m_btnCancel;
    int m_tcpPort = 0;
    int m_httpPort = 0;
};
