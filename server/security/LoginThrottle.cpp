#include "LoginThrottle.h"

#include "TextFold.h"

#include <algorithm>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono;

namespace {

// Stale entries are swept once the table grows past this, so guessed names cannot fill memory.
constexpr qsizetype kSweepAbove = 4096;

} // namespace

LoginThrottle::LoginThrottle(LoginThrottlePolicy policy, Clock clock, Sleeper sleeper)
    : m_policy(policy),
      m_checkLimit(policy.concurrentChecks > 0 ? policy.concurrentChecks
                                               : int(std::max(1u, std::thread::hardware_concurrency()))),
      m_clock(clock ? std::move(clock) : Clock(&steady_clock::now)),
      m_sleeper(sleeper ? std::move(sleeper)
                        : Sleeper([](milliseconds d) { std::this_thread::sleep_for(d); }))
{}

QString LoginThrottle::nameKey(const QString& userName)
{
    return u"n:"_s + FoldText(userName);
}

QString LoginThrottle::addressKey(const QString& clientAddress)
{
    return clientAddress.isEmpty() ? QString() : u"a:"_s + clientAddress;
}

milliseconds LoginThrottle::delayOf(const QString& key, steady_clock::time_point now) const
{
    if (key.isEmpty())
        return milliseconds::zero();
    const auto it = m_failures.constFind(key);
    if (it == m_failures.cend() || now - it->last >= m_policy.forgetAfter)
        return milliseconds::zero();
    const int over = it->count - m_policy.freeFailures;
    if (over < 0)
        return milliseconds::zero();
    // Doubling 16 times already passes any sensible cap; the shift stays in range.
    const milliseconds delay = m_policy.firstDelay * (qint64(1) << std::min(over, 16));
    return std::min(delay, m_policy.maxDelay);
}

milliseconds LoginThrottle::delayFor(const QString& userName, const QString& clientAddress) const
{
    const std::lock_guard lock(m_mutex);
    const auto now = m_clock();
    return std::max(delayOf(nameKey(userName), now), delayOf(addressKey(clientAddress), now));
}

void LoginThrottle::waitBeforeAttempt(const QString& userName, const QString& clientAddress)
{
    const milliseconds delay = delayFor(userName, clientAddress);
    if (delay > milliseconds::zero())
        m_sleeper(delay);
}

void LoginThrottle::countFailure(const QString& key, steady_clock::time_point now)
{
    if (key.isEmpty())
        return;
    Failures& f = m_failures[key];
    if (f.count > 0 && now - f.last >= m_policy.forgetAfter)
        f.count = 0;
    f.count = std::min(f.count + 1, 1 << 20);
    f.last = now;
}

void LoginThrottle::forgetOld(steady_clock::time_point now)
{
    if (m_failures.size() <= kSweepAbove)
        return;
    for (auto it = m_failures.begin(); it != m_failures.end();) {
        if (now - it->last >= m_policy.forgetAfter)
            it = m_failures.erase(it);
        else
            ++it;
    }
}

void LoginThrottle::recordFailure(const QString& userName, const QString& clientAddress)
{
    const std::lock_guard lock(m_mutex);
    const auto now = m_clock();
    forgetOld(now);
    countFailure(nameKey(userName), now);
    countFailure(addressKey(clientAddress), now);
}

void LoginThrottle::recordSuccess(const QString& userName, const QString&)
{
    const std::lock_guard lock(m_mutex);
    m_failures.remove(nameKey(userName));
}

LoginThrottle::CheckTurn::~CheckTurn()
{
    if (m_owner)
        m_owner->endCheckTurn();
}

LoginThrottle::CheckTurn LoginThrottle::awaitCheckTurn()
{
    std::unique_lock lock(m_turnMutex);
    if (m_turnQueue.empty() && m_checksRunning < m_checkLimit) {
        ++m_checksRunning;
        return CheckTurn(this);
    }
    // Only the first in the queue is woken when a turn ends; the others look at the queue's
    // progress when their wait runs out, and wait on while it moved.
    TurnWaiter me;
    const auto place = m_turnQueue.insert(m_turnQueue.end(), &me);
    for (;;) {
        const quint64 endedBefore = m_turnsEnded;
        if (me.wake.wait_for(lock, m_policy.turnWait, [&] { return me.admitted; }))
            return CheckTurn(this); // the place of the turn that ended is ours
        if (m_turnsEnded == endedBefore) {
            m_turnQueue.erase(place);
            return CheckTurn();
        }
    }
}

void LoginThrottle::endCheckTurn()
{
    const std::lock_guard lock(m_turnMutex);
    ++m_turnsEnded;
    if (m_turnQueue.empty()) {
        --m_checksRunning;
        return;
    }
    TurnWaiter* first = m_turnQueue.front();
    m_turnQueue.pop_front();
    first->admitted = true;
    first->wake.notify_one();
}

int LoginThrottle::waitingForTurn() const
{
    const std::lock_guard lock(m_turnMutex);
    return int(m_turnQueue.size());
}
