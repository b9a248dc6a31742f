// Two servers serving one PostgreSQL archive and one storage folder at the same time, the way two
// machines would: sessions on both add, move and delete documents at once.

#include "DocumentTransfer.h"
#include "IntegrityCheck.h"
#include "RemoteFixture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

class TwoServers : public RemoteArchive
{
};

// Only PostgreSQL is instantiated, so this suite never runs on SQLite and is skipped or failed
// exactly as the PostgreSQL runs of the fixture are.
INSTANTIATE_TEST_SUITE_P(Backends, TwoServers, ::testing::Values(DbBackendKind::PostgreSQL), BackendName);

} // namespace

// Two hosts share one database and one storage folder, so each add, move and delete can race the
// other server.
TEST_P(TwoServers, AddMoveAndDeleteAtOnceWithoutLosingAFile)
{
    // The fixture's documents have no files; this test's own are the ones to check.
    for (const char* table : {"Keywords", "Doc_Ver", "Doc_Store"})
        ASSERT_TRUE(m_direct->Exec(u"DELETE FROM %1"_s.arg(QLatin1String(table))));
    // The second host gets the same database and the same storage folder as the fixture's host.
    // Port 0 lets the system pick a free port, which port() reads back.
    ServerHost other(m_database, ServerEnvironment{m_dir.path()});
    QString error;
    ASSERT_TRUE(other.start(u"127.0.0.1"_s, 0, {}, {}, &error)) << error.toStdString();
    const int ports[] = {m_host->port(), other.port()};

    constexpr int kSessionsPerServer = 2;
    constexpr int kAddsPerSession = 12;
    std::mutex mutex;
    std::vector<qint32> added;
    std::vector<std::string> failures;
    // There are four sessions in all: s % 2 sends sessions 0 and 2 to the fixture's server and
    // sessions 1 and 3 to the second one.
    RunTogether(2 * kSessionsPerServer, [&](int s) {
        const auto fail = [&](const std::string& why) {
            std::lock_guard lock(mutex);
            failures.push_back("session " + std::to_string(s) + ": " + why);
        };
        QString why;
        const std::unique_ptr<ClientSession> session =
            LoopbackSession(ports[s % 2], u"admin"_s, u"s3cret!"_s, &why);
        if (!session)
            return fail(why.toStdString());
        const qint32 me = session->currentUser().User_id;
        DocumentTransfer transfer(*session);
        std::vector<std::pair<qint32, qint32>> mine; // document, folder
        for (int i = 0; i < kAddsPerSession; ++i) {
            const QString file = m_dir.filePath(u"in/%1-%2.bin"_s.arg(s).arg(i));
            QDir().mkpath(QFileInfo(file).absolutePath());
            QByteArray bytes(4096 + 64 * i, Qt::Uninitialized);
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                return fail("cannot write a file");
            out.close();
            // Adds alternate between folders: even i goes to folder 5 and odd i to folder 6.
            const qint32 folder = i % 2 == 0 ? 5 : 6;
            const DocumentTransfer::Added done = transfer.addFile(folder, file);
            if (done.docId <= 0)
                return fail("add: " + done.error.toStdString());
            {
                std::lock_guard lock(mutex);
                added.push_back(done.docId);
            }
            mine.emplace_back(done.docId, folder);
            // At i = 2, 5, 8 and 11, the document added just before the current one moves to the
            // other folder. For example, at i = 2 the document from i = 1 moves from folder 6 to
            // folder 5. `from` is a reference into `mine`, so the later delete is sent with the
            // folder the document is in now.
            if (i % 3 == 2) {
                auto& [doc, from] = mine[mine.size() - 2];
                const qint32 to = from == 5 ? 6 : 5;
                if (!session->admin().DocMove(doc, from, to, me))
                    return fail("move: " + session->admin().ErrorMessage().toStdString());
                from = to;
            }
            // At i = 3, 7 and 11, the oldest document this session still holds is deleted. That
            // makes three deletions out of twelve adds per session.
            if (i % 4 == 3) {
                const auto [doc, folder] = mine.front();
                if (!session->admin().DocDelete(doc, folder, me))
                    return fail("delete: " + session->admin().ErrorMessage().toStdString());
                mine.erase(mine.begin());
            }
        }
    });
    // The second host is shut down before any check, so no call is still writing when the rows and
    // files are counted.
    other.shutdown(std::chrono::milliseconds(0));
    for (const std::string& f : failures)
        ADD_FAILURE() << f;

    const std::set<qint32> distinct(added.begin(), added.end());
    // A set drops duplicates, so its size equals the vector's only if every add got a new id.
    EXPECT_EQ(distinct.size(), added.size()) << "two adds were given the same id";
    // 2 servers × 2 sessions × 12 adds = 48 adds. A session that failed early leaves fewer, which
    // shows up here along with its failure line.
    EXPECT_EQ(added.size(), size_t(2 * kSessionsPerServer * kAddsPerSession));
    // Three deletions per session.
    EXPECT_EQ(m_direct->DCount(u"Doc_Store"_s, {}), qint64(added.size()) - 2 * kSessionsPerServer * 3);
    QStringList findings;
    // The integrity check runs on the direct connection with no options. Each finding's
    // description is collected for the failure message.
    const IntegritySummary summary =
        IntegrityCheck(*m_direct).run({}, [&](const IntegrityFinding& f) { findings.append(f.describe()); });
    EXPECT_TRUE(summary.clean()) << findings.join(u'\n').toStdString();
    // The summary counts as many version rows as the table holds, so the check went through every
    // row.
    EXPECT_EQ(summary.versionRows, m_direct->DCount(u"Doc_Ver"_s, {}));
}
