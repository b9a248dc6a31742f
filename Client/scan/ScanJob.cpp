/*
 * Runs one scan batch on a std::thread. run opens the device, applies the settings and calls
 * ScanDevice::scan, turning each page callback into a pageScanned signal and the result into one
 * finished signal. m_cancel is shared with the scan loop, which polls it; stop sets it and then
 * joins the thread.
 */
#include "ScanJob.h"

#include "LabelReader.h"

using namespace Qt::Literals::StringLiterals;

ScanJob::ScanJob(const QString& device, const ScanSettings& settings, const QString& folder, int firstNumber,
                 int maxPages, QObject* parent, const QString& prefix)
    : QObject(parent), m_device(device), m_settings(settings), m_folder(folder), m_prefix(prefix),
      m_firstNumber(firstNumber), m_maxPages(maxPages)
{
    // ScanOutcome travels in a signal emitted on the worker thread, so it must be registered for
    // queued delivery.
    qRegisterMetaType<ScanOutcome>();
}

ScanJob::~ScanJob()
{
    stop();
}

void ScanJob::start()
{
    // Returns at once while a thread from an earlier start is still joinable, so a job never runs
    // two threads.
    if (m_thread.joinable())
        return;
    m_cancel = false;
    m_running = true;
    m_thread = std::thread([this] { run(); });
}

void ScanJob::stop()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

void ScanJob::run()
{
    ScanOutcome outcome;
    QString error;
    if (std::unique_ptr<ScanDevice> device = ScanDevice::open(m_device, &error)) {
        if (device->apply(m_settings, &error)) {
            // Page n is named prefix, then firstNumber + n, then .bmp: prefix picture, firstNumber
            // 5 and n 2 give picture7.bmp.
            outcome = device->scan(
                m_folder, [this](int n) { return m_prefix + QString::number(m_firstNumber + n) + u".bmp"_s; },
                [this](const QString& path) {
                    // Only the first page is examined, because the flag is cleared before reading;
                    // labelFound is emitted before that page's pageScanned.
                    if (m_readLabel) {
                        m_readLabel = false;
                        const QString label = ReadLabel(path);
                        if (!label.isEmpty())
                            Q_EMIT labelFound(label);
                    }
                    Q_EMIT pageScanned(path);
                },
                m_cancel, m_maxPages);
        } else {
            outcome.status = ScanOutcome::Failed;
            outcome.message = error;
        }
    } else {
        outcome.status = ScanOutcome::Failed;
        outcome.message = error;
    }
    // The device is closed here, before the end is told.
    m_running = false;
    Q_EMIT finished(outcome);
}
