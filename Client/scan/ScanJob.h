#pragma once

#include "ScanDevice.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

// One press of Scan: opens the device by its name on a thread of its own, sets it up, scans a
// page or a feeder batch into the work folder and releases the device again. Pages are reported
// one by one as they are written (pageScanned), the end once (finished); both arrive on the thread
// the job belongs to, so a window stays responsive throughout.
class ScanJob final : public QObject
{
    Q_OBJECT

public:
    // Pages are written to folder as "<prefix><n>.bmp", n counting on from firstNumber.
    ScanJob(const QString& device, const ScanSettings& settings, const QString& folder, int firstNumber,
            int maxPages = 0, QObject* parent = nullptr, const QString& prefix = QStringLiteral("picture"));
    // Stops the device and waits for it to be released.
    ~ScanJob() override;
    Q_DISABLE_COPY_MOVE(ScanJob)

    // Also look for a label on the batch's first page (labelFound when one is there).
    void setReadLabel(bool read) { m_readLabel = read; }

    void start();
    // Asks the device to stop; the batch ends with the pages written so far.
    void cancel() { m_cancel = true; }
    // Cancels and waits until the device is released (finished is still delivered to the event loop).
    void stop();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void pageScanned(const QString& path);
    // The text of the Code 39 label found on the batch's first page; before that page's pageScanned.
    void labelFound(const QString& text);
    void finished(const ScanOutcome& outcome);

private:
    void run();

    QString m_device;
    ScanSettings m_settings;
    QString m_folder;
    QString m_prefix;
    int m_firstNumber;
    int m_maxPages;
    bool m_readLabel = false;
    std::atomic_bool m_cancel = false;
    std::atomic_bool m_running = false;
    std::thread m_thread;
};
