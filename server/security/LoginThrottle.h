#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <utility>

// How hard repeated failed logins are slowed down.
struct LoginThrottlePolicy
{
    int freeFailures = 3;                      // failures that cost nothing
    std::chrono::milliseconds firstDelay{250}; // after them, doubling with every failure
    std::chrono::milliseconds maxDelay{8000};  // and never more than this
    std::chrono::minutes forgetAfter{15};      // failures this old no longer count
    // Password checks that may run at once (each Argon2id check takes 64 MiB); 0 means one per core.
    int concurrentChecks = 0;
    // Attempts wait for their turn in the order they came, for as long as checks keep ending; an
    // attempt is answered that the server is busy only when no check ended for this long.
    std::chrono::milliseconds turnWait{120'000};
};

// The caller of one password check as the remote layer sees it: whether it has gone (cancelled
// or disconnected) and when it stops waiting. A check nobody waits for is never started.
struct LoginCaller
{
    std::function<bool()> gone;                                    // empty: never goes
    std::optional<std::chrono::steady_clock::time_point> deadline; // empty: waits for ever
};

// Slows down password guessing. Failures are counted per user name (in the archive's folded
// form, so "Ali" and "ali" share a count) and per client address; every attempt on a name or from
// an address with too many recent failures first waits, the longer of the two delays. Nothing is
// ever locked: a delay is all a guesser can cause the real user, and a successful login clears
// its name's count. Shared by all sessions of a server, so opening a new session gains nothing.
// The clock and the sleep are injectable, so tests do not wait.
class LoginThrottle final
{
public:
    // Why an attempt got no turn.
    enum class NoTurn
    {
        None,       // it has one
        Stalled,    // no check ended for the policy's wait
        TooLate,    // its caller's deadline comes before a check could end
        CallerGone, // its caller cancelled or disconnected
    };

    // One of the bounded places for a password check; held for as long as the check runs.
    class CheckTurn final
    {
    public:
        CheckTurn() = default;
        ~CheckTurn();
        CheckTurn(CheckTurn&& other) noexcept
            : m_owner(std::exchange(other.m_owner, nullptr)), m_started(other.m_started), m_why(other.m_why)
        {}
        CheckTurn& operator=(CheckTurn&&) = delete;
        explicit operator bool() const { return m_owner != nullptr; }
        NoTurn refusal() const { return m_why; }

    private:
        friend class LoginThrottle;
        explicit CheckTurn(LoginThrottle* owner) : m_owner(owner), m_started(std::chrono::steady_clock::now())
        {}
        explicit CheckTurn(NoTurn why) : m_why(why) {}
        LoginThrottle* m_owner = nullptr;
        std::chrono::steady_clock::time_point m_started;
        NoTurn m_why = NoTurn::None;
    };

    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Sleeper = std::function<void(std::chrono::milliseconds)>;

    explicit LoginThrottle(LoginThrottlePolicy policy = {}, Clock clock = {}, Sleeper sleeper = {});
    LoginThrottle(const LoginThrottle&) = delete;
    LoginThrottle& operator=(const LoginThrottle&) = delete;

    // The wait an attempt on this name from this address has to make now. An empty address
    // (not known) counts for nothing.
    std::chrono::milliseconds delayFor(const QString& userName, const QString& clientAddress) const;
    // Sleeps delayFor(); holds no lock meanwhile.
    void waitBeforeAttempt(const QString& userName, const QString& clientAddress);
    void recordFailure(const QString& userName, const QString& clientAddress);
    // Clears the name's count. The address keeps its own: one good account does not buy a guesser
    // free attempts on the others.
    void recordSuccess(const QString& userName, const QString& clientAddress);

    // Waits until fewer than the policy's number of password checks run and every attempt that
    // came earlier had its turn, then holds one place until the returned turn goes. An empty turn
    // when no check ended for the policy's wait: a crowd of logins waits as long as it takes, but
    // checks that no longer end do not hold attempts for ever. An attempt whose caller has gone,
    // or whose caller's deadline comes before a check of the usual length could end, leaves the
    // queue at once with an empty turn, so that no check runs for an answer nobody reads and the
    // caller hears that the server is busy while it still listens.
    CheckTurn awaitCheckTurn(const LoginCaller& caller = {});
    int concurrentChecks() const { return m_checkLimit; }
    // Attempts waiting for a turn now.
    int waitingForTurn() const;
    // Turns given since the start: one password check each.
    quint64 turnsGiven() const;
    // How long a check takes, from the recent ones; zero before the first ended.
    std::chrono::steady_clock::duration usualCheck() const;

private:
    struct Failures
    {
        int count = 0;
        std::chrono::steady_clock::time_point last;
    };

    static QString nameKey(const QString& userName);
    static QString addressKey(const QString& clientAddress);
    std::chrono::milliseconds delayOf(const QString& key, std::chrono::steady_clock::time_point now) const;
    void countFailure(const QString& key, std::chrono::steady_clock::time_point now);
    void forgetOld(std::chrono::steady_clock::time_point now);

    void endCheckTurn(std::chrono::steady_clock::duration took);
    // Why the caller should not start a check now (None: it may). Under m_turnMutex.
    NoTurn unwanted(const LoginCaller& caller, std::chrono::steady_clock::time_point now) const;

    // An attempt in the queue for a turn; the turn that ends hands its place to the first one
    // still wanted, and tells those before it that they were passed over.
    struct TurnWaiter
    {
        explicit TurnWaiter(const LoginCaller& who) : caller(who) {}
        const LoginCaller& caller;
        std::condition_variable wake;
        bool admitted = false;
        NoTurn dropped = NoTurn::None;
    };

    const LoginThrottlePolicy m_policy;
    const int m_checkLimit;
    mutable std::mutex m_turnMutex;
    std::list<TurnWaiter*> m_turnQueue;
    int m_checksRunning = 0;
    quint64 m_turnsEnded = 0;
    quint64 m_turnsGiven = 0;
    std::chrono::steady_clock::duration m_usualCheck{};
    const Clock m_clock;
    const Sleeper m_sleeper;
    mutable std::mutex m_mutex;
    QHash<QString, Failures> m_failures;
};
