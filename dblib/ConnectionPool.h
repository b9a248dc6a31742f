#pragma once

#include "DbTypes.h"

#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

class DbBackend;

// Every database connection a server may open is in use, and none came free within the wait:
// the archive is there, the server is only too busy to reach it now.
class DbBusyError final : public DbError
{
public:
    using DbError::DbError;
};

// How many database connections a pool may open, and how long a caller waits for one.
struct ConnectionPoolLimits
{
    int size = 0; // 0: ConnectionPool::defaultSize()
    std::chrono::milliseconds wait{30'000};
};

// The database connections the sessions of a server share. A session borrows one for as long as
// it works on the database and gives it back when done, so the server opens at most size()
// connections however many sessions are open: a PostgreSQL server admits only so many, and on
// SQLite every connection keeps its own page cache and prepared statements.
//
// Connections are opened when first needed and kept open. Callers that find none free wait in the
// order they came; one that waited wait() in vain gets DbBusyError. A connection given back is
// handed over clean: a transaction its last user left open is rolled back, and one whose server
// went away is closed, so that the next caller opens a new one.
class ConnectionPool final
{
public:
    explicit ConnectionPool(ConnectionParams params, ConnectionPoolLimits limits = {});
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // Two per core and a few more: calls spend part of their time outside the database (files,
    // the network), and writers take turns anyway.
    static int defaultSize();

    const ConnectionParams& params() const { return m_params; }
    int size() const { return m_size; }
    std::chrono::milliseconds wait() const { return m_wait; }

    // A connection for the caller alone until it is given back. Throws DbBusyError when none came
    // free within wait(), DbError when a new one cannot be opened.
    std::unique_ptr<DbBackend> acquire();
    // A connection only if one is free now (or may be opened now) and nobody waits for one;
    // otherwise, or when a new one cannot be opened, null. For work that can as well be done
    // without it.
    std::unique_ptr<DbBackend> tryAcquire();
    void giveBack(std::unique_ptr<DbBackend> backend);

    // Connections open now (lent out or idle), and the most there ever were at once.
    int openCount() const;
    int mostOpen() const;

private:
    // A caller waiting for a connection: it is handed one, or told it may open a new one.
    struct Waiter
    {
        std::condition_variable wake;
        std::unique_ptr<DbBackend> handed;
        bool mayOpen = false;
    };

    std::unique_ptr<DbBackend> openNew();
    // Under the lock, when nobody waits: an idle connection into `idle`, or a place reserved for
    // the caller to open a new one (`idle` left empty). False when neither is had without waiting.
    bool takeAtOnce(std::unique_ptr<DbBackend>& idle);
    // With the lock held: one more connection may be opened, by the first waiter if there is one.
    // False when nobody waits.
    bool passOpeningOn();

    const ConnectionParams m_params;
    const int m_size;
    const std::chrono::milliseconds m_wait;
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<DbBackend>> m_idle;
    std::list<Waiter*> m_waiters;
    int m_open = 0; // lent out, idle, or being opened
    int m_mostOpen = 0;
};
