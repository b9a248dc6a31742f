#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

class QProgressBar;

// Runs one transfer off the interface thread so that the window keeps answering. The job adds the
// bytes the server reports with addProgress (from its own thread); a timer on the interface thread
// moves the bound progress bar from that count. cancel() raises the flag the transfer watches
// (DocumentTransfer::setCancelFlag). finished() comes on the interface thread once the job is over.
class TransferTask final : public QObject
{
    Q_OBJECT

public:
    using Job = std::function<void()>;

    explicit TransferTask(QObject* parent = nullptr);
    ~TransferTask() override; // waits for a running job: it may use what its owner holds
    TransferTask(const TransferTask&) = delete;
    TransferTask& operator=(const TransferTask&) = delete;

    void start(Job job);
    // Runs the job and waits for its end in a local event loop: the windows keep painting.
    void run(Job job);
    bool running() const { return m_running; }
    // The text of an exception that ended the last job (a broken connection), empty otherwise.
    const QString& failure() const { return m_failure; }

    void cancel() { m_cancel = true; }
    bool cancelled() const { return m_cancel; }
    const std::atomic_bool* cancelFlag() const { return &m_cancel; }

    // From the job's thread: the bytes of the piece under way, and how many it will have (a new
    // total starts the count again).
    void addProgress(qint64 bytes) { m_progress += bytes; }
    void setTotal(qint64 total)
    {
        m_progress = 0;
        m_total = total;
    }
    // Shows progress / total on bar (in thousandths) every 50 ms while a job runs.
    void bindBar(QProgressBar* bar);

Q_SIGNALS:
    void finished();

private:
    void tick();

    std::thread m_thread;
    std::atomic_bool m_cancel{false};
    std::atomic<qint64> m_progress{0};
    std::atomic<qint64> m_total{0};
    bool m_running = false;
    QString m_failure;
    QTimer m_timer;
    QPointer<QProgressBar> m_bar;
};
