#pragma once

#include <QWidget>

class ClientSession;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMdiArea;
class Tx11Edit;
class Tx11Form;

// "BarCode printer": a label for a paper document with a Code 39 barcode of the running serial
// (kept on the server so that numbering continues across workstations), the date, an attachments
// note, a title and the organisation's logo. Printed through "DocBarcodePrint.fr3".
class TDocBarcodePrint final : public QWidget
{
    Q_OBJECT

public:
    enum Message
    {
        MsgSerialBelowSaved = 1,
        MsgInvalidSerial = 2,
    };

    explicit TDocBarcodePrint(ClientSession& session, QWidget* parent = nullptr);

    Tx11Form* Fx() const { return m_fx; }
    QDateEdit* edDate() const { return m_date; }
    Tx11Edit* edSerial() const { return m_serial; }
    QLineEdit* edAttachments() const { return m_attachments; }
    QLineEdit* edTitle() const { return m_title; }
    QLabel* imgLogo() const { return m_logo; }
    QString logoPath() const { return m_logoPath; }

    // The window's commands.
    void Print();
    void ChangeLogo();

private:
    void loadLogo();

    ClientSession& m_session;
    Tx11Form* m_fx = nullptr;
    QDateEdit* m_date = nullptr;
    Tx11Edit* m_serial = nullptr;
    QLineEdit* m_attachments = nullptr;
    QLineEdit* m_title = nullptr;
    QLabel* m_logo = nullptr;
    QString m_logoPath;
};

// Creates the window inside the main window's area (or on its own without one) and shows it.
TDocBarcodePrint* ShowDocBarcode(ClientSession& session, QMdiArea* area);
