/*
 * Runs a directory import in stages. First the archive's folder tree is loaded, and collect walks
 * the directory, making or reusing one folder per sub-directory and listing its files. Files whose
 * content repeats an earlier file's are held back, and the rest are spread in work units over
 * parallel sessions. The held-back files then go one by one on the caller's session, so DocExists
 * can see the first copy. Every outcome passes through account, which fills the summary and the
 * counts that showProgress hands to the callback; worker results reach it only through a mutex, on
 * the calling thread.
 */
#include "FolderImport.h"

#include "DocumentTransfer.h"
#include "Helpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

using namespace Qt::Literals::StringLiterals;

FolderImport::FolderImport(ClientSession& session, ClientConnectionSettings settings, Credentials credentials,
                           int jobs, ProgressCallback progress)
    : m_session(session), m_settings(std::move(settings)), m_credentials(std::move(credentials)),
      m_jobs(jobs), m_progress(std::move(progress))
{}

FolderImport::Summary FolderImport::run(qint32 folderId, const QString& directory)
{
    // The clock starts before the folder list is read, so Summary::seconds and every Progress
    // include collecting and checksumming time.
    m_clock.start();
    // Keyed by parent id and caption, so childFolder finds an existing child of a name without a
    // server call; folders it makes go into the same map.
    for (const auto& entry : allFolders(m_session))
        m_children.emplace(std::pair(entry.second.parent, entry.second.caption), entry.second);
    collect(QDir(directory).absolutePath(), folderId);
    // Files under a sub-directory that got no folder are already failures in m_results; they count
    // toward the total and are accounted first, so done starts at their number.
    m_total = qint64(m_files.size() + m_results.size());
    for (const Result& failed : m_results)
        account(failed);
    std::vector<File> first, later;
    splitSameContent(first, later);
    addInParallel(first);
    // Each is the same content as a file of the first round: now DocExists decides about it.
    DocumentTransfer transfer(m_session);
    // These run only after the parallel round has ended, one after another on the caller's
    // session, so each meets its already stored twin and normally comes back as a duplicate.
    for (const File& file : later) {
        report(addOne(transfer, file));
        showProgress();
    }
    m_summary.seconds = m_clock.nsecsElapsed() / 1e9;
    return std::move(m_summary);
}

// The folder for a sub-directory, made when the parent has no child of that name. 0 with the
// reason when there is none to use.
qint32 FolderImport::childFolder(qint32 parent, const QString& name, QString& error)
{
    const auto it = m_children.find(std::pair(parent, name));
    if (it != m_children.end()) {
        if (it->second.locked) {
            error = folderLocked(it->second.id);
            return 0;
        }
        return it->second.id;
    }
    // A missing child is made by the caller's session as the current user; an id below 1 means the
    // server refused, and its ErrorMessage, made one line, becomes the reason.
    const qint32 id = m_session.admin().FolderAdd(parent, name, QString(), m_session.currentUser().User_id);
    if (id < 1) {
        error = oneLine(m_session.admin().ErrorMessage());
        return 0;
    }
    ++m_summary.foldersMade;
    m_children.emplace(std::pair(parent, name), FolderInfo{id, parent, name, false});
    return id;
}

