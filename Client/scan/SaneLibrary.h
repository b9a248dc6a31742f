#pragma once

#include <QList>
#include <QString>

// Holds the SANE library set up: the first holder sets it up, the last one shuts it down. Device
// handles must not outlive their holder. Safe to create on any thread.
class SaneLibrary final
{
public:
    SaneLibrary();
    ~SaneLibrary();
    SaneLibrary(const SaneLibrary&) = delete;
    SaneLibrary& operator=(const SaneLibrary&) = delete;

    // False when SANE could not be set up; error() then says why.
    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }

private:
    bool m_open = false;
    QString m_error;
};

// One scanner as SANE lists it. name is the device name by which it is opened and remembered
// ("test:0", "genesys:libusb:001:004"); the rest is for people.
struct ScannerInfo
{
    QString name;
    QString vendor;
    QString model;
    QString type;

    // "vendor model (name)", as the choosers show it.
    QString label() const;
};

// The scanners SANE can reach now, in SANE's order. Empty with the reason in error when SANE
// could not be asked.
QList<ScannerInfo> ListScanners(QString* error = nullptr);

// Where a remembered scanner stands in the current list: the device named name (by its device name,
// or by its label for settings that kept the product text), wherever it now stands; only when no
// name was kept, the device at index. -1 when it is not there: a named device that is gone is never
// replaced by whatever now sits at its old position.
int FindScanner(const QList<ScannerInfo>& scanners, const QString& name, int index);
