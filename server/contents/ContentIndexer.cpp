/*
 * Builds text indexes for stored documents, driven by the Text_Queue table. ContentWorkers runs a
 * number of threads, each with its own connection, and each thread repeatedly has a ContentIndexer
 * take one waiting row. A conditional UPDATE decides which worker gets the row. The indexer checks
 * that the row still names the document's current version. It then expands and reads the stored
 * file on an idle-priority IdleLane thread, and finally stores terms, body and the row's final
 * state in one transaction. RequeueText, ResumeTextWork and FindMissingText make administrative
 * passes over the same table.
 */
#include "ContentIndexer.h"

#include "ContentTerms.h"
#include "DocumentStorage.h"
#include "OcrReader.h"
#include "SetupData.h"
#include "TDGCompressor.h"
#include "TextExtractor.h"
#include "TextIndexStore.h"
#include "TextWorkFolder.h"
#include "Tx11AdoConnection.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>

#include <exception>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Whole seconds since the epoch; this is the value written to State_time.
qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

QString extensionOf(const QString& docName)
{
    const QString suffix = QFileInfo(docName).suffix();
    // A suffix that holds a slash or a backslash is dropped, so the expanded file's name cannot
    // step outside its temporary folder. "report.pdf" gives "pdf".
    return suffix.contains(u'/') || suffix.contains(u'\\') ? QString() : suffix;
}

constexpr int kIoprioWhoProcess = 1; // a thread id, for ioprio_set
constexpr int kIoprioClassShift = 13;
constexpr int kIoprioClassBestEffort = 2;
constexpr int kIoprioClassIdle = 3;

// The class goes into the bits from 13 up and the level into the bits below. Best effort at level
// 7 is (2 << 13) | 7 = 16391. Because the id passed is this thread's own, only the calling thread
// changes.
void setIoPriority(int ioClass, int level)
{
    syscall(SYS_ioprio_set, kIoprioWhoProcess, pid_t(syscall(SYS_gettid)),
            (ioClass << kIoprioClassShift) | level);
}

// A worker's own thread, which holds database transactions: below the remote calls, but never so
// low that a lock it holds waits for an idle processor.
void lowerThreadPriority()
{
    // A nice value of 10, applied by thread id, so only this thread changes.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
    setIoPriority(kIoprioClassBestEffort, 7);
}

// The thread that reads files: the processor and the disk only when nothing else wants them.
void idleThreadPriority()
{
    sched_param none{};
    // SCHED_IDLE takes a priority of zero. If the policy cannot be set, the thread falls back to
    // nice 19, the lowest priority.
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &none) != 0)
        setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);
    setIoPriority(kIoprioClassIdle, 0);
}

// A thread in the idle scheduling class that runs one piece of work at a time for a worker, which
// waits for it; an exception the work throws is thrown again on the worker's thread.
class IdleLane final
{
public:
    IdleLane() : m_thread([this] { loop(); }) {}
    ~IdleLane()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    IdleLane(const IdleLane&) = delete;
    IdleLane& operator=(const IdleLane&) = delete;