void FolderImport::collect(const QString& path, qint32 folder)
{
    const QDir dir(path);
    // Hidden files are included and listing is sorted by name; the size recorded here drives
    // batching, same-content detection and the byte count.
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        m_files.push_back({f.absoluteFilePath(), folder, f.size()});
    // Links to directories are not followed: they could lead back up the tree.
    const auto subdirectories =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    // Depth-first: each sub-directory's folder is resolved and its whole tree collected before the
    // next sibling is looked at.
    for (const QFileInfo& d : subdirectories) {
        QString error;
        const qint32 child = childFolder(folder, d.fileName(), error);
        if (child > 0) {
            collect(d.absoluteFilePath(), child);
            continue;
        }
        const QString reason = u"no folder for %1: %2"_s.arg(d.absoluteFilePath(), error);
        // Without a folder the sub-tree cannot be imported, so every file below it at any depth is
        // recorded as failed with size 0 and the parent's folder id, and still counts in the
        // total.
        QDirIterator below(d.absoluteFilePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (below.hasNext())
            m_results.push_back({{below.next(), folder, 0}, Outcome::Failed, 0, reason});
    }
}

// Files of equal content in one import would each pass DocExists when sent at the same time; all
// but the first of them wait for a second round. Only files of equal size can be equal, so only
// those are read for their checksum here.
void FolderImport::splitSameContent(std::vector<File>& first, std::vector<File>& later) const
{
    // Files of a size no other file has cannot match anything, so they skip the checksum read;
    // with sizes 10, 10 and 20, only the two 10-byte files are read.
    std::map<qint64, int> sizes;
    for (const File& f : m_files)
        ++sizes[f.size];
    std::set<std::pair<qint64, quint32>> seen;
    for (const File& f : m_files) {
        std::optional<quint32> crc;
        if (sizes[f.size] > 1)
            crc = FileCRC32(f.path);
        // The first file of each size and checksum pair goes to the first round, any later one
        // with the same pair to later; a file without a checksum always goes first.
        if (crc && !seen.insert({f.size, *crc}).second)
            later.push_back(f);
        else
            first.push_back(f); // an unreadable file is reported by the add
    }
}

FolderImport::Result FolderImport::resultOf(const File& file, qint32 docId, const QString& existingFolder,
                                            const QString& error)
{
    // A document id above 0 means added; otherwise a named existing folder makes a duplicate with
    // that folder as its detail; anything else is a failure with the error made one line.
    Result result{file, Outcome::Failed, docId, {}};
    if (docId > 0)
        result.outcome = Outcome::Added;
    else if (!existingFolder.isEmpty())
        result.outcome = Outcome::Duplicate;
    result.detail = result.outcome == Outcome::Duplicate ? existingFolder : oneLine(error);
    return result;
}

FolderImport::Result FolderImport::addOne(DocumentTransfer& transfer, const File& file)
{
    // Every exception becomes a Failed result for this file alone, so one file never stops the
    // import.
    try {
        const DocumentTransfer::Added added = transfer.addFile(file.folder, file.path);
        return resultOf(file, added.docId, added.existingFolder, added.error);
    } catch (const RemoteError& e) {
        return {file, Outcome::Failed, 0, e.message()};
    } catch (const std::exception& e) {
        return {file, Outcome::Failed, 0, QString::fromUtf8(e.what())};
    }
}

std::vector<FolderImport::Result> FolderImport::addMany(DocumentTransfer& transfer,
                                                        const std::vector<File>& files)
{
    std::vector<DocumentTransfer::BatchFile> batch;
    for (const File& f : files)
        batch.push_back({f.folder, f.path});
    std::vector<Result> results;
    try {
        // One Added comes back per file in order, so index i pairs with files[i]; a throw fails
        // every file of the batch with the same reason.
        const std::vector<DocumentTransfer::Added> added = transfer.addBatch(batch);
        for (size_t i = 0; i < files.size(); ++i)
            results.push_back(resultOf(files[i], added[i].docId, added[i].existingFolder, added[i].error));
    } catch (const RemoteError& e) {
        for (const File& f : files)
            results.push_back({f, Outcome::Failed, 0, e.message()});
    } catch (const std::exception& e) {
        for (const File& f : files)
            results.push_back({f, Outcome::Failed, 0, QString::fromUtf8(e.what())});
    }
    return results;
}

// What one session sends in one call: a batch of small files, or one larger file.
std::vector<std::vector<size_t>> FolderImport::workUnits(const std::vector<File>& files) const
{
    std::vector<std::vector<size_t>> units;
    std::vector<size_t> batch;
    qint64 batchBytes = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        // A file above m_batchFileBytes, or every file when the limit is 0 or below, is a unit of
        // its own; the open batch carries on past it.
        if (m_batchFileBytes <= 0 || files[i].size > m_batchFileBytes) {
            units.push_back({i});
            continue;
        }
        // An open batch closes at m_batchFiles files or when this file would push it past
        // m_batchBytes. With the defaults, nine files of exactly 1 MiB: the first eight reach 8
        // MiB, the ninth would make 9 MiB, so it starts a second batch.
        if (!batch.empty() &&
            (int(batch.size()) >= m_batchFiles || batchBytes + files[i].size > m_batchBytes)) {
            units.push_back(std::move(batch));
            batch.clear();
            batchBytes = 0;
        }
        batch.push_back(i);
        batchBytes += files[i].size;
    }
    if (!batch.empty())
        units.push_back(std::move(batch));
    return units;
}

