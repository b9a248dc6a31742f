/*
 * start runs the job on a std::thread while a 50 ms timer on this object's thread copies the
 * atomic byte counts to the bar. When the job returns, a queued call back on this object's thread
 * joins the thread, stops the timer, takes a last reading and emits finished. run wraps start in a
 * local event loop that quits on finished.
 */
#include "TransferTask.h"

#include <QEventLoop>
#include <QProgressBar>

#include <algorithm>

namespace {
constexpr int kTickMs = 50;
constexpr int kSteps = 1000;
} // namespace

TransferTask::TransferTask(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &TransferTask::tick);
}

TransferTask::~TransferTask()
{
    // The flag is raised before the join, so a job that watches it can end early instead of
    // running to completion.
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

void TransferTask::start(Job job)
{
    Q_ASSERT(!m_running);
    m_running = true;
    m_cancel = false;
    m_progress = 0;
    m_total = 0;
    if (m_bar) {
        m_bar->setRange(0, kSteps);
        m_bar->setValue(0);
    }
    m_timer.start();
    m_failure.clear();
    // m_failure is cleared before the thread exists because from here on only the thread writes
    // it.
    m_thread = std::thread([this, job = std::move(job)] {
        try {
            job();
        } catch (const std::exception& e) {
            m_failure = QString::fromUtf8(e.what()); // read only after the join
        }
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The worker is at most leaving its lambda here, so the join is short; it also
                // leaves m_thread free for the next start.
                if (m_thread.joinable())
                    m_thread.join();
                m_timer.stop();
                // One last reading, so the bar shows the final count before finished is emitted.
                tick();
                m_running = false;
                Q_EMIT finished();
            },
            Qt::QueuedConnection);
    });
}

void TransferTask::run(Job job)
{
    QEventLoop loop;
    // The connection is removed afterwards, so a later finished cannot reach the destroyed loop.
    const auto connection = connect(this, &TransferTask::finished, &loop, &QEventLoop::quit);
    start(std::move(job));
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    disconnect(connection);
}

void TransferTask::bindBar(QProgressBar* bar)
{
    m_bar = bar;
}

void TransferTask::tick()
{
    const qint64 total = m_total;
    // A total that is not yet set (0) leaves the bar alone and avoids a division by zero.
    if (!m_bar || total <= 0)
        return;
    // With progress 512 of a total of 2048, the bar shows 512 * 1000 / 2048 = 250; progress beyond
    // the total is held at 1000.
    m_bar->setValue(int(std::min<qint64>(kSteps, m_progress * kSteps / total)));
}