    // Blocks the calling worker until the lane has run this work. The work is kept by pointer,
    // which stays valid because this call does not return before m_done is set. Each worker owns
    // its lane and calls run only from its own thread.
    void run(const std::function<void()>& work)
    {
        std::unique_lock lock(m_mutex);
        m_work = &work;
        m_done = false;
        m_error = nullptr;
        m_changed.notify_all();
        // Both sides wait on the same condition variable, which is why both notify all waiters.
        m_changed.wait(lock, [this] { return m_done; });
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    void loop()
    {
        idleThreadPriority();
        std::unique_lock lock(m_mutex);
        for (;;) {
            // Wakes for work or for stopping. Pending work still runs before a stop takes effect,
            // because the loop returns only when m_work is null.
            m_changed.wait(lock, [this] { return m_stopping || m_work; });
            if (!m_work)
                return;
            const std::function<void()>* work = m_work;
            // The mutex is released while the work runs, so the destructor can take it to set
            // m_stopping.
            lock.unlock();
            std::exception_ptr error;
            try {
                (*work)();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            // m_work is cleared before m_done is set, so the loop never runs the same work twice.
            m_work = nullptr;
            m_error = error;
            m_done = true;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    const std::function<void()>* m_work = nullptr;
    bool m_done = false;
    bool m_stopping = false;
    std::exception_ptr m_error;
    std::thread m_thread; // last: it starts once the members above exist
};

struct StoredVersion
{
    QString fileName;
    QString folderMap;
    QString docName;
    // The Doc_Store version of the document, -1 until it is read; handle compares it with the
    // queued version.
    qint32 currentVersion = -1;
    QString storagePath;
};

// Expands a stored version into a temporary file and reads its text.
ExtractedText readStoredVersion(const StoredVersion& stored)
{
    ExtractedText text;
    try {
        // The name is checked before any path is built from it, so a name refused here never
        // reaches the disk.
        if (!DocumentStorage::isStoredFileName(stored.fileName))
            throw StorageError(u"The version names no stored file."_s);
        const QString& storagePath = stored.storagePath;
        const QString container =
            DocumentStorage::folderDirectory(storagePath, stored.folderMap) + u'/' + stored.fileName;
        // The folder, and the expanded file inside it, are removed when work goes out of scope
        // after extraction.
        QTemporaryDir work(TextWorkTemplate());
        if (!work.isValid())
            throw StorageError(u"No temporary folder can be made: "_s + work.errorString());
        const QString extension = extensionOf(stored.docName);
        const QString expanded =
            work.filePath(extension.isEmpty() ? u"content"_s : u"content."_s + extension);
        QString error;
        if (!FDecompress(container, expanded, &error))
            throw StorageError(u"The stored file cannot be expanded: "_s + error);
        text = ExtractText(expanded, extension);
    } catch (const StorageError& e) {
        // Storage failures and other standard exceptions become an Unreadable outcome that carries
        // their message as its reason.
        text = {ExtractedText::Outcome::Unreadable, {}, 0, QString::fromUtf8(e.what())};
    } catch (const std::exception& e) {
        text = {ExtractedText::Outcome::Unreadable, {}, 0, QString::fromUtf8(e.what())};
    }
    return text;
}

} // namespace

ContentIndexer::ContentIndexer(Tx11AdoConnection& connection, FileWork fileWork,
                               const std::atomic<bool>* stop)
    : m_connection(connection), m_fileWork(std::move(fileWork)), m_stop(stop)
{
    // Without a FileWork, the read runs directly on the calling thread.
    if (!m_fileWork)
        m_fileWork = [](const std::function<void()>& read) {
            read();
        };
}

ContentIndexer::Step ContentIndexer::indexNext()
{
    // Takes one row at a time, lowest Doc_id first, then lowest Doc_ver.
    const DbResult waiting = m_connection.query(
        u"SELECT Doc_id, Doc_ver FROM Text_Queue WHERE State = ? ORDER BY Doc_id, Doc_ver LIMIT 1"_s,
        {int(TextState::Waiting)});
    if (waiting.rows.empty())
        return Step::Idle;
    const qint32 docId = waiting.rows.front().value(0).toInt();
    const qint32 version = waiting.rows.front().value(1).toInt();
    // The State = Waiting condition turns the claim into a race with one winner. If another worker
    // changed the row between the SELECT and this UPDATE, no row is affected and this worker skips
    // it. Attempts counts every claim.
    const qint64 taken =
        m_connection
            .query(u"UPDATE Text_Queue SET State = ?, Attempts = Attempts + 1, State_time = ? "
                   u"WHERE Doc_id = ? AND Doc_ver = ? AND State = ?"_s,
                   {int(TextState::Working), now(), docId, version, int(TextState::Waiting)})
            .rowsAffected;
    if (taken != 1)
        return Step::Skipped; // another worker was faster
    // If handle throws DbError, the catch returns the row. With a limit of 3 and a row on its
    // third claim, the row becomes Unreadable; otherwise it becomes Waiting again. The State =
    // Working condition leaves alone a row whose state has already moved on.
    try {
        return handle(docId, version);
    } catch (const DbError&) {
        // Let the row wait again unless it has been tried often enough.
        m_connection.Exec(u"UPDATE Text_Queue SET State = CASE WHEN Attempts >= ? THEN CAST(? AS SMALLINT) "
                          u"ELSE CAST(? AS SMALLINT) END, "
                          u"Reason = ? WHERE Doc_id = ? AND Doc_ver = ? AND State = ?"_s,
                          {kMaxTextAttempts, int(TextState::Unreadable), int(TextState::Waiting),
                           u"The text could not be stored."_s, docId, version, int(TextState::Working)});
        // The error still reaches run, which logs it and closes the connection.
        throw;
    }
}

ContentIndexer::Step ContentIndexer::handle(qint32 docId, qint32 version)
{
    // The LEFT JOIN keeps a version whose folder row is gone; its folder map then reads as an
    // empty string.
    const DbResult r = m_connection.query(
        u"SELECT Doc_Ver.Doc_map, Folders.Map, Doc_Store.Doc_name, Doc_Store.Doc_ver FROM Doc_Ver "
        u"INNER JOIN Doc_Store ON Doc_Store.Doc_id = Doc_Ver.Doc_id "
        u"LEFT JOIN Folders ON Folders.Folder_id = Doc_Ver.Folder_ID "
        u"WHERE Doc_Ver.Doc_id = ? AND Doc_Ver.Doc_ver = ?"_s,
        {docId, version});
    if (r.rows.empty()) {
        // The document went while its row waited; its rows go with it (or went already).
        m_connection.query(u"DELETE FROM Text_Queue WHERE Doc_id = ? AND Doc_ver = ?"_s, {docId, version});
        return Step::Skipped;
    }
    const QVariantList& row = r.rows.front();
    const StoredVersion stored{row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                               row.value(3).toInt(),
                               m_connection.ReadSetting(SettingStoragePath, QString()).toString()};
    // A version that is no longer the current one in Doc_Store is marked Superseded, without
    // reading the file or storing text.
    if (stored.currentVersion != version) {
        finish(docId, version, int(TextState::Superseded), {}, 0, {}, {});
        return Step::Skipped;
    }

    ExtractedText text;
    QStringList terms;
    // The lambda runs on the lane thread while this thread waits. text and terms are written there
    // and read here only after the call returns.
    m_fileWork([&] {
        OcrReader::stopWhen(m_stop);
        text = readStoredVersion(stored);
        if (text.outcome == ExtractedText::Outcome::Text && !(m_stop && *m_stop))
            terms = IndexTerms(text.text);
    });
    // Attempts goes down by one to undo the claim's increment, so a stop does not count as a try.
    if (m_stop && *m_stop) {
        // Given up half-way: what was read says nothing about the file.
        m_connection.query(u"UPDATE Text_Queue SET State = ?, Attempts = Attempts - 1 "
                           u"WHERE Doc_id = ? AND Doc_ver = ? AND State = ?"_s,
                           {int(TextState::Waiting), docId, version, int(TextState::Working)});
        return Step::Skipped;
    }

    switch (text.outcome) {
    case ExtractedText::Outcome::Text:
        // Readable text that yields no terms is recorded as NoText, but its body is still stored.
        finish(docId, version, int(terms.isEmpty() ? TextState::NoText : TextState::Done), {}, text.pages,
               terms, text.text);
        return Step::Indexed;
    case ExtractedText::Outcome::NoText:
        finish(docId, version, int(TextState::NoText), text.reason, text.pages, {}, {});
        return Step::Indexed;
    case ExtractedText::Outcome::Unreadable:
        break;
    }
    // Unreadable leaves the switch and lands here, so a missing reason gets a default text.
    finish(docId, version, int(TextState::Unreadable),
           text.reason.isEmpty() ? u"The file cannot be read."_s : text.reason, text.pages, {}, {});
    return Step::Unreadable;
}

void ContentIndexer::finish(qint32 docId, qint32 version, int state, const QString& reason, int pages,
                            const QStringList& terms, const QString& body)
{
    // The existence check, the text store and the state update succeed or fail together.
    const bool done = m_connection.Transaction([&] {
        // A document deleted while its text was read has no row left: nothing is stored for it.
        const DbResult row = m_connection.query(
            u"SELECT State FROM Text_Queue WHERE Doc_id = ? AND Doc_ver = ?"_s, {docId, version});
        if (row.rows.empty())
            return;
        // Superseded stores nothing. Every other state passes its terms and body to
        // StoreDocumentText; for NoText and Unreadable these are empty.
        if (state != int(TextState::Superseded))
            StoreDocumentText(m_connection, docId, version, terms, body);
        // The reason is cut to 250 characters, and an empty reason becomes NULL.
        m_connection.query(u"UPDATE Text_Queue SET State = ?, Reason = ?, Pages = ?, State_time = ? "
                           u"WHERE Doc_id = ? AND Doc_ver = ?"_s,
                           {state, reason.isEmpty() ? QVariant() : QVariant(reason.left(250)), pages, now(),
                            docId, version});
    });
    // A failed transaction becomes DbError, which indexNext turns into a retry or an Unreadable
    // row.
    if (!done)
        throw DbError(m_connection.ErrorMessage());
}

qint64 RequeueText(Tx11AdoConnection& c, bool all)
{
    qint64 waiting = 0;
    const bool done = c.Transaction([&] {
        // With all set, every row except Superseded ones goes back to Waiting; otherwise only
        // Unreadable rows do. Both paths reset Attempts and Reason.
        if (all)
            c.query(u"UPDATE Text_Queue SET State = ?, Attempts = 0, Reason = NULL WHERE State <> ?"_s,
                    {int(TextState::Waiting), int(TextState::Superseded)});
        else
            c.query(u"UPDATE Text_Queue SET State = ?, Attempts = 0, Reason = NULL WHERE State = ?"_s,
                    {int(TextState::Waiting), int(TextState::Unreadable)});
        // Queues every current version that has no queue row yet, so the count below includes
        // these new rows.
        c.query(u"INSERT INTO Text_Queue (Doc_id, Doc_ver, State, Attempts, State_time, Pages) "
                u"SELECT Doc_Store.Doc_id, Doc_Store.Doc_ver, ?, 0, ?, 0 FROM Doc_Store "
                u"INNER JOIN Doc_Ver ON Doc_Ver.Doc_id = Doc_Store.Doc_id AND Doc_Ver.Doc_ver = "
                u"Doc_Store.Doc_ver "
                u"WHERE NOT EXISTS (SELECT 1 FROM Text_Queue WHERE Text_Queue.Doc_id = Doc_Store.Doc_id "
                u"AND Text_Queue.Doc_ver = Doc_Store.Doc_ver)"_s,
                {int(TextState::Waiting), now()});
        waiting = c.query(u"SELECT COUNT(*) FROM Text_Queue WHERE State = ?"_s, {int(TextState::Waiting)})
                      .rows.front()
                      .value(0)
                      .toLongLong();
    });
    if (!done)
        throw DbError(c.ErrorMessage());
    return waiting;
}

qint64 ResumeTextWork(Tx11AdoConnection& c)
{
    qint64 touched = 0;
    const bool done = c.Transaction([&] {
        // Rows left Working by an interrupted read are handled in two steps. Those that have used
        // all their attempts become Unreadable first, so the second update returns only the rest
        // to Waiting. The return value sums both updates.
        touched += c.query(u"UPDATE Text_Queue SET State = ?, Reason = ? WHERE State = ? AND Attempts >= ?"_s,
                           {int(TextState::Unreadable), u"Reading the file stopped the server."_s,
                            int(TextState::Working), kMaxTextAttempts})
                       .rowsAffected;
        touched += c.query(u"UPDATE Text_Queue SET State = ? WHERE State = ?"_s,
                           {int(TextState::Waiting), int(TextState::Working)})
                       .rowsAffected;
    });
    if (!done)
        throw DbError(c.ErrorMessage());
    return touched;
}

std::vector<MissingText> FindMissingText(Tx11AdoConnection& c)
{
    // Lists current versions that have no usable text: not queued, waiting, being read,
    // unreadable, or Done with no Text_Body row. NoText and Superseded rows are not listed.
    const DbResult r = c.query(
        u"SELECT Doc_Store.Doc_id, Doc_Store.Doc_ver, Doc_Store.Doc_name, Text_Queue.State, "
        u"Text_Queue.Reason "
        u"FROM Doc_Store INNER JOIN Doc_Ver ON Doc_Ver.Doc_id = Doc_Store.Doc_id AND Doc_Ver.Doc_ver = "
        u"Doc_Store.Doc_ver LEFT JOIN Text_Queue ON Text_Queue.Doc_id = Doc_Store.Doc_id AND "
        u"Text_Queue.Doc_ver = Doc_Store.Doc_ver WHERE Text_Queue.State IS NULL OR Text_Queue.State IN (?, "
        u"?, ?) "
        u"OR (Text_Queue.State = ? AND NOT EXISTS (SELECT 1 FROM Text_Body WHERE Text_Body.Doc_id = "
        u"Doc_Store.Doc_id AND Text_Body.Doc_ver = Doc_Store.Doc_ver)) ORDER BY Doc_Store.Doc_id"_s,
        {int(TextState::Waiting), int(TextState::Working), int(TextState::Unreadable), int(TextState::Done)});
    std::vector<MissingText> missing;
    for (const QVariantList& row : r.rows) {
        MissingText m{row.value(0).toInt(), row.value(1).toInt(), row.value(2).toString(), {}};
        // A LEFT JOIN miss gives an invalid State. The final else can only be a Done row without a
        // body.
        if (!row.value(3).isValid())
            m.state = u"not queued"_s;
        else if (row.value(3).toInt() == int(TextState::Waiting))
            m.state = u"waiting"_s;
        else if (row.value(3).toInt() == int(TextState::Working))
            m.state = u"being read"_s;
        else if (row.value(3).toInt() == int(TextState::Unreadable))
            m.state = u"unreadable: "_s + row.value(4).toString();
        else
            m.state = u"text lost"_s;
        missing.push_back(m);
    }
    return missing;
}

// A negative count means no workers.
ContentWorkers::ContentWorkers(ConnectionParams database, int count, std::chrono::milliseconds idlePoll)
    : m_database(std::move(database)), m_count(qMax(0, count)), m_idlePoll(idlePoll)
{}

ContentWorkers::~ContentWorkers()
{
    stop();
}

void ContentWorkers::start()
{
    // Leftover work folders are cleared before any worker starts, and only when workers will run.
    if (m_count > 0)
        ClearStaleTextWorkFolders();
    std::lock_guard lock(m_mutex);
    m_stopping = false;
    m_abandon = false;
    for (int i = 0; i < m_count; ++i)
        m_threads.emplace_back([this] { run(); });
}

void ContentWorkers::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // m_abandon is the atomic flag that each indexer and its file work test. Setting it makes a
    // read in progress give up rather than finish.
    m_abandon = true;
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
    // Clearing the list lets start be called again.
    m_threads.clear();
}

void ContentWorkers::wake()
{
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_wake.notify_all();
}

bool ContentWorkers::waitIdle()
{
    std::unique_lock lock(m_mutex);
    // Sleeps up to m_idlePoll, or until woken or stopping. The first waiter to return clears
    // m_woken. The result is false only when stopping.
    m_wake.wait_for(lock, m_idlePoll, [this] { return m_stopping || m_woken; });
    m_woken = false;
    return !m_stopping;
}

void ContentWorkers::run()
{
    // Priorities are set per thread, and the lane's thread sets its own idle class when it starts.
    lowerThreadPriority();
    IdleLane lane;
    const ContentIndexer::FileWork fileWork = [&lane](const std::function<void()>& read) {
        lane.run(read);
    };
    // Each worker has its own connection. It opens lazily and is reopened after a failure.
    Tx11AdoConnection connection(m_database);
    bool reported = false;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
        }
        ContentIndexer::Step step = ContentIndexer::Step::Idle;
        try {
            if (!connection.Connected() && !connection.Open())
                throw DbError(connection.ErrorMessage());
            step = ContentIndexer(connection, fileWork, &m_abandon).indexNext();
            reported = false;
        } catch (const std::exception& e) {
            // An archive not reachable yet (or not upgraded yet): look again later.
            if (!reported)
                qWarning("The text of documents cannot be read now: %s", e.what());
            // Only the first failure in a run of failures is logged; a successful step clears the
            // flag again.
            reported = true;
            connection.Close();
        }
        // After any step other than Idle the loop goes straight to the next row; it sleeps only
        // when nothing was waiting.
        if (step == ContentIndexer::Step::Idle && !waitIdle())
            return;
    }
}
