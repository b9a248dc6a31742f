// A server process killed without warning while many sessions upload at once, then started again:
// every acknowledged document is whole, and start-up removed the files of the uploads that never
// committed, through the journal of uploads in flight, without touching anything else.

#include "DocumentTransfer.h"
#include "Helpers.h"
#include "LoopbackClient.h"
#include "TDGCompressor.h"
#include "TestDatabase.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <random>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// Fills size / 4 random 32-bit words. Every size passed in this file is a multiple of four (300000
// + 4n, 4096k, 2048 + 4n), so each byte gets a random value.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// The server runs as a separate process of the real binary, not in-process, so it can be killed
// without warning and started again on the same config.
class UploadCrash : public ::testing::TestWithParam<DbBackendKind>
{
protected:
    void SetUp() override
    {
        // A PostgreSQL run needs a server from TestDatabase. Without one the test is skipped,
        // unless VELLUMEX_REQUIRE_PG is set, in which case it fails.
        if (GetParam() == DbBackendKind::PostgreSQL && !TestDatabase::postgresServer()) {
            if (qEnvironmentVariableIsSet("VELLUMEX_REQUIRE_PG"))
                FAIL() << "VELLUMEX_TEST_PG is not set";
            GTEST_SKIP() << "PostgreSQL tests skipped: VELLUMEX_TEST_PG is not set";
        }
        // Each test gets its own database, set up from the temporary folder's path.
        m_database = TestDatabase::unusedDatabase(GetParam(), m_dir.path());
        m_config = m_dir.filePath(u"server.ini"_s);
        // `init` writes the config file and creates the archive. Its admin user and password are
        // the ones every LoopbackSession below logs in with.
        QStringList init{u"init"_s,      u"--config"_s,   m_config,     u"--name"_s,     u"Crash"_s,
                         u"--storage"_s, storage(),       u"--group"_s, u"Admins"_s,     u"--user"_s,
                         u"admin"_s,     u"--password"_s, u"s3cret!"_s, u"--database"_s, m_database.database};
        if (GetParam() == DbBackendKind::PostgreSQL)
            init << u"--backend"_s << u"postgresql"_s << u"--db-host"_s << m_database.host << u"--db-port"_s
                 << QString::number(m_database.port) << u"--db-user"_s << m_database.user;
        // A database password is passed only when there is one.
        if (!m_database.password.isEmpty())
            init << u"--db-password"_s << m_database.password;
        QProcess p;
        p.start(QStringLiteral(VELLUMEX_SERVER_BIN), init);
        ASSERT_TRUE(p.waitForFinished(120'000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // Set only after init succeeded, because the ASSERTs above return early. TearDown drops
        // the database only when this run made it.
        m_made = true;
    }

    void TearDown() override
    {
        // The server is killed first, so the database is dropped while nothing is connected
        // through it.
        stop();
        if (m_made)
            TestDatabase::drop(m_database);
    }

    // This is the folder init was given as --storage, so it is the folder the server stores files
    // in.
    QString storage() const { return m_dir.filePath(u"storage"_s); }

    // Starts `VellumexServer serve` and reads back its port.
    int serve()
    {
        // stdout and stderr are merged, so the "serving on" line is found on whichever channel
        // carries it.
        m_serving.setProcessChannelMode(QProcess::MergedChannels);
        m_serving.start(QStringLiteral(VELLUMEX_SERVER_BIN),
                        {u"serve"_s, u"--port"_s, u"0"_s, u"--config"_s, m_config});
        QString output;
        // Output is gathered across reads because the line can arrive in pieces. The loop ends
        // when 60 seconds pass with no new output.
        while (m_serving.waitForReadyRead(60'000)) {
            output += QString::fromUtf8(m_serving.readAll());
            const qsizetype at = output.indexOf(u"serving on "_s);
            const qsizetype end = output.indexOf(u'\n', at);
            if (at >= 0 && end > 0) {
                m_output = output;
                return output.mid(at, end - at).section(u':', -1).toInt();
            }
        }
        // Returns 0 with everything printed so far in the failure. Every caller asserts a port
        // above 0.
        ADD_FAILURE() << output.toStdString();
        return 0;
    }

    void stop()
    {
        if (m_serving.state() != QProcess::NotRunning) {
            // A kill gives the server no chance to finish uploads or tidy up, which is the crash
            // being tested.
            m_serving.kill(); // SIGKILL
            m_serving.waitForFinished(15'000);
        }
    }

    // Kills the server once `acknowledged()` reaches `wanted` (or after two minutes), then tells
    // the clients to stop and waits for them; their calls fail from the kill on.
    template <class Count>
    void killOnceAcknowledged(Count acknowledged, size_t wanted, std::atomic<bool>& stopping,
                              std::vector<std::thread>& clients)
    {
        // Polls every 10 ms, for 120000 ms at most, so a run that never reaches `wanted` still
        // goes on to the kill.
        for (int waited = 0; waited < 120'000 && acknowledged() < wanted; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The server dies before `stopping` is set, so clients are caught in the middle of calls.
        // Their failing calls then end the threads, or the flag ends them between calls.
        stop();
        stopping = true;
        for (std::thread& t : clients)
            t.join();
    }

    // VellumexServer check on the stopped server: its exit code and what it printed.
    std::pair<int, QString> check(const QStringList& extra = {})
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // `check` runs against the config of the stopped server. Extra arguments such as
        // --remove-strays are appended.
        p.start(QStringLiteral(VELLUMEX_SERVER_BIN),
                QStringList{u"check"_s, u"--config"_s, m_config} + extra);
        // −1 marks a check that ran out of time, apart from any exit code of its own.
        if (!p.waitForFinished(120'000))
            return {-1, u"check did not finish"_s};
        return {p.exitCode(), QString::fromUtf8(p.readAll())};
    }

    QStringList filesUnder(const QString& folder) const
    {
        QStringList files;
        // Hidden is included so that files under dot-named folders, such as the upload journal,
        // are listed too. Sorting makes two listings comparable.
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        files.sort();
        return files;
    }

    // Owns the storage folder, the config file and the clients' input files for the whole test.
    QTemporaryDir m_dir;
    ConnectionParams m_database;
    QString m_config;
    QProcess m_serving;
    QString m_output;
    bool m_made = false;
};

// Both backends are run; the SetUp above skips PostgreSQL when no server is available.
INSTANTIATE_TEST_SUITE_P(Backends, UploadCrash,
                         ::testing::Values(DbBackendKind::SQLite, DbBackendKind::PostgreSQL), BackendName);

} // namespace

TEST_P(UploadCrash, StartUpRemovesWhatUnfinishedUploadsLeft)
{
    const int port = serve();
    ASSERT_GT(port, 0);
    // Eight sessions upload at once and the kill comes after 24 acknowledgements, so most sessions
    // are likely mid-upload when it lands.
    constexpr int kSessions = 8;
    constexpr int kKillAfter = 24; // acknowledged documents before the kill
    struct Acknowledged
    {
        qint32 id;
        qint32 crc;
    };
    std::mutex mutex;
    std::vector<Acknowledged> acknowledged;
    std::atomic<bool> stopping{false};
    std::vector<std::thread> uploaders;
    for (int s = 0; s < kSessions; ++s) {
        uploaders.emplace_back([&, s] {
            // The kill may come while a slow session is still logging in.
            const std::unique_ptr<ClientSession> session = LoopbackSession(port, u"admin"_s, u"s3cret!"_s);
            if (!session)
                return;
            DocumentTransfer transfer(*session);
            for (int f = 0; !stopping; ++f) {
                const QString file = m_dir.filePath(u"in/%1-%2.bin"_s.arg(s).arg(f));
                QDir().mkpath(QFileInfo(file).absolutePath());
                const QByteArray bytes =
                    randomBytes(300'000 + 4 * QRandomGenerator::global()->bounded(100'000));
                QFile out(file);
                if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                    return;
                out.close();
                try {
                    const DocumentTransfer::Added added = transfer.addFile(1, file);
                    // An id of 0 or less ends the thread. From the kill on, every call fails this
                    // way or by throwing.
                    if (added.docId <= 0)
                        return; // the server is gone
                    std::lock_guard lock(mutex);
                    // The CRC-32 of the sent bytes, started from 0, is kept with the id. It is
                    // compared with the row's Doc_CRC after the restart.
                    acknowledged.push_back(
                        {added.docId, qint32(UpdateCRC32(0, bytes.constData(), size_t(bytes.size())))});
                } catch (const std::exception&) {
                    return;
                }
            }
        });
    }
    killOnceAcknowledged(
        [&] {
            std::lock_guard lock(mutex);
            return acknowledged.size();
        },
        size_t(kKillAfter), stopping, uploaders);
    // Uploads keep landing during the 10 ms polling, so the count can pass 24. Fewer than 24 means
    // the two-minute wait ran out.
    ASSERT_GE(acknowledged.size(), size_t(kKillAfter));

    // A file no journal entry names is not start-up's business, whatever its name.
    const QString unrelated = storage() + u"/0123456789ABCDEF0123456789ABCDEF"_s;
    {
        QFile f(unrelated);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("not an upload") > 0);
    }
    // This snapshot is taken before the restart, so leftovers can be counted against it.
    const QStringList before = filesUnder(storage());

    // Starting and then stopping again relies on start-up cleanup having run once the port line is
    // printed.
    ASSERT_GT(serve(), 0);
    stop();

    Tx11AdoConnection db(m_database);
    ASSERT_TRUE(db.Open()) << db.ErrorMessage().toStdString();
    QSet<QString> named;
    // Doc_map holds the stored file's name. Files are matched on their file name alone.
    for (const QVariantList& row : db.query(u"SELECT Doc_map FROM Doc_Ver"_s).rows)
        named.insert(row.value(0).toString());
    const QStringList after = filesUnder(storage());
    // Leftovers are only reported, not asserted, since their number depends on where the kill
    // landed.
    qsizetype leftovers = 0;
    for (const QString& path : before) {
        const QString name = QFileInfo(path).fileName();
        if (path != unrelated && !named.contains(name))
            ++leftovers;
    }
    for (const QString& path : after) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(path == unrelated || named.contains(QFileInfo(path).fileName()));
    }
    EXPECT_TRUE(QFile::exists(unrelated));
    // With the loop above, every remaining file is named or is the unrelated one. Equal counts
    // then mean each named file exists, with one extra for the unrelated file.
    EXPECT_EQ(after.size(), named.size() + 1);
    std::cout << leftovers << " file(s) of unfinished uploads were there before the restart\n";

    // Every acknowledged document is there, whole, with the checksum it was sent with.
    for (const Acknowledged& a : acknowledged) {
        // Exactly one version row per acknowledged id, with the CRC the client computed and the
        // file present.
        const DbResult r = db.query(u"SELECT Doc_map, Doc_CRC FROM Doc_Ver WHERE Doc_id = ?"_s, {a.id});
        ASSERT_EQ(r.rows.size(), 1u) << a.id;
        EXPECT_EQ(r.rows.front().value(1).toInt(), a.crc);
        EXPECT_TRUE(QFile::exists(storage() + u'/' + r.rows.front().value(0).toString()));
    }
}

// The same with batches of small files: the server killed while sessions send batches, each
// stored in one transaction. Every file of an answered batch is whole; start-up removes the files
// of the batches that never committed, named in their one journal entry.
TEST_P(UploadCrash, StartUpRemovesWhatUnfinishedBatchesLeft)
{
    const int port = serve();
    ASSERT_GT(port, 0);
    constexpr int kSessions = 4;
    // Four sessions send batches of eight, so 40 acknowledgements take at least five answered
    // batches.
    constexpr int kKillAfter = 40; // acknowledged documents before the kill
    std::mutex mutex;
    std::vector<std::pair<qint32, qint32>> acknowledged; // document, CRC-32
    std::atomic<bool> stopping{false};
    std::vector<std::thread> senders;
    for (int s = 0; s < kSessions; ++s) {
        senders.emplace_back([&, s] {
            const std::unique_ptr<ClientSession> session = LoopbackSession(port, u"admin"_s, u"s3cret!"_s);
            if (!session)
                return;
            try {
                DocumentTransfer transfer(*session);
                for (int b = 0; !stopping; ++b) {
                    std::vector<DocumentTransfer::BatchFile> batch;
                    std::vector<qint32> crcs;
                    for (int f = 0; f < 8; ++f) {
                        const QString file = m_dir.filePath(u"in/%1-%2-%3.bin"_s.arg(s).arg(b).arg(f));
                        QDir().mkpath(QFileInfo(file).absolutePath());
                        const QByteArray bytes =
                            randomBytes(4096 * (1 + QRandomGenerator::global()->bounded(16)));
                        QFile out(file);
                        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                            return;
                        // Every file of the batch goes to folder 1.
                        batch.push_back({1, file});
                        crcs.push_back(qint32(UpdateCRC32(0, bytes.constData(), size_t(bytes.size()))));
                    }
                    // Results are paired with `crcs` by position, so the i-th answer is checked
                    // against the i-th file's CRC.
                    const std::vector<DocumentTransfer::Added> added = transfer.addBatch(batch);
                    std::lock_guard lock(mutex);
                    for (size_t i = 0; i < added.size(); ++i) {
                        // Only files the server gave an id count as acknowledged.
                        if (added[i].docId > 0)
                            acknowledged.emplace_back(added[i].docId, crcs[i]);
                    }
                }
            } catch (const std::exception&) {
                // The try also covers building the transfer, so any exception after the kill just
                // ends the thread.
                return; // the server is gone
            }
        });
    }
    killOnceAcknowledged(
        [&] {
            std::lock_guard lock(mutex);
            return acknowledged.size();
        },
        size_t(kKillAfter), stopping, senders);
    ASSERT_GE(acknowledged.size(), size_t(kKillAfter));
    // Taken before the restart only to report how many files the restart removed.
    const QStringList before = filesUnder(storage());

    ASSERT_GT(serve(), 0);
    stop();
    Tx11AdoConnection db(m_database);
    ASSERT_TRUE(db.Open()) << db.ErrorMessage().toStdString();
    QSet<QString> named;
    for (const QVariantList& row : db.query(u"SELECT Doc_map FROM Doc_Ver"_s).rows)
        named.insert(row.value(0).toString());
    const QStringList after = filesUnder(storage());
    for (const QString& path : after) {
        SCOPED_TRACE(path.toStdString());
        // No unrelated file was added in this test, so every remaining file must be one a row
        // names.
        EXPECT_TRUE(named.contains(QFileInfo(path).fileName()));
    }
    EXPECT_EQ(after.size(), named.size());
    // Reported rather than asserted, because the count depends on the kill's timing.
    std::cout << before.size() - after.size()
              << " file(s) of unfinished batches were there before the restart\n";
    for (const auto& [id, crc] : acknowledged) {
        const DbResult r = db.query(u"SELECT Doc_map, Doc_CRC FROM Doc_Ver WHERE Doc_id = ?"_s, {id});
        ASSERT_EQ(r.rows.size(), 1u) << id;
        EXPECT_EQ(r.rows.front().value(1).toInt(), crc);
        QFile stored(storage() + u'/' + r.rows.front().value(0).toString());
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << id;
        // The stored file is decompressed and its CRC recomputed. This checks the file's content,
        // not only the CRC the row records.
        QBuffer plain;
        plain.open(QIODevice::WriteOnly);
        TDGCompressor().DecompressStream(stored, plain);
        EXPECT_EQ(qint32(UpdateCRC32(0, plain.data().constData(), size_t(plain.data().size()))), crc);
    }
}

// The server killed at random moments while two sessions add, check in, move and delete
// documents, fifty times, started again after each kill. After the last kill `check` finds no row
// without its file and no damaged file, and no file without its row but those of the changes in
// flight, each named by an entry of the storage journal; `check --remove-strays` settles those,
// and the archive then checks clean.
TEST_P(UploadCrash, KilledAtRandomMomentsLeavesRowsAndFilesInStep)
{
    // Setting VELLUMEX_CRASH_SEED repeats a run's random choices. Otherwise a fresh seed is drawn
    // and shown in the trace and in the final line.
    const quint32 seed = qEnvironmentVariableIsSet("VELLUMEX_CRASH_SEED")
                             ? qEnvironmentVariable("VELLUMEX_CRASH_SEED").toUInt()
                             : QRandomGenerator::global()->generate();
    SCOPED_TRACE("VELLUMEX_CRASH_SEED=" + std::to_string(seed));
    // This generator gives each worker's seed and each kill delay. Thread timing still varies, so
    // only the choices repeat, not the interleaving.
    std::mt19937 rng(seed);
    constexpr int kKills = 50;
    constexpr int kSessions = 2;

    // A second folder is made once, under folder 1, before any kill, so moves always have two
    // folders to go between.
    qint32 second = 0;
    {
        const int port = serve();
        ASSERT_GT(port, 0);
        QString why;
        const std::unique_ptr<ClientSession> s = LoopbackSession(port, u"admin"_s, u"s3cret!"_s, &why);
        ASSERT_TRUE(s) << why.toStdString();
        second = s->admin().FolderAdd(1, u"Second"_s, {}, s->currentUser().User_id);
        ASSERT_GT(second, 0) << s->admin().ErrorMessage().toStdString();
        // The session disconnects before the server is stopped, so setup ends in no call.
        s->disconnect();
        stop();
    }
    const qint32 folders[] = {1, second};
    // Counts answered operations over all fifty rounds.
    std::atomic<int> done{0};
    for (int kill = 0; kill < kKills; ++kill) {
        // The documents there are now, for the sessions to work on.
        std::vector<std::pair<qint32, qint32>> documents; // document, folder
        {
            // Documents are read again each round from Doc_Store, since the last kill may have
            // lost or kept any change that was in flight.
            Tx11AdoConnection db(m_database);
            ASSERT_TRUE(db.Open()) << db.ErrorMessage().toStdString();
            for (const QVariantList& row : db.query(u"SELECT Doc_id, Folder_id FROM Doc_Store"_s).rows)
                documents.emplace_back(row.value(0).toInt(), row.value(1).toInt());
        }
        const int port = serve();
        ASSERT_GT(port, 0) << "start " << kill;
        std::mutex mutex;
        std::atomic<bool> stopping{false};
        // Counts finished login attempts, failed ones included, so the wait below cannot stall on
        // a failed login.
        std::atomic<int> ready{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < kSessions; ++w) {
            // Each worker's seed is drawn in this thread when the worker is created, so the draws
            // keep a fixed order.
            workers.emplace_back([&, w, workerSeed = quint32(rng())] {
                std::mt19937 mine(workerSeed);
                const auto writeFile = [&](const QString& file) {
                    QDir().mkpath(QFileInfo(file).absolutePath());
                    QFile out(file);
                    // Sizes run from 2048 to 2048 + 4 × 5999 = 26044 bytes.
                    const QByteArray bytes = randomBytes(2048 + 4 * qsizetype(mine() % 6000));
                    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
                };
                try {
                    const std::unique_ptr<ClientSession> session =
                        LoopbackSession(port, u"admin"_s, u"s3cret!"_s);
                    ++ready;
                    if (!session)
                        return;
                    const qint32 me = session->currentUser().User_id;
                    DocumentTransfer transfer(*session);
                    for (int op = 0; !stopping; ++op) {
                        std::pair<qint32, qint32> doc{0, 0};
                        {
                            std::lock_guard lock(mutex);
                            // With no documents left, `doc` stays {0, 0} and the next operation is
                            // forced to be an add.
                            if (!documents.empty())
                                doc = documents[mine() % documents.size()];
                        }
                        // pick 0–39 adds, 40–59 checks in a new version, 60–84 moves and 85–99
                        // deletes. That is 40, 20, 25 and 15 percent.
                        const int pick = int(mine() % 100);
                        const QString file = m_dir.filePath(u"in/%1-%2-%3.bin"_s.arg(kill).arg(w).arg(op));
                        if (pick < 40 || doc.first == 0) {
                            if (!writeFile(file))
                                return;
                            const qint32 folder = folders[mine() % 2];
                            const DocumentTransfer::Added added = transfer.addFile(folder, file);
                            if (added.docId <= 0)
                                return;
                            std::lock_guard lock(mutex);
                            documents.emplace_back(added.docId, folder);
                        } else if (pick < 60) {
                            if (!writeFile(file))
                                return;
                            QString error;
                            // The result is ignored: the other session may have deleted or moved
                            // this document since it was picked.
                            transfer.checkIn(doc.second, doc.first, file, u"again"_s, &error);
                        } else if (pick < 85) {
                            // The document moves to whichever of the two folders it is not in.
                            const qint32 to = doc.second == folders[0] ? folders[1] : folders[0];
                            if (session->admin().DocMove(doc.first, doc.second, to, me)) {
                                std::lock_guard lock(mutex);
                                // Every entry with this id is updated, since duplicates of one id
                                // are not ruled out.
                                for (auto& d : documents) {
                                    if (d.first == doc.first)
                                        d.second = to;
                                }
                            }
                        } else if (session->admin().DocDelete(doc.first, doc.second, me)) {
                            std::lock_guard lock(mutex);
                            std::erase_if(documents, [&](const auto& d) { return d.first == doc.first; });
                        }
                        // Counted once the call returns, whether or not the server accepted the
                        // change.
                        ++done;
                        // The input file goes once its call returns; the stored copy is the
                        // server's own.
                        QFile::remove(file);
                    }
                } catch (const std::exception&) {
                    // the server is gone
                }
            });
        }
        // Killed some time into the work, in the middle of any call (or between two).
        for (int waited = 0; ready < kSessions && waited < 30'000; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Both workers have logged in or given up. The kill then comes 20 to 269 ms later, so it
        // can land inside any call.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + rng() % 250));
        // The kill comes before the flag, so calls in flight are cut off rather than finished.
        stop();
        stopping = true;
        for (std::thread& t : workers)
            t.join();
    }
    std::cout << done << " calls answered over " << kKills << " kills (seed " << seed << ")\n";
    // More answered calls than kills shows the rounds did real work between kills.
    ASSERT_GT(done, kKills);

    // What the last kill left: only strays, each a file a journal entry names.
    QString journal;
    // Each journal entry's name and contents are joined into one text, so a stray's name can be
    // found in either.
    for (const QString& entry : filesUnder(storage() + u"/.vellumex-uploads"_s)) {
        QFile f(entry);
        if (f.open(QIODevice::ReadOnly))
            journal += QFileInfo(entry).fileName() + u'\n' + QString::fromUtf8(f.readAll());
    }
    const auto [leftCode, left] = check();
    // Missing and damaged files must both be zero; strays are allowed at this point.
    EXPECT_TRUE(left.contains(u" 0 missing, 0 damaged,"_s)) << left.toStdString();
    for (const QString& line : left.split(u'\n')) {
        if (!line.startsWith(u"stray: "_s))
            continue;
        // A line "stray: dir/name.ext" gives "name": the part after ": ", then its file name, then
        // the text before its first dot.
        const QString name = QFileInfo(line.section(u": "_s, 1, 1)).fileName().section(u'.', 0, 0);
        // A stray is accepted only if its name is 32 characters long and appears in the journal
        // text.
        EXPECT_TRUE(name.size() == 32 && journal.contains(name)) << line.toStdString();
    }

    // The strays are removed, and that run must exit with 0.
    const auto [settleCode, settled] = check({u"--remove-strays"_s});
    EXPECT_EQ(settleCode, 0) << settled.toStdString();
    const auto [code, out] = check();
    EXPECT_EQ(code, 0) << out.toStdString();
    // After the removal the archive must report no missing, damaged or stray files.
    EXPECT_TRUE(out.contains(u" 0 missing, 0 damaged, 0 stray"_s)) << out.toStdString();
}
