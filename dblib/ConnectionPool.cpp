/*
 * Runs a bounded, first-come-first-served pool in which idle connections, the queue of waiters and
 * the count of open or reserved connections share one mutex, while opening and closing a
 * connection happen outside it. A caller takes an idle connection, reserves a place and opens a
 * new one itself, or queues. giveBack hands a reusable connection straight to the first waiter,
 * and a connection that cannot be reused or fails to open frees its place for the first waiter to
 * open one.
 */
#include "ConnectionPool.h"

#include "DbBackend.h"

#include <algorithm>
#include <thread>

using namespace Qt::Literals::StringLiterals;

// A size of 0 or less falls back to defaultSize(), and a negative wait becomes 0, so a waiter that
// finds nothing free gives up at once.
ConnectionPool::ConnectionPool(ConnectionParams params, ConnectionPoolLimits limits)
    : m_params(std::move(params)), m_size(limits.size > 0 ? limits.size : defaultSize()),
      m_wait(std::max(limits.wait, std::chrono::milliseconds(0)))
{}

ConnectionPool::~ConnectionPool() = default;

int ConnectionPool::defaultSize()
{
    // For example, 8 hardware threads give 2*8+4 = 20; when hardware_concurrency reports 0
    // (unknown), it counts as 1, giving 6.
    return 2 * int(std::max(1u, std::thread::hardware_concurrency())) + 4;
}

std::unique_ptr<DbBackend> ConnectionPool::openNew()
{
    // The caller has already counted this connection in m_open, so a failure here must give that
    // place back.
    try {
        auto backend = MakeBackend(m_params.backend);
        backend->open(m_params);
        return backend;
    } catch (...) {
        // The place this caller reserved goes to the next one waiting, who tries for itself.
        const std::lock_guard lock(m_mutex);
        --m_open;
        passOpeningOn();
        throw;
    }
}

bool ConnectionPool::passOpeningOn()
{
    if (m_waiters.empty() || m_open >= m_size)
        return false;
    Waiter* first = m_waiters.front();
    m_waiters.pop_front();
    first->mayOpen = true;
    // The place is counted before the waiter wakes, so no newcomer in takeAtOnce can claim it in
    // the meantime.
    m_mostOpen = std::max(m_mostOpen, ++m_open);
    first->wake.notify_one();
    return true;
}

bool ConnectionPool::takeAtOnce(std::unique_ptr<DbBackend>& idle)
{
    // Nobody is passed over: while others wait, a newcomer queues behind them.
    if (!m_waiters.empty())
        return false;
    if (!m_idle.empty()) {
        idle = std::move(m_idle.back());
        m_idle.pop_back();
        return true;
    }
    if (m_open >= m_size)
        return false;
    m_mostOpen = std::max(m_mostOpen, ++m_open);
    return true;
}

std::unique_ptr<DbBackend> ConnectionPool::acquire()
{
    std::unique_lock lock(m_mutex);
    // True with `idle` left empty means a place was reserved, and the caller must open the
    // connection after dropping the lock.
    if (std::unique_ptr<DbBackend> idle; takeAtOnce(idle)) {
        if (idle)
            return idle;
        lock.unlock();
        return openNew();
    }
    Waiter me;
    const auto place = m_waiters.insert(m_waiters.end(), &me);
    // The predicate absorbs spurious wake-ups. `me` lives on this stack frame, and its pointer
    // leaves m_waiters either when a giver pops it or through the erase below on timeout.
    const bool served = me.wake.wait_for(lock, m_wait, [&] { return me.handed != nullptr || me.mayOpen; });
    if (!served) {
        m_waiters.erase(place);
        // With the default wait of 30000 ms, the message reads "30 s".
        throw DbBusyError(u"All %1 connections to the archive database stayed busy for %2 s; "
                          u"try again in a moment."_s.arg(m_size)
                              .arg(double(m_wait.count()) / 1000.0));
    }
    if (me.handed)
        return std::move(me.handed);
    lock.unlock();
    return openNew();
}

std::unique_ptr<DbBackend> ConnectionPool::tryAcquire()
{
    std::unique_lock lock(m_mutex);
    std::unique_ptr<DbBackend> idle;
    if (!takeAtOnce(idle))
        return nullptr;
    if (idle)
        return idle;
    lock.unlock();
    // A failed open has already released its place inside openNew, so returning null here leaves
    // the count right.
    try {
        return openNew();
    } catch (const DbError&) {
        return nullptr;
    }
}

void ConnectionPool::giveBack(std::unique_ptr<DbBackend> backend)
{
    if (!backend)
        return;
    // readyForReuse may roll back or talk to the server, so it runs before the lock is taken, and
    // a connection that cannot be reused is destroyed outside the lock as well.
    const bool usable = backend->readyForReuse();
    if (!usable)
        backend.reset(); // closed outside the lock
    const std::lock_guard lock(m_mutex);
    if (!usable) {
        --m_open;
        passOpeningOn();
        return;
    }
    if (!m_waiters.empty()) {
        Waiter* first = m_waiters.front();
        m_waiters.pop_front();
        first->handed = std::move(backend);
        first->wake.notify_one();
        return;
    }
    // takeAtOnce takes from the back, so the connection given back most recently is the first to
    // be reused.
    m_idle.push_back(std::move(backend));
}

int ConnectionPool::openCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_open;
}

int ConnectionPool::mostOpen() const
{
    const std::lock_guard lock(m_mutex);
    return m_mostOpen;
}
