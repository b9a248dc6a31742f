#include "LoginThrottle.h"

#include "TextFold.h"

#include <algorithm>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono;

namespace {

// Stale entries are swept once the table grows past this, so guessed names cannot fill memory.
constexpr qsizetype kSweepAbove = 4096;

// How often a waiting attempt looks whether its caller has gone. A turn that ends also looks at
// every attempt it passes over, so a gone caller never gets a check, only its thread waits on.
constexpr milliseconds kLookForGoneCallers{500};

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
        m_owner->endCheckTurn(steady_clock::now() - m_started);
}

LoginThrottle::NoTurn LoginThrottle::unwanted(const LoginCaller& caller, steady_clock::time_point now) const
{
    if (caller.gone && caller.gone())
        return NoTurn::CallerGone;
    // A check of the usual length, and half as long again for its answer, must end before the
    // caller stops listening; without any check yet, only a deadline already passed counts.
    if (caller.deadline && *caller.deadline - now < m_usualCheck * 3 / 2)
        return NoTurn::TooLate;
    return NoTurn::None;
}

LoginThrottle::CheckTurn LoginThrottle::awaitCheckTurn(const LoginCaller& caller)
{
    std::unique_lock lock(m_turnMutex);
    auto now = steady_clock::now();
    if (const NoTurn why = unwanted(caller, now); why != NoTurn::None)
        return CheckTurn(why);
    if (m_turnQueue.empty() && m_checksRunning < m_checkLimit) {
        ++m_checksRunning;
        ++m_turnsGiven;
        return CheckTurn(this);
    }
    // Only the first wanted attempt in the queue is woken when a turn ends. The others wake on
    // their own for their caller's last useful moment, to look whether their caller has gone,
    // and when the queue stood still for the policy's wait.
    TurnWaiter me(caller);
    const auto place = m_turnQueue.insert(m_turnQueue.end(), &me);
    quint64 endedBefore = m_turnsEnded;
    auto movedAt = now;
    for (;;) {
        auto wakeAt = movedAt + m_policy.turnWait;
        if (caller.deadline)
            wakeAt = std::min(wakeAt, *caller.deadline - m_usualCheck * 3 / 2);
        if (caller.gone)
            wakeAt = std::min(wakeAt, now + kLookForGoneCallers);
        me.wake.wait_until(lock, wakeAt, [&] { return me.admitted || me.dropped != NoTurn::None; });
        if (me.admitted)
            return CheckTurn(this); // the place of the turn that ended is ours
        if (me.dropped != NoTurn::None)
            return CheckTurn(me.dropped); // the turn that ended passed us over
        now = steady_clock::now();
        NoTurn why = unwanted(caller, now);
        if (m_turnsEnded != endedBefore) {
            endedBefore = m_turnsEnded;
            movedAt = now;
        } else if (why == NoTurn::None && now - movedAt >= m_policy.turnWait) {
            why = NoTurn::Stalled;
        }
        if (why != NoTurn::None) {
            m_turnQueue.erase(place);
            return CheckTurn(why);
        }
    }
}

void LoginThrottle::endCheckTurn(steady_clock::duration took)
{
    const auto now = steady_clock::now();
    const std::lock_guard lock(m_turnMutex);
    ++m_turnsEnded;
    m_usualCheck = m_usualCheck == steady_clock::duration::zero() ? took : (m_usualCheck * 3 + took) / 4;
    while (!m_turnQueue.empty()) {
        TurnWaiter* first = m_turnQueue.front();
        m_turnQueue.pop_front();
        const NoTurn why = unwanted(first->caller, now);
        first->dropped = why;
        first->admitted = why == NoTurn::None;
        first->wake.notify_one();
        if (why == NoTurn::None) {
            ++m_turnsGiven;
            return;
        }
    }
    --m_checksRunning;
}

int LoginThrottle::waitingForTurn() const
{
    const std::lock_guard lock(m_turnMutex);
    return int(m_turnQueue.size());
}

quint64 LoginThrottle::turnsGiven() const
{
    const std::lock_guard lock(m_turnMutex);
    return m_turnsGiven;
}

steady_clock::duration LoginThrottle::usualCheck() const
{
    const std::lock_guard lock(m_turnMutex);
    return m_usualCheck;
}
