#include "LoginThrottle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono;

namespace {

class Throttle : public ::testing::Test
{
protected:
    void fail(const QString& name, int times, const QString& address = {})
    {
        for (int i = 0; i < times; ++i)
            m_throttle.recordFailure(name, address);
    }

    steady_clock::time_point m_now{hours(1000)};
    std::vector<milliseconds> m_sleeps;
    LoginThrottle m_throttle{LoginThrottlePolicy{}, [this] { return m_now; },
                             [this](milliseconds d) {
                                 m_sleeps.push_back(d);
                             }};
};

} // namespace

TEST_F(Throttle, DelayDoublesAfterThreeFailuresUpToTheCap)
{
    const std::pair<int, milliseconds> steps[] = {
        {0, 0ms},    {1, 0ms},    {2, 0ms},    {3, 250ms},  {4, 500ms},   {5, 1000ms},
        {6, 2000ms}, {7, 4000ms}, {8, 8000ms}, {9, 8000ms}, {60, 8000ms}, {100000, 8000ms},
    };
    int failures = 0;
    for (const auto& [count, delay] : steps) {
        fail(u"ali"_s, count - failures);
        failures = count;
        EXPECT_EQ(m_throttle.delayFor(u"ali"_s, {}), delay) << count << " failures";
    }
}

TEST_F(Throttle, NamesCountAsTheArchiveComparesThem)
{
    fail(u"Ali"_s, 2);
    fail(u"ALI"_s, 1);
    EXPECT_EQ(m_throttle.delayFor(u"ali"_s, {}), 250ms);
    EXPECT_EQ(m_throttle.delayFor(u"alia"_s, {}), 0ms);
    fail(u"أحمد"_s, 3);
    EXPECT_EQ(m_throttle.delayFor(u"احمد"_s, {}), 250ms);
}

TEST_F(Throttle, AnAddressCountsAcrossNamesAndTheLongerDelayApplies)
{
    const QString address = u"198.51.100.4"_s;
    fail(u"a"_s, 1, address);
    fail(u"b"_s, 1, address);
    fail(u"c"_s, 1, address);
    EXPECT_EQ(m_throttle.delayFor(u"d"_s, address), 250ms);
    EXPECT_EQ(m_throttle.delayFor(u"d"_s, u"198.51.100.5"_s), 0ms);
    EXPECT_EQ(m_throttle.delayFor(u"d"_s, {}), 0ms); // an unknown address is nobody's
    fail(u"d"_s, 5);
    EXPECT_EQ(m_throttle.delayFor(u"d"_s, address), 1000ms);

    m_throttle.recordSuccess(u"d"_s, address); // clears the name, not the address
    EXPECT_EQ(m_throttle.delayFor(u"d"_s, {}), 0ms);
    EXPECT_EQ(m_throttle.delayFor(u"d"_s, address), 250ms);
}

TEST_F(Throttle, FailuresAreForgottenAfterFifteenMinutes)
{
    fail(u"ali"_s, 6);
    m_now += 14min + 59s;
    EXPECT_EQ(m_throttle.delayFor(u"ali"_s, {}), 2000ms);
    fail(u"ali"_s, 1); // a new failure restarts the quarter of an hour
    m_now += 14min;
    EXPECT_EQ(m_throttle.delayFor(u"ali"_s, {}), 4000ms);
    m_now += 1min;
    EXPECT_EQ(m_throttle.delayFor(u"ali"_s, {}), 0ms);
    fail(u"ali"_s, 1); // and the count starts afresh
    EXPECT_EQ(m_throttle.delayFor(u"ali"_s, {}), 0ms);
}

TEST_F(Throttle, WaitingSleepsOnlyWhenThereIsADelay)
{
    m_throttle.waitBeforeAttempt(u"ali"_s, {});
    fail(u"ali"_s, 4);
    m_throttle.waitBeforeAttempt(u"ali"_s, {});
    EXPECT_EQ(m_sleeps, std::vector<milliseconds>{500ms});
}

// Password checks take turns: no more than the limit run at once, a waiting attempt gets its turn
// as soon as one ends, and one that waits past the policy's limit is told the server is busy.
TEST(CheckTurns, NoMoreThanTheLimitRunAtOnce)
{
    LoginThrottlePolicy policy;
    policy.concurrentChecks = 2;
    policy.turnWait = 1s;
    LoginThrottle throttle(policy);
    EXPECT_EQ(throttle.concurrentChecks(), 2);
    std::optional<LoginThrottle::CheckTurn> first(throttle.awaitCheckTurn());
    const LoginThrottle::CheckTurn second = throttle.awaitCheckTurn();
    ASSERT_TRUE(*first && second);
    EXPECT_FALSE(throttle.awaitCheckTurn()); // waited a second in vain

    std::thread ender([&] { first.reset(); });
    EXPECT_TRUE(throttle.awaitCheckTurn()); // the ended turn is free again
    ender.join();
    // Without a limit of its own, one check per core.
    EXPECT_EQ(LoginThrottle().concurrentChecks(), int(std::max(1u, std::thread::hardware_concurrency())));
}

