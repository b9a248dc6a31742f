/*
 * Fills the two lists, selects the stored choice in each, and saves both choices when OK is
 * clicked. The constructor builds the form and the OK/Cancel row, then adds the system's printer
 * names and the scanners ListScanners finds. It selects the printer by its stored name, or by its
 * stored index when no name was stored, and lets FindScanner pick the scanner. btnOkClick writes
 * the printer's name and position and passes the scanner's device name and position to
 * ScannerSettings::choose, so the next opening finds them again.
 */
#include "TSetupOptions.h"

#include "Abortable.h"
#include "SaneLibrary.h"
#include "ScannerSettings.h"
#include "Settings.h"
#include "Tx11BitBtn.h"
#include "Tx11Form.h"
#include "Tx11Label.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPrinterInfo>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TSetupOptions::TSetupOptions(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"SetupOptions"_s);
    m_fx = new Tx11Form(this);
    m_fx->setCaption_a(u"اعدادت عامة"_s);
    m_fx->setCaption_e(u"Setup options"_s);

    m_cbPrinter = new QComboBox(this);
    m_cbPrinter->setObjectName(u"cbPrinter"_s);
    m_cbScanner = new QComboBox(this);
    m_cbScanner->setObjectName(u"cbScanner"_s);
    for (QComboBox* box : {m_cbPrinter, m_cbScanner})
        box->setMinimumWidth(320);

    auto* form = new QFormLayout;
    auto* printerLabel = new Tx11Label(u"الطابعة الافتراضية :"_s, u"Default Printer :"_s, this);
    auto* scannerLabel = new Tx11Label(u"الماسح الضوئى :"_s, u"Scanner :"_s, this);
    printerLabel->setBuddy(m_cbPrinter);
    scannerLabel->setBuddy(m_cbScanner);
    form->addRow(printerLabel, m_cbPrinter);
    form->addRow(scannerLabel, m_cbScanner);

    const TxOkCancel okCancel = MakeOkCancel(this);
    m_btnOk = okCancel.ok;
    m_btnOk->setDefault(true);
    okCancel.cancel->setHotKey(QKeySequence(Qt::Key_Escape));
    // AbortableSlot wraps the click, so a failure raised while saving ends only that click.
    connect(m_btnOk, &QPushButton::clicked, this, AbortableSlot([this] { btnOkClick(); }));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(10);
    layout->addLayout(okCancel.row);
    // The fixed size constraint keeps the dialog at the size of its contents.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The system's printers and the scanners there are now, each with the stored one selected.
    m_cbPrinter->addItems(QPrinterInfo::availablePrinterNames());
    const QString printer = ReadSetting(u"GenSetting"_s, u"DPrinter"_s, QString());
    int printerAt = int(m_cbPrinter->findText(printer));
    // The stored index is used only when no name was stored. A stored name that is no longer
    // listed leaves nothing selected rather than falling back to a position.
    if (printerAt < 0 && printer.isEmpty())
        printerAt = int(ReadIntSetting(u"GenSetting"_s, u"DPrinterIndex"_s, -1));
    // An index at or beyond the list's end clears the selection. For example, a stored index of 2
    // selects the third printer when three are listed, and selects none when only two are.
    m_cbPrinter->setCurrentIndex(printerAt < m_cbPrinter->count() ? printerAt : -1);

    const QList<ScannerInfo> scanners = ListScanners();
    // Left-to-right marks keep the device name's closing parenthesis in place in Arabic.
    for (const ScannerInfo& scanner : scanners)
        m_cbScanner->addItem(QChar(0x200E) + scanner.label() + QChar(0x200E), scanner.name);
    const ScannerSettings::Choice choice = ScannerSettings::chosen();
    m_cbScanner->setCurrentIndex(FindScanner(scanners, choice.name, choice.index));

    m_fx->Loaded();
}

void TSetupOptions::btnOkClick()
{
    SaveSetting(u"GenSetting"_s, u"DPrinter"_s, m_cbPrinter->currentText().trimmed());
    // With nothing selected this saves an empty name and index -1, so the next opening also
    // selects nothing.
    SaveSetting(u"GenSetting"_s, u"DPrinterIndex"_s, qint64(m_cbPrinter->currentIndex()));
    ScannerSettings::choose(m_cbScanner->currentData().toString(), m_cbScanner->currentIndex());
    accept();
}