// The sessions take the work one unit at a time (a batch of small files, or one larger file) from
// a shared position; their results are reported here, on the calling thread, as they come.
void FolderImport::addInParallel(const std::vector<File>& files)
{
    if (files.empty())
        return;
    const std::vector<std::vector<size_t>> units = workUnits(files);
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Result> finished;
    // Never more workers than units; each worker lowers running when it ends, and the wait loop
    // below stops at 0.
    int running = int(std::min<size_t>(size_t(m_jobs), units.size()));
    QString sessionError;
    std::vector<std::thread> workers;
    for (int w = running; w > 0; --w) {
        // The lambda captures the locals by reference; they outlive every worker because all
        // threads are joined before this method returns.
        workers.emplace_back([&] {
            // Each hand-over happens under the mutex: results are appended, running drops when the
            // worker ends, and a non-empty error replaces any earlier one.
            const auto done = [&](std::vector<Result> results, bool over, const QString& error = {}) {
                const std::lock_guard lock(mutex);
                for (Result& r : results)
                    finished.push_back(std::move(r));
                if (over)
                    --running;
                if (!error.isEmpty())
                    sessionError = error;
                changed.notify_one();
            };
            try {
                ClientSession session;
                QString error;
                if (!session.connectTo(m_settings, &error))
                    return done({}, true, u"cannot connect: "_s + error);
                if (!session.login(m_credentials.user, m_credentials.password))
                    return done({}, true, u"Incorrect user name or password."_s);
                DocumentTransfer transfer(session);
                // The atomic counter gives each unit index to exactly one worker; each worker also
                // fetches once past the end when it stops, which is why taken is clamped below.
                for (size_t u = next++; u < units.size(); u = next++) {
                    const std::vector<size_t>& unit = units[u];
                    // Only a lone large file goes alone; a unit of one small file still goes
                    // through addMany.
                    if (unit.size() == 1 &&
                        (m_batchFileBytes <= 0 || files[unit.front()].size > m_batchFileBytes)) {
                        done({addOne(transfer, files[unit.front()])}, false);
                        continue;
                    }
                    std::vector<File> batch;
                    for (const size_t i : unit)
                        batch.push_back(files[i]);
                    done(addMany(transfer, batch), false);
                }
                done({}, true);
            } catch (const std::exception& e) {
                done({}, true, QString::fromUtf8(e.what()));
            }
        });
    }
    std::unique_lock lock(mutex);
    for (;;) {
        // Wakes on each hand-over or every 200 ms; results are taken under the lock but reported
        // with it released, so the progress callback never holds up a worker.
        changed.wait_for(lock, std::chrono::milliseconds(200));
        std::vector<Result> ready;
        ready.swap(finished);
        const bool over = running == 0;
        lock.unlock();
        for (const Result& r : ready)
            report(r);
        showProgress();
        lock.lock();
        // over was read together with the swap, so the loop ends only once every worker had ended
        // and nothing arrived after that.
        if (over && finished.empty())
            break;
    }
    lock.unlock();
    for (std::thread& t : workers)
        t.join();
    // Work no session took: every session failed before it could add.
    const size_t taken = std::min(next.load(), units.size());
    for (size_t u = taken; u < units.size(); ++u) {
        for (const size_t i : units[u])
            report({files[i], Outcome::Failed, 0, sessionError});
    }
    // Stored in the summary only when every unit was taken, since otherwise the error is already
    // the reason of each untaken file.
    if (taken == units.size())
        m_summary.sessionError = sessionError;
}

void FolderImport::account(const Result& r)
{
    // Failed files count too, and those failed in collect add 0 bytes.
    ++m_done;
    m_bytes += r.file.size;
    switch (r.outcome) {
    case Outcome::Added:
        m_summary.added.push_back({r.docId, r.file.path});
        break;
    case Outcome::Duplicate:
        m_summary.duplicates.push_back({r.file.path, r.detail});
        break;
    case Outcome::Failed:
        m_summary.failed.push_back({r.file.path, r.detail});
        break;
    }
}

void FolderImport::report(const Result& r)
{
    account(r);
    if (r.outcome == Outcome::Added)
        showProgress(&r);
}

void FolderImport::showProgress(const Result* added) const
{
    if (!m_progress)
        return;
    Progress progress;
    progress.done = m_done;
    progress.total = m_total;
    progress.bytes = m_bytes;
    progress.seconds = m_clock.nsecsElapsed() / 1e9;
    // Without an added file, docId stays 0 and the call is only a count.
    if (added) {
        progress.docId = added->docId;
        progress.path = added->file.path;
    }
    m_progress(progress);
}
