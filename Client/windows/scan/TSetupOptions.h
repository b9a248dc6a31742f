#pragma once

#include <QDialog>

class QComboBox;
class Tx11BitBtn;
class Tx11Form;

// "Setup options": the default printer and the scanner, chosen from the system's printers and the
// devices SANE reaches now. The scanner is kept by its SANE device name ("Scanner") with its place
// in the list ("ScannerIndex"), so it is found again when the list changes order.
class TSetupOptions final : public QDialog
{
    Q_OBJECT

public:
    explicit TSetupOptions(QWidget* parent = nullptr);

    Tx11Form* Fx() const { return m_fx; }
    QComboBox* cbPrinter() const { return m_cbPrinter; }
    QComboBox* cbScanner() const { return m_cbScanner; }
    Tx11BitBtn* btnOk() const { return m_btnOk; }

    // Saves the choices and closes.
    void btnOkClick();

private:
    Tx11Form* m_fx = nullptr;
    QComboBox* m_cbPrinter = nullptr;
    QComboBox* m_cbScanner = nullptr;
    Tx11BitBtn* m_btnOk = nullptr;
};
