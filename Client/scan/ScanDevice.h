#pragma once

#include "SaneLibrary.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

// The kinds of scan a user chooses between; each device names them in its own words.
enum class ScanColour
{
    Default, // whatever the device is set to
    Color,
    Gray,
    Lineart,
};

// What a user may set on a device, read from the device itself. Lists are empty when the device
// does not offer the option.
struct DeviceOptions
{
    QStringList sources;    // "Flatbed", "Automatic Document Feeder", "ADF Duplex" ...
    QStringList modes;      // "Color", "Gray", "Lineart" ...
    QList<int> resolutions; // the dpi values offered (a range is given as a few typical steps)
    int minResolution = 0;
    int maxResolution = 0;
    QStringList pageSizes; // the page sizes that fit the scan area, "Maximum" last
    QString source;        // the values in force
    QString mode;
    int resolution = 0;
    bool lineartByDepth = false; // lineart is a 1-bit grey scan on this device
};

// The settings of one scan. Empty texts and zeros leave the device's own value.
struct ScanSettings
{
    QString source;
    ScanColour colour = ScanColour::Default;
    int resolution = 0;
    QString pageSize; // one of DeviceOptions::pageSizes
    // Further device options by name, as text ("yes", "12", "Color pattern").
    QList<QPair<QString, QString>> extra;
};

// How a batch ended.
struct ScanOutcome
{
    enum Status
    {
        Done,        // the flatbed page, or the pages asked for, were scanned
        FeederEmpty, // the feeder ran out after at least one page
        NoDocuments, // the feeder was empty from the start
        Cancelled,
        Failed,
    };
    Status status = Done;
    int pages = 0;
    QString message; // why it failed, in the device's words
    bool ok() const { return status == Done || status == FeederEmpty; }
};

// One open scanner. Everything happens on the thread that uses the object; scanning blocks, so the
// windows run it on a worker thread (ScanJob) and stop it through the cancel flag.
class ScanDevice final
{
public:
    ~ScanDevice();
    ScanDevice(const ScanDevice&) = delete;
    ScanDevice& operator=(const ScanDevice&) = delete;

    // Opens the device by its SANE name; null with the reason when it cannot be opened (gone, busy,
    // no permission).
    static std::unique_ptr<ScanDevice> open(const QString& name, QString* error);

    QString name() const { return m_name; }
    DeviceOptions options() const;
    // The device's name for a source of the given kind ("flatbed" or "feeder"), matched loosely;
    // empty when it has none.
    static QString matchSource(const QStringList& sources, const QString& kind);
    static bool isFeeder(const QString& source);

    // Sets the options; false with the reason when the device refuses one.
    bool apply(const ScanSettings& settings, QString* error);

    // Scans into folder: one page from a flatbed, or pages from a feeder until it is empty or
    // maxPages (0: no limit) have come. Each page is written as a BMP file named by fileName(n),
    // n counting from 0 within this batch, and handed to pageDone once complete. A set cancel flag
    // stops the device within one read; a page cut short is removed.
    using FileName = std::function<QString(int n)>;
    using PageDone = std::function<void(const QString& path)>;
    ScanOutcome scan(const QString& folder, const FileName& fileName, const PageDone& pageDone,
                     const std::atomic_bool& cancel, int maxPages = 0);

private:
    ScanDevice() = default;
    struct Option;
    int optionIndex(const QString& name) const;
    bool setOption(const QString& name, const QString& value, QString* error);
    QString stringValue(int index) const;
    double numberValue(int index) const;

    SaneLibrary m_sane;
    void* m_handle = nullptr;
    QString m_name;
    int m_resolution = 0;
};
