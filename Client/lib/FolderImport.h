#pragma once

#include "ArchiveFolders.h"
#include "ClientSession.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class DocumentTransfer;

// Imports a directory tree: each sub-directory becomes a folder (a child folder of that name that
// exists already is used again, so a second run adds only what is new), each file a document. One
// session makes the folders first; the files then go through several sessions at once, because the
// adds of one session wait on each other's flushes to disk.
class FolderImport final
{
public:
    // Where the import stands. Handed to the progress callback on the thread that runs the import:
    // after each file added (with its document and path) and between batches (without).
    struct Progress
    {
        qint64 done = 0;    // files settled: added, skipped or failed
        qint64 total = 0;   // files found
        qint64 bytes = 0;   // the size of the files settled
        double seconds = 0; // since the import began
        qint32 docId = 0;   // the document just added; 0 when this is only a count
        QString path;       // the file of that document
    };
    using ProgressCallback = std::function<void(const Progress&)>;

    struct Added
    {
        qint32 docId = 0;
        QString path;
    };
    struct Duplicate
    {
        QString path;
        QString storedUnder; // the folder that holds this content already
    };
    struct Failure
    {
        QString path;
        QString reason;
    };
    struct Summary
    {
        std::vector<Added> added;
        std::vector<Duplicate> duplicates;
        std::vector<Failure> failed;
        qint64 foldersMade = 0;
        // A session that could not start while the other sessions took every file; when no
        // session could start, the files fail with this as their reason instead.
        QString sessionError;
        double seconds = 0;
    };

    // `session` is logged in and makes the folders; the parallel sessions connect with `settings`
    // and log in with `credentials`. `jobs` is how many sessions add at once.
    FolderImport(ClientSession& session, ClientConnectionSettings settings, Credentials credentials, int jobs,
                 ProgressCallback progress = {});
    FolderImport(const FolderImport&) = delete;
    FolderImport& operator=(const FolderImport&) = delete;

    // Files up to `fileBytes` go to the server in batches of at most `files` files and `bytes`
    // bytes, each stored in one transaction; larger files go one by one. A `fileBytes` of 0 sends
    // every file alone.
    void setBatchLimits(qint64 fileBytes, int files, qint64 bytes)
    {
        m_batchFileBytes = fileBytes;
        m_batchFiles = std::max(1, files);
        m_batchBytes = bytes;
    }

    // Imports the tree under `directory` into the folder `folderId`; runs once. Throws RemoteError
    // when the connection of `session` fails.
    Summary run(qint32 folderId, const QString& directory);

private:
    struct File
    {
        QString path;
        qint32 folder = 0;
        qint64 size = 0;
    };
    enum class Outcome
    {
        Added,
        Duplicate,
        Failed,
    };
    struct Result
    {
        File file;
        Outcome outcome = Outcome::Failed;
        qint32 docId = 0;
        QString detail; // where the content is stored already, or why the file was not added
    };

    qint32 childFolder(qint32 parent, const QString& name, QString& error);
    void collect(const QString& path, qint32 folder);
    void splitSameContent(std::vector<File>& first, std::vector<File>& later) const;
    static Result addOne(DocumentTransfer& transfer, const File& file);
    static Result resultOf(const File& file, qint32 docId, const QString& existingFolder,
                           const QString& error);
    static std::vector<Result> addMany(DocumentTransfer& transfer, const std::vector<File>& files);
    std::vector<std::vector<size_t>> workUnits(const std::vector<File>& files) const;
    void addInParallel(const std::vector<File>& files);
    void account(const Result& r);
    void report(const Result& r);
    void showProgress(const Result* added = nullptr) const;

    ClientSession& m_session;
    const ClientConnectionSettings m_settings;
    const Credentials m_credentials;
    const int m_jobs;
    const ProgressCallback m_progress;
    QElapsedTimer m_clock;
    std::map<std::pair<qint32, QString>, FolderInfo> m_children; // by parent and caption
    std::vector<File> m_files;
    std::vector<Result> m_results; // files that failed before any was sent
    Summary m_summary;
    qint64 m_total = 0;
    qint64 m_done = 0;
    qint64 m_bytes = 0;
    qint64 m_batchFileBytes = 1 << 20;
    int m_batchFiles = 128;
    qint64 m_batchBytes = 8 << 20;
};
