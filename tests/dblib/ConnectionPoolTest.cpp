#include "ConnectionPool.h"
#include "DbBackend.h"
#include "TestDatabase.h"
#include "Tx11AdoConnection.h"

#include <QMutex>

#include <set>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

class Pool : public ArchiveTest
{
protected:
    std::shared_ptr<ConnectionPool> makePool(int size, std::chrono::milliseconds wait = 30s)
    {
        return std::make_shared<ConnectionPool>(database().params(), ConnectionPoolLimits{size, wait});
    }
};

VELLUMEX_ON_BOTH_BACKENDS(Pool);

} // namespace

// Twelve gateways, as twelve sessions, on two connections: every write commits or rolls back as its
// own, whichever connection it ran on and whoever used that connection before.
TEST_P(Pool, ManyGatewaysShareAFewConnectionsAndEachWriteStaysItsOwn)
{
    const auto pool = makePool(2);
    constexpr int kGateways = 12, kCalls = 8;
    QMutex mutex;
    std::set<qint64> ids;
    std::vector<std::string> failures;
    std::vector<std::thread> threads;
    for (int g = 0; g < kGateways; ++g) {
        threads.emplace_back([&, g] {
            Tx11AdoConnection gateway(pool);
            if (!gateway.Open())
                return;
            for (int call = 0; call < kCalls; ++call) {
                qint64 id = 0;
                const bool added = gateway.Transaction([&] {
                    id = gateway.GetNextID(u"Folders"_s, u"Folder_id"_s).toLongLong();
                    gateway.release(); // refused inside a transaction: the lock on the ids stays
                    gateway.query(u"INSERT INTO Folders (Folder_id, Parent_id, Caption) VALUES (?, 1, ?)"_s,
                                  {id, u"g%1-%2"_s.arg(g).arg(call)});
                });
                // A write that fails half-way leaves nothing behind for the next user.
                const bool undone = !gateway.Transaction([&] {
                    gateway.query(
                        u"INSERT INTO Folders (Folder_id, Parent_id, Caption) VALUES (?, 1, 'undone')"_s,
                        {1'000'000 + g * kCalls + call});
                    throw DbError(u"stop"_s);
                });
                const bool seen = gateway.DCount(u"Folders"_s, Where(u"Caption = ?"_s,
                                                                     {u"g%1-%2"_s.arg(g).arg(call)})) == 1;
                gateway.release(); // the call ends
                const QMutexLocker lock(&mutex);
                if (!added || !undone || !seen)
                    failures.push_back(u"gateway %1, call %2: %3"_s.arg(g)
                                           .arg(call)
                                           .arg(gateway.ErrorMessage())
                                           .toStdString());
                ids.insert(id);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(ids.size(), size_t(kGateways * kCalls));
    EXPECT_EQ(conn().DCount(u"Folders"_s, Where(u"Caption LIKE 'g%'"_s)), kGateways * kCalls);
    EXPECT_EQ(conn().DCount(u"Folders"_s, Where(u"Caption = 'undone'"_s)), 0);
    EXPECT_LE(pool->mostOpen(), 2);
}

// A connection given back in the middle of a transaction, or after a failed statement in one, is
// rolled back before anyone else gets it.
TEST_P(Pool, AConnectionGivenBackInATransactionIsRolledBack)
{
    const auto pool = makePool(1);
    for (const bool failedStatement : {false, true}) {
        SCOPED_TRACE(failedStatement ? "after a failed statement" : "after a write");
        std::unique_ptr<DbBackend> first = pool->acquire();
        first->beginWrite();
        first->execute(u"INSERT INTO Folders (Folder_id, Parent_id, Caption) VALUES (500, 1, 'left over')"_s);
        if (failedStatement) {
            EXPECT_THROW(first->execute(u"SELECT no_such_column FROM Folders"_s), DbError);
        }
        pool->giveBack(std::move(first));

        std::unique_ptr<DbBackend> next = pool->acquire(); // the same one: the pool holds one
        EXPECT_FALSE(next->inTransaction());
        EXPECT_EQ(
            next->execute(u"SELECT COUNT(*) FROM Folders WHERE Folder_id = 500"_s).rows.front().value(0),
            QVariant(qint64(0)));
        next->beginWrite(); // a connection still inside a transaction could not begin one
        next->commit();
        pool->giveBack(std::move(next));
    }
    EXPECT_EQ(pool->openCount(), 1);
}

// A caller that finds every connection lent out waits its turn, and is told plainly when the wait
// runs out.
TEST_P(Pool, ACallerWaitsForAConnectionOrIsToldTheDatabaseIsBusy)
{
    const auto pool = makePool(1, 300ms);
    std::unique_ptr<DbBackend> held = pool->acquire();
    try {
        pool->acquire();
        FAIL() << "a second connection was lent out";
    } catch (const DbBusyError& e) {
        EXPECT_EQ(e.message(), u"All 1 connections to the archive database stayed busy for 0.3 s; "
                               u"try again in a moment."_s);
    }

    const auto patient = makePool(1, 20s);
    held = patient->acquire();
    std::unique_ptr<DbBackend> received;
    std::thread waiter([&] { received = patient->acquire(); });
    std::this_thread::sleep_for(100ms);
    DbBackend* lent = held.get();
    patient->giveBack(std::move(held));
    waiter.join();
    EXPECT_EQ(received.get(), lent);
    patient->giveBack(std::move(received));
}

// A spare gateway for reading beside a call is lent only when a connection is free at once (never
// after a wait) and never inside a transaction, whose changes it would not see; its connection
// goes back to the pool with it.
TEST_P(Pool, ASpareGatewayIsLentOnlyWhenAConnectionIsFreeAtOnce)
{
    const auto pool = makePool(2);
    Tx11AdoConnection gateway(pool);
    ASSERT_TRUE(gateway.Open());
    gateway.hold();
    {
        std::unique_ptr<Tx11AdoConnection> spare = gateway.spare();
        ASSERT_NE(spare, nullptr);
        EXPECT_EQ(spare->DCount(u"Folders"_s), gateway.DCount(u"Folders"_s));
        EXPECT_EQ(pool->openCount(), 2);
        EXPECT_EQ(gateway.spare(), nullptr); // both lent out: no waiting for one
    }
    EXPECT_NE(gateway.spare(), nullptr); // the first came back
    const bool done = gateway.Transaction([&] {
        EXPECT_EQ(gateway.spare(), nullptr);
        gateway.query(u"INSERT INTO Folders (Folder_id, Parent_id, Caption) VALUES (900, 1, 'x')"_s);
    });
    EXPECT_TRUE(done) << gateway.ErrorMessage().toStdString();
    EXPECT_EQ(pool->mostOpen(), 2);
}

// A connection whose server process ended fails the call that finds out, and is replaced.
TEST_P(Pool, AConnectionThatLostItsServerIsReplaced)
{
    if (GetParam() != DbBackendKind::PostgreSQL)
        GTEST_SKIP() << "a SQLite connection has no server to lose";
    const auto pool = makePool(1);
    Tx11AdoConnection gateway(pool);
    ASSERT_TRUE(gateway.Open());
    const qint64 before = gateway.query(u"SELECT pg_backend_pid()"_s).rows.front().value(0).toLongLong();
    gateway.release();
    ASSERT_TRUE(conn().Exec(u"SELECT pg_terminate_backend(?)"_s, {before}));
    const auto gone = [&] {
        return conn()
                   .query(u"SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?"_s, {before})
                   .rows.front()
                   .value(0) == QVariant(qint64(0));
    };
    for (int i = 0; i < 500 && !gone(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_THROW(gateway.query(u"SELECT 1"_s), DbError);
    gateway.release();
    const qint64 after = gateway.query(u"SELECT pg_backend_pid()"_s).rows.front().value(0).toLongLong();
    EXPECT_NE(after, before);
    EXPECT_EQ(pool->openCount(), 1);
}