// A crowd of logins waits in the order it came for as long as checks keep ending, even when that
// takes longer than the policy's wait: only a queue that stands still sends attempts away.
TEST(CheckTurns, ACrowdWaitsInOrderWhileTheQueueMoves)
{
    LoginThrottlePolicy policy;
    policy.concurrentChecks = 1;
    policy.turnWait = 600ms;
    LoginThrottle throttle(policy);
    std::optional<LoginThrottle::CheckTurn> held(throttle.awaitCheckTurn());
    ASSERT_TRUE(*held);

    constexpr int kCrowd = 5;
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread> crowd;
    for (int i = 0; i < kCrowd; ++i) {
        crowd.emplace_back([&, i] {
            const LoginThrottle::CheckTurn turn = throttle.awaitCheckTurn();
            {
                const std::lock_guard lock(mutex);
                order.push_back(turn ? i : -1);
            }
            std::this_thread::sleep_for(150ms); // the check
        });
        const auto until = steady_clock::now() + 10s;
        while (throttle.waitingForTurn() < i + 1 && steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(throttle.waitingForTurn(), i + 1);
    }
    std::this_thread::sleep_for(300ms);
    held.reset();
    for (std::thread& t : crowd)
        t.join();
    // The last one waited about 900 ms, past the policy's wait, and still had its turn.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(throttle.waitingForTurn(), 0);
}

// Attempts whose callers left never get a turn, however they left: cancelled (seen while they
// wait) or past their deadline. Those still waiting keep their order, and only they are checked.
TEST(CheckTurns, CallersThatLeftGetNoTurnAndTheRestKeepTheirOrder)
{
    LoginThrottlePolicy policy;
    policy.concurrentChecks = 1;
    policy.turnWait = 30s;
    LoginThrottle throttle(policy);
    std::optional<LoginThrottle::CheckTurn> held(throttle.awaitCheckTurn());
    ASSERT_TRUE(*held);

    std::atomic<bool> cancelled{false};
    const LoginCaller callers[] = {
        {},
        {[&] { return cancelled.load(); }, std::nullopt},
        {{}, steady_clock::now() + 300ms},
        {[] { return false; }, steady_clock::now() + 10min},
    };
    std::mutex mutex;
    std::vector<int> order;
    LoginThrottle::NoTurn refusals[std::size(callers)] = {};
    std::vector<std::thread> crowd;
    for (int i = 0; i < int(std::size(callers)); ++i) {
        crowd.emplace_back([&, i] {
            const LoginThrottle::CheckTurn turn = throttle.awaitCheckTurn(callers[i]);
            refusals[i] = turn.refusal();
            if (turn) {
                const std::lock_guard lock(mutex);
                order.push_back(i);
            }
            std::this_thread::sleep_for(50ms); // the check
        });
        const auto until = steady_clock::now() + 10s;
        while (throttle.waitingForTurn() < i + 1 && steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(throttle.waitingForTurn(), i + 1);
    }
    cancelled = true;
    const auto until = steady_clock::now() + 10s;
    while (throttle.waitingForTurn() > 2 && steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(throttle.waitingForTurn(), 2); // both left before any turn ended
    held.reset();
    for (std::thread& t : crowd)
        t.join();

    EXPECT_EQ(order, (std::vector<int>{0, 3}));
    using NoTurn = LoginThrottle::NoTurn;
    EXPECT_EQ(refusals[1], NoTurn::CallerGone);
    EXPECT_EQ(refusals[2], NoTurn::TooLate);
    EXPECT_EQ(throttle.turnsGiven(), 3u);
}

// Once checks are known to take a while, a caller whose deadline comes before one could end is
// answered at once when nothing waits, and while it still listens when it waits in the queue.
TEST(CheckTurns, ACallerWithoutTimeForACheckIsAnsweredBeforeItsDeadline)
{
    LoginThrottlePolicy policy;
    policy.concurrentChecks = 1;
    LoginThrottle throttle(policy);
    {
        const LoginThrottle::CheckTurn turn = throttle.awaitCheckTurn();
        std::this_thread::sleep_for(400ms);
    }
    ASSERT_GE(throttle.usualCheck(), 400ms);

    const LoginThrottle::CheckTurn tooNear = throttle.awaitCheckTurn({{}, steady_clock::now() + 200ms});
    EXPECT_FALSE(tooNear);
    EXPECT_EQ(tooNear.refusal(), LoginThrottle::NoTurn::TooLate);

    std::optional<LoginThrottle::CheckTurn> held(throttle.awaitCheckTurn({{}, steady_clock::now() + 10s}));
    ASSERT_TRUE(*held);
    const auto deadline = steady_clock::now() + 2s;
    const LoginThrottle::CheckTurn waited = throttle.awaitCheckTurn({{}, deadline});
    EXPECT_FALSE(waited);
    EXPECT_EQ(waited.refusal(), LoginThrottle::NoTurn::TooLate);
    EXPECT_LT(steady_clock::now(), deadline);
    EXPECT_EQ(throttle.turnsGiven(), 2u);
}
