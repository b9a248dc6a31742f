/*
 * Implements the folder commands and registers them in one command group. Each command first
 * checks its arguments, then asks `changeableFolder` about the target folder before it changes
 * anything, and only then calls the server. `add` and the older `import` form both go through
 * `addFiles`, which sends files one at a time. The tree form of `import` hands the work to
 * `FolderImport`, which runs several jobs at once and reports back through a callback that prints
 * each document and a progress line. A run with any refused or failed file returns 1.
 */
#include "FolderCommands.h"

#include "CliCommand.h"
#include "CliCommon.h"
#include "ClientDataSet.h"
#include "DocumentTransfer.h"
#include "FolderImport.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace Cli {

namespace {

// Adds the files one by one with the add-one steps; a file the archive holds already, or one the
// server refuses, is reported and the rest go on. Prints each new document's id and the file.
int addFiles(ClientSession& session, qint32 folder, const QStringList& files)
{
    // One transfer object serves every file in the list.
    DocumentTransfer transfer(session);
    // On a terminal each file gets a progress callback; otherwise `nullptr` is passed and nothing
    // is drawn.
    const bool tty = showsProgress();
    qint64 refused = 0;
    QElapsedTimer clock;
    clock.start();
    for (qsizetype i = 0; i < files.size(); ++i) {
        // `sent` starts again at zero for each file, so the count shown is for the current file
        // only. For example, 3000 bytes into file 2 of 5 shows "[2/5] 2 KB", because 3000/1024
        // truncates to 2.
        qint64 sent = 0;
        const auto showSent = [&](qint64 bytes) {
            sent += bytes;
            progress(u"\r[%1/%2] %3 KB"_s.arg(i + 1).arg(files.size()).arg(sent / 1024));
        };
        const DocumentTransfer::Added added =
            transfer.addFile(folder, files.at(i), tty ? DocumentTransfer::Progress(showSent) : nullptr);
        // Clears the progress line so the result line that follows starts clean.
        if (tty)
            progress(u"\r\033[K"_s);
        if (added.docId > 0) {
            out(u"%1\t%2"_s.arg(added.docId).arg(files.at(i)));
        } else {
            // A refused file is counted and reported, and the loop goes on with the next file.
            ++refused;
            fail(files.at(i) + u": "_s + added.error);
        }
    }
    // Clamped to a nanosecond so a run that takes no measurable time does not divide by zero.
    const double seconds = std::max(clock.nsecsElapsed() / 1e9, 1e-9);
    note(u"%1 added, %2 not added in %3 s (%4 documents/s)"_s.arg(files.size() - refused)
             .arg(refused)
             .arg(seconds, 0, 'f', 2)
             .arg(double(files.size() - refused) / seconds, 0, 'f', 0));
    // One refused file is enough to make the exit code 1.
    return refused == 0 ? 0 : 1;
}

// Every file of a directory (not its sub-directories), in name order: the older import form.
int importFolder(ClientSession& session, const QStringList& args)
{
    // The older form needs exactly three arguments: the command, the folder id and the directory.
    // A folder id of 0 is taken as invalid.
    const qint32 folder = idArgument(args.value(1));
    if (folder == 0 || args.size() != 3)
        return usage(u"import needs DIRECTORY and --folder ID."_s);
    const QDir directory(args.at(2));
    if (!directory.exists())
        return usage(u"'%1' is not a directory."_s.arg(args.at(2)));
    QString error;
    if (!changeableFolder(session, folder, error))
        return fail(error);
    QStringList files;
    // Only the directory's own files are taken, hidden ones included, sorted by name.
    // Sub-directories are left out.
    for (const QFileInfo& file : directory.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        files.append(file.absoluteFilePath());
    // An empty directory still reaches `addFiles`, which prints "0 added" and returns 0.
    return addFiles(session, folder, files);
}

} // namespace

int folders(ClientSession& session)
{
    // Every folder row is loaded at once, and the tree is built here in memory.
    ClientDataSet rows(session.connection(), u"Folders"_s);
    QString error;
    if (!openProvider(QString(), rows, error))
        return fail(error);
    // Maps each parent id to its child rows. The walk starts at parent 0, so only folders
    // reachable from parent 0 are printed.
    std::multimap<qint32, int> children;
    for (int r = 0; r < rows.recordCount(); ++r)
        children.emplace(rows.value(r, u"Parent_id"_s).toInt(), r);
    const qint32 user = session.currentUser().User_id;
    // The lambda is held in a `std::function` so that it can call itself.
    std::function<void(qint32, int)> walk = [&](qint32 parent, int depth) {
        const auto [begin, end] = children.equal_range(parent);
        for (auto it = begin; it != end; ++it) {
            const qint32 id = rows.value(it->second, u"Folder_id"_s).toInt();
            // Depths above 64 are cut off so a cycle in the parent links cannot recurse forever. A
            // folder the user may not view is skipped along with its whole subtree, because `walk`
            // is never called for it.
            if (depth > 64 || !session.security().UserCanViewFolder(user, id, 0))
                continue;
            // Indents two spaces per level. A folder at depth 2 with id 17 prints as four spaces,
            // its caption, then "  [17]".
            out(QString(depth * 2, u' ') + rows.value(it->second, u"Caption"_s).toString() +
                u"  [%1]"_s.arg(id));
            walk(id, depth + 1);
        }
    };
    walk(0, 0);
    return 0;
}

int list(ClientSession& session, const QString& folder)
{
    bool ok = false;
    // Unlike the other commands this uses a plain `toInt`; text that is not a number fails with
    // exit code 2.
    const int id = folder.toInt(&ok);
    if (!ok)
        return fail(u"ls needs a folder id."_s, 2);
    ClientDataSet rows(session.connection(), u"DocList"_s);
    QString error;
    // The id goes into the filter as a parsed integer, so only a number reaches the criteria text.
    if (!openProvider(u"(Doc_Store.Folder_id =%1)"_s.arg(id), rows, error))
        return fail(error);
    printDocuments(rows);
    return 0;
}

int makeFolder(ClientSession& session, const QStringList& args)
{
    const qint32 parent = idArgument(args.value(1));
    const QString name = args.value(2).trimmed();
    if (parent == 0 || name.isEmpty() || args.size() != 3)
        return usage(u"mkdir needs PARENT_ID and NAME."_s);
    QString error;
    if (!changeableFolder(session, parent, error))
        return fail(error);
    // A returned id below 1 means the server did not make the folder; its error message is folded
    // onto one line.
    const qint32 id = session.admin().FolderAdd(parent, name, QString(), session.currentUser().User_id);
    if (id < 1)
        return fail(oneLine(session.admin().ErrorMessage()));
    out(QString::number(id));
    return 0;
}

int removeFolder(ClientSession& session, const QStringList& args)
{
    const qint32 id = idArgument(args.value(1));
    if (id == 0 || args.size() != 2)
        return usage(u"rmdir needs FOLDER_ID."_s);
    QString error;
    if (!changeableFolder(session, id, error))
        return fail(error);
    // Whether the folder may be deleted is left to the server; a refusal comes back as its error
    // message.
    if (!session.admin().FolderDelete(id, session.currentUser().User_id))
        return fail(oneLine(session.admin().ErrorMessage()));
    out(u"Deleted folder %1."_s.arg(id));
    return 0;
}

int add(ClientSession& session, const QStringList& args, const QCommandLineParser& p)
{
    // With `--folder`, every positional argument after the command is a file. Without it,
    // `args[1]` is the folder. For example, "add 12 a.txt b.txt" adds a.txt and b.txt to folder
    // 12.
    const bool named = p.isSet(u"folder"_s);
    const qint32 folder = idArgument(named ? p.value(u"folder"_s) : args.value(1));
    const QStringList files = args.mid(named ? 1 : 2);
    if (folder == 0 || files.isEmpty())
        return usage(u"add needs at least one FILE and --folder ID."_s);
    QString error;
    if (!changeableFolder(session, folder, error))
        return fail(error);
    return addFiles(session, folder, files);
}

int importTree(ClientSession& session, const QStringList& args, const QCommandLineParser& p,
               const Credentials& credentials)
{
    // Without `--folder`, the older "import FOLDER_ID DIRECTORY" form is used.
    if (!p.isSet(u"folder"_s))
        return importFolder(session, args);
    const qint32 folderId = idArgument(p.value(u"folder"_s));
    // The tree form takes exactly the command and the directory as positional arguments.
    if (folderId == 0 || args.size() != 2)
        return usage(u"import needs DIRECTORY and --folder ID."_s);
    bool ok = true;
    // `ok` starts true so an option left unset passes the checks below. `--jobs` defaults to 4.
    const int jobs = p.isSet(u"jobs"_s) ? p.value(u"jobs"_s).toInt(&ok) : 4;
    if (!ok || jobs < 1 || jobs > 64)
        return usage(u"--jobs takes a number from 1 to 64."_s);
    // `--batch-kb` defaults to 1024, and 0 is allowed.
    const qint64 batchKb = p.isSet(u"batch-kb"_s) ? p.value(u"batch-kb"_s).toLongLong(&ok) : 1024;
    if (!ok || batchKb < 0 || batchKb > 64 * 1024)
        return usage(u"--batch-kb takes a number from 0 to 65536."_s);
    if (!QFileInfo(args.at(1)).isDir())
        return usage(u"'%1' is not a directory."_s.arg(args.at(1)));
    QString error;
    const std::optional<FolderInfo> folder = changeableFolder(session, folderId, error);
    if (!folder)
        return fail(error);
    // On a terminal one line, rewritten as the import goes, shows how far it is; each document
    // added is printed with its file.
    const bool tty = showsProgress();
    const auto clearProgress = [tty] {
        if (tty)
            progress(u"\r\033[K"_s);
    };
    // The callback gets either a finished document (`docId > 0`), which is always printed, or a
    // progress tick, which is drawn only on a terminal.
    const auto onProgress = [&](const FolderImport::Progress& at) {
        if (at.docId > 0) {
            clearProgress();
            out(u"%1\t%2"_s.arg(at.docId).arg(at.path));
            return;
        }
        if (!tty)
            return;
        const double seconds = std::max(at.seconds, 1e-9);
        // For example, 50 of 200 done in 10 s with 25,000,000 bytes shows "[50/200] 5.0
        // documents/s, 2.5 MB/s".
        progress(u"\r[%1/%2] %3 documents/s, %4 MB/s\033[K"_s.arg(at.done)
                     .arg(at.total)
                     .arg(double(at.done) / seconds, 0, 'f', 1)
                     .arg(double(at.bytes) / 1e6 / seconds, 0, 'f', 1));
    };
    FolderImport import(session, connectionSettings(p), credentials, jobs, onProgress);
    // A batch holds up to 128 files and 8 MiB, or one file when that is larger.
    import.setBatchLimits(batchKb * 1024, 128, std::max<qint64>(8 << 20, batchKb * 1024));
    const FolderImport::Summary summary = import.run(folder->id, args.at(1));
    clearProgress();
    // A session error and any duplicates are only reported. The exit code depends on failed files
    // alone.
    if (!summary.sessionError.isEmpty())
        note(u"A session could not add: "_s + summary.sessionError);
    for (const FolderImport::Duplicate& d : summary.duplicates)
        note(u"skipped %1: already stored under %2"_s.arg(d.path, d.storedUnder));
    for (const FolderImport::Failure& f : summary.failed)
        note(u"failed %1: %2"_s.arg(f.path, f.reason));
    const double seconds = std::max(summary.seconds, 1e-9);
    note(u"%1 added, %2 skipped as duplicate, %3 failed; %4 folder(s) made; %5 s (%6 documents/s)"_s
             .arg(summary.added.size())
             .arg(summary.duplicates.size())
             .arg(summary.failed.size())
             .arg(summary.foldersMade)
             .arg(seconds, 0, 'f', 2)
             .arg(double(summary.added.size()) / seconds, 0, 'f', 1));
    return summary.failed.empty() ? 0 : 1;
}

// Each entry lists the name, the synopsis, the help text, a flag and the handler. The trailing
// `{}` adds no options of this group's own.
CommandGroup folderCommands()
{
    return {u"Folders"_s,
            {
                {u"folders"_s, u"folders"_s, u"the folder tree with ids"_s, true,
                 [](const Invocation& c) {
                     return folders(c.session);
                 }},
                {u"ls"_s, u"ls FOLDER_ID"_s, u"the documents of a folder"_s, true,
                 [](const Invocation& c) {
                     return list(c.session, c.args.value(1));
                 }},
                {u"mkdir"_s, u"mkdir PARENT_ID NAME"_s, u"prints the new folder's id"_s, true,
                 [](const Invocation& c) {
                     return makeFolder(c.session, c.args);
                 }},
                {u"rmdir"_s, u"rmdir FOLDER_ID"_s, u"an empty folder without sub-folders"_s, true,
                 [](const Invocation& c) {
                     return removeFolder(c.session, c.args);
                 }},
                {u"add"_s, u"add FILE... --folder ID"_s, u"(also: add FOLDER_ID FILE...)"_s, true,
                 [](const Invocation& c) {
                     return add(c.session, c.args, c.options);
                 }},
                {u"import"_s, u"import DIRECTORY --folder ID [--jobs N]"_s,
                 u"the whole tree; sub-directories become folders\n"
                 u"(also: import FOLDER_ID DIRECTORY, its files only)"_s,
                 true,
                 [](const Invocation& c) {
                     return importTree(c.session, c.args, c.options, c.credentials);
                 }},
            },
            {}};
}

} // namespace Cli
