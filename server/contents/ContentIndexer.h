#pragma once

#include "DbTypes.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class Tx11AdoConnection;

// Reads the text of queued versions into the index, one version per step: takes a waiting row
// (marking it Working, so no other worker takes it), expands the stored file into a temporary file,
// extracts its text, and in one transaction stores the terms and the body and marks the row with
// the outcome. A file that cannot be read is marked Unreadable with the reason; nothing a file
// holds stops the queue. A version that is no longer its document's current one is marked
// Superseded without being read.
class ContentIndexer final
{
public:
    // Runs the reading of one file (expanding it, extracting its text, making its terms), the part
    // of a step that takes the processor for long; it runs on the calling thread when not given.
    using FileWork = std::function<void(const std::function<void()>& read)>;

    // Once `stop` is set, a file being read is given up (OCR stops at once) and its row waits
    // again, as if it had not been taken.
    explicit ContentIndexer(Tx11AdoConnection& connection, FileWork fileWork = {},
                            const std::atomic<bool>* stop = nullptr);
    ContentIndexer(const ContentIndexer&) = delete;
    ContentIndexer& operator=(const ContentIndexer&) = delete;

    enum class Step
    {
        Idle,       // nothing waits
        Indexed,    // text stored (or the version holds none)
        Unreadable, // marked with its reason
        Skipped,    // superseded, deleted meanwhile, or taken by another worker
    };
    // Throws DbError when the archive cannot be reached.
    Step indexNext();

private:
    Step handle(qint32 docId, qint32 version);
    void finish(qint32 docId, qint32 version, int state, const QString& reason, int pages,
                const QStringList& terms, const QString& body);

    Tx11AdoConnection& m_connection;
    FileWork m_fileWork;
    const std::atomic<bool>* m_stop = nullptr;
};

// How many times a version is taken before it counts as unreadable: a file that stopped the
// server while it was read is not tried for ever.
inline constexpr int kMaxTextAttempts = 3;

// Queues again what `VellumexServer reindex` rebuilds: with `all`, every current version; else the
// unreadable ones and current versions that have no queue row. Returns the number now waiting.
qint64 RequeueText(Tx11AdoConnection& connection, bool all);
// Rows left Working by a server that stopped wait again (or, after kMaxTextAttempts, are marked
// unreadable). Returns how many were touched.
qint64 ResumeTextWork(Tx11AdoConnection& connection);

// What `VellumexServer check` reports: current versions whose text is not in the index.
struct MissingText
{
    qint32 docId = 0;
    qint32 version = 0;
    QString docName;
    QString state; // "not queued", "waiting", "being read", "unreadable: <reason>"
};
std::vector<MissingText> FindMissingText(Tx11AdoConnection& connection);

// The background workers of a serving server, each with its own connection, taking queued versions
// until told to stop. A worker's database steps run at a lower priority than the remote calls
// (nice 10, the lowest best-effort I/O priority); the reading of files runs on a thread of its own
// in the idle scheduling class, which gets the processor only when nothing else asks for it, so the
// remote calls never wait behind OCR, while a transaction is never held by a thread that gets no
// processor time. An idle worker looks at the queue again every `idlePoll`, or at once after
// wake().
class ContentWorkers final
{
public:
    ContentWorkers(ConnectionParams database, int count,
                   std::chrono::milliseconds idlePoll = std::chrono::milliseconds(1000));
    ~ContentWorkers();
    ContentWorkers(const ContentWorkers&) = delete;
    ContentWorkers& operator=(const ContentWorkers&) = delete;

    // Removes what servers that were killed left in the work folders, and starts the threads.
    void start();
    // Gives up the version in hand (its row waits again; OCR stops within its page) and joins the
    // threads.
    void stop();
    void wake();

private:
    void run();
    bool waitIdle();

    ConnectionParams m_database;
    int m_count;
    std::chrono::milliseconds m_idlePoll;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_woken = false;
    std::atomic<bool> m_abandon{false}; // set by stop(), read by the reading of files
    std::vector<std::thread> m_threads;
};
