// vellumex-cli: the command-line client. Local commands work on files (the stored-file container
// and checksums); remote commands talk to an archive server through the client library.

#include "ClientDataSet.h"
#include "ClientSession.h"
#include "DocSearchText.h"
#include "DocumentTransfer.h"
#include "Helpers.h"
#include "ProgramPaths.h"
#include "RemoteCatalogue.h"
#include "TDGCompressor.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

void out(const QString& text)
{
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
}

// A line for the user that is not the command's result.
void note(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

int fail(const QString& text, int code = 1)
{
    std::fprintf(stderr, "vellumex-cli: %s\n", text.toUtf8().constData());
    return code;
}

void printProgress(qint64 done, qint64 total)
{
    if (total > 0)
        std::fprintf(stderr, "\r%3d%%", int(done * 100 / total));
}

int runContainer(bool pack, const QString& source, const QString& dest)
{
    if (!QFileInfo(source).isFile())
        return fail(u"'%1' is not a readable file."_s.arg(source));
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(dest).canonicalFilePath())
        return fail(u"Source and destination must be different files."_s);
    TDGCompressor compressor;
    const bool tty = isatty(fileno(stderr));
    if (tty)
        compressor.OnProgress = printProgress;
    try {
        if (pack)
            compressor.CompressFile(source, dest);
        else
            compressor.DecompressFile(source, dest);
    } catch (const ContainerError& e) {
        if (tty)
            std::fprintf(stderr, "\r");
        return fail(QString::fromUtf8(e.what()));
    }
    if (tty)
        std::fprintf(stderr, "\r");
    out(u"%1: %2 bytes -> %3 bytes"_s.arg(dest).arg(compressor.InStreamSize).arg(compressor.OutStreamSize));
    return 0;
}

int runCrc32(const QString& file)
{
    QString error;
    const auto crc = FileCRC32(file, &error);
    if (!crc)
        return fail(u"Cannot read '%1': %2"_s.arg(file, error));
    std::printf("%08x %d\n", *crc, static_cast<qint32>(*crc));
    return 0;
}

// A password from the environment, or typed on the terminal without echo.
QString password(const QCommandLineParser& p)
{
    const QString variable = p.isSet(u"password-env"_s) ? p.value(u"password-env"_s) : u"VELLUMEX_PASSWORD"_s;
    if (qEnvironmentVariableIsSet(variable.toUtf8().constData()))
        return qEnvironmentVariable(variable.toUtf8().constData());
    if (!isatty(STDIN_FILENO))
        return {};
    std::fprintf(stderr, "Password: ");
    termios saved{};
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::string line;
    std::getline(std::cin, line);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fprintf(stderr, "\n");
    return QString::fromStdString(line);
}

// The settings file's connection, overridden by --host, --port and --ca.
ClientConnectionSettings connectionSettings(const QCommandLineParser& p)
{
    ClientConnectionSettings settings = ClientConnectionSettings::read();
    if (p.isSet(u"host"_s)) {
        settings.host = p.value(u"host"_s);
        settings.type = TConnectionType::coNetwork;
    }
    if (p.isSet(u"port"_s))
        settings.tcpPort = p.value(u"port"_s).toInt();
    if (p.isSet(u"ca"_s))
        settings.caFile = p.value(u"ca"_s);
    return settings;
}

// Connects and checks that the server is the version this client speaks to.
bool connect(ClientSession& session, const QCommandLineParser& p, QString& error)
{
    if (!session.connectTo(connectionSettings(p), &error))
        return false;
    if (!session.versionMatches()) {
        error = u"The Server version and client version are not the same."_s;
        return false;
    }
    return true;
}

// Who the command runs as; read once, so that every session of a parallel import logs in alike.
struct Credentials
{
    QString user;
    QString password;
};

int login(ClientSession& session, const QCommandLineParser& p, Credentials& credentials)
{
    QString error;
    if (!connect(session, p, error))
        return fail(u"Can't connect to Vellumex server due to the following error:\n"_s + error);
    credentials.user = p.isSet(u"user"_s) ? p.value(u"user"_s) : qEnvironmentVariable("VELLUMEX_USER");
    if (credentials.user.isEmpty())
        return fail(u"Give the user name with --user or VELLUMEX_USER."_s, 2);
    credentials.password = password(p);
    if (!session.login(credentials.user, credentials.password))
        return fail(u"Incorrect user name or password."_s);
    return 0;
}

QString flagList(const TzSecUserInfo& u)
{
    QStringList flags;
    const std::pair<bool, const char16_t*> all[] = {
        {u.secUser.CanAddGroup, u"CanAddGroup"},      {u.secUser.CanDelGroup, u"CanDelGroup"},
        {u.secUser.CanAddUser, u"CanAddUser"},        {u.secUser.CanDelUser, u"CanDelUser"},
        {u.secUser.CanEditPerm, u"CanEditPerm"},      {u.secUser.CanViewUserLog, u"CanViewUserLog"},
        {u.secFolder.CanAdd, u"Folder.CanAdd"},       {u.secFolder.CanDel, u"Folder.CanDel"},
        {u.secFolder.CanMove, u"Folder.CanMove"},     {u.secFolder.CanLock, u"Folder.CanLock"},
        {u.secFolder.CanAssign, u"Folder.CanAssign"}, {u.secDoc.CanAdd, u"Doc.CanAdd"},
        {u.secDoc.CanCopyOut, u"Doc.CanCopyOut"},     {u.secDoc.CanDel, u"Doc.CanDel"},
        {u.secDoc.CanCheck, u"Doc.CanCheck"},         {u.secDoc.CanUndo, u"Doc.CanUndo"},
        {u.secDoc.CanMove, u"Doc.CanMove"},           {u.secDoc.CanEdit, u"Doc.CanEdit"},
        {u.secDoc.CanLock, u"Doc.CanLock"},
    };
    for (const auto& [on, name] : all) {
        if (on)
            flags.append(QString::fromUtf16(name));
    }
    return flags.join(u' ');
}

// Sends the parameter text (when there is one) and reads the rows.
bool openProvider(const QString& params, ClientDataSet& rows, QString& error)
{
    if (!params.isNull())
        rows.setParams(params);
    if (!rows.open()) {
        error = rows.errorText();
        return false;
    }
    return true;
}

int folders(ClientSession& session)
{
    ClientDataSet rows(session.connection(), u"Folders"_s);
    QString error;
    if (!openProvider(QString(), rows, error))
        return fail(error);
    std::multimap<qint32, int> children;
    for (int r = 0; r < rows.recordCount(); ++r)
        children.emplace(rows.value(r, u"Parent_id"_s).toInt(), r);
    const qint32 user = session.currentUser().User_id;
    std::function<void(qint32, int)> walk = [&](qint32 parent, int depth) {
        const auto [begin, end] = children.equal_range(parent);
        for (auto it = begin; it != end; ++it) {
            const qint32 id = rows.value(it->second, u"Folder_id"_s).toInt();
            if (depth > 64 || !session.security().UserCanViewFolder(user, id, 0))
                continue;
            out(QString(depth * 2, u' ') + rows.value(it->second, u"Caption"_s).toString() +
                u"  [%1]"_s.arg(id));
            walk(id, depth + 1);
        }
    };
    walk(0, 0);
    return 0;
}

void printDocuments(const ClientDataSet& rows)
{
    out(u"Doc_id\tVer\tSize\tStatus\tName"_s);
    for (int r = 0; r < rows.recordCount(); ++r) {
        out(u"%1\t%2\t%3\t%4\t%5"_s.arg(rows.value(r, u"Doc_id"_s).toString(),
                                        rows.value(r, u"Doc_ver"_s).toString(),
                                        rows.value(r, u"Doc_size"_s).toString(),
                                        rows.value(r, u"Status_id"_s).toInt() == 1 ? u"out"_s : u"in"_s,
                                        rows.value(r, u"Doc_name"_s).toString()));
    }
    out(u"%1 document(s)"_s.arg(rows.recordCount()));
}

int list(ClientSession& session, const QString& folder)
{
    bool ok = false;
    const int id = folder.toInt(&ok);
    if (!ok)
        return fail(u"ls needs a folder id."_s, 2);
    ClientDataSet rows(session.connection(), u"DocList"_s);
    QString error;
    if (!openProvider(u"(Doc_Store.Folder_id =%1)"_s.arg(id), rows, error))
        return fail(error);
    printDocuments(rows);
    return 0;
}

int search(ClientSession& session, const QCommandLineParser& p)
{
    DocSearchCriteria c;
    c.keywords = p.value(u"keywords"_s);
    c.docName = p.value(u"name"_s);
    c.folderId = p.value(u"folder"_s).toInt();
    c.classId = p.value(u"class"_s).toInt();
    const QString status = p.value(u"status"_s);
    c.status = status == u"archived"_s ? DocSearchCriteria::Status::Archived
               : status == u"out"_s    ? DocSearchCriteria::Status::CheckedOut
                                       : DocSearchCriteria::Status::Any;
    const QString text =
        BuildDocSearchText(c, session.currentUser().User_id, session.currentUser().Parent_ID);
    if (text.isEmpty())
        return fail(u"Give at least one criterion (--keywords, --name, --folder, --class, --status)."_s, 2);
    ClientDataSet rows(session.connection(), u"Doc_Search"_s);
    QString error;
    if (!openProvider(text, rows, error))
        return fail(error);
    printDocuments(rows);
    return 0;
}

QString shown(const QVariant& v, ArgType type)
{
    if (type == ArgType::Boolean)
        return v.toBool() ? u"True"_s : u"False"_s;
    return v.toString();
}

int call(ClientSession& session, const QStringList& args)
{
    const RemoteMethod* method = FindRemoteMethod(args.value(0));
    if (!method)
        return fail(
            u"No remote method '%1' (or it is in both modules: say TdocAdmin.%1 or TdocSecurity.%1)."_s.arg(
                args.value(0)),
            2);
    QVariantList values;
    int given = 1;
    for (const RemoteArg& a : method->args) {
        if (a.dir == ArgDir::Out) {
            values.append(QVariant());
            continue;
        }
        if (given >= args.size())
            return fail(u"%1 needs a value for %2."_s.arg(method->name, a.name), 2);
        const QString text = args.at(given++);
        if (a.type == ArgType::Integer) {
            bool ok = false;
            values.append(text.toInt(&ok));
            if (!ok)
                return fail(u"%1 must be an integer."_s.arg(a.name), 2);
        } else if (a.type == ArgType::Boolean) {
            values.append(AsBoolean(text) || text == u"1"_s);
        } else {
            values.append(text);
        }
    }
    if (given < args.size())
        return fail(u"%1 takes %2 argument(s)."_s.arg(method->name).arg(given - 1), 2);
    RemoteModules modules{session.admin(), session.security()};
    const QVariant result = method->invoke(modules, values);
    if (method->result != ArgType::None)
        out(u"result: "_s + shown(result, method->result));
    for (size_t i = 0; i < method->args.size(); ++i) {
        if (method->args[i].dir != ArgDir::In)
            out(method->args[i].name + u": "_s + shown(values.at(int(i)), method->args[i].type));
    }
    return 0;
}

// A positive id from the command line; 0 when the text is none.
qint32 idArgument(const QString& text)
{
    bool ok = false;
    const int id = text.toInt(&ok);
    return ok && id > 0 ? id : 0;
}

int usage(const QString& text)
{
    return fail(text, 2);
}

// One line of text from a server message that may hold line breaks (the bilingual ones do).
QString oneLine(QString text)
{
    text.replace(u"\r\n"_s, u" "_s);
    text.replace(u'\n', u' ');
    return text.trimmed();
}

// --- what the archive holds, as this user may see it ----------------------------------------------

struct DocumentInfo
{
    qint32 id = 0;
    qint32 folder = 0;
    QString name;
    bool checkedOut = false;
    bool locked = false;
    QString holder; // who locked it or checked it out
};

struct FolderInfo
{
    qint32 id = 0;
    qint32 parent = 0;
    QString caption;
    bool locked = false;
};

QString noDocument(qint32 id)
{
    return u"There is no document %1 that you may see."_s.arg(id);
}

QString noFolder(qint32 id)
{
    return u"There is no folder %1."_s.arg(id);
}

// A document from the document list; none when it does not exist or lies in a folder the user
// may not see.
std::optional<DocumentInfo> findDocument(ClientSession& session, qint32 docId)
{
    if (docId <= 0)
        return std::nullopt;
    ClientDataSet rows(session.connection(), u"DocList"_s);
    QString error;
    if (!openProvider(u"(Doc_Store.Doc_id = %1)"_s.arg(docId), rows, error))
        throw RemoteError(error);
    if (rows.recordCount() == 0)
        return std::nullopt;
    DocumentInfo doc;
    doc.id = docId;
    doc.folder = rows.value(0, u"Folder_id"_s).toInt();
    doc.name = rows.value(0, u"Doc_name"_s).toString();
    doc.checkedOut = rows.value(0, u"Status_id"_s).toInt() == 1;
    doc.locked = rows.value(0, u"Locked"_s).toInt() != 0;
    doc.holder = rows.value(0, u"lockUserName"_s).toString();
    return doc;
}

// Every folder of the archive by id.
std::map<qint32, FolderInfo> allFolders(ClientSession& session)
{
    ClientDataSet rows(session.connection(), u"Folders"_s);
    QString error;
    if (!openProvider(QString(), rows, error))
        throw RemoteError(error);
    std::map<qint32, FolderInfo> folders;
    for (int r = 0; r < rows.recordCount(); ++r) {
        FolderInfo f;
        f.id = rows.value(r, u"Folder_id"_s).toInt();
        f.parent = rows.value(r, u"Parent_id"_s).toInt();
        f.caption = rows.value(r, u"Caption"_s).toString();
        f.locked = rows.value(r, u"Locked"_s).toInt() != 0;
        folders.emplace(f.id, f);
    }
    return folders;
}

std::optional<FolderInfo> findFolder(ClientSession& session, qint32 folderId)
{
    const std::map<qint32, FolderInfo> folders = allFolders(session);
    const auto it = folders.find(folderId);
    if (folderId <= 0 || it == folders.end())
        return std::nullopt;
    return it->second;
}

QString folderLocked(qint32 id)
{
    return u"Folder %1 is locked; unlock it first."_s.arg(id);
}

// The server leaves locks to its clients: like the desktop client, this one changes nothing in a
// locked folder, and nothing of a locked document but its lock.
std::optional<FolderInfo> changeableFolder(ClientSession& session, qint32 folderId, QString& error)
{
    const std::optional<FolderInfo> folder = findFolder(session, folderId);
    if (!folder)
        error = noFolder(folderId);
    else if (folder->locked)
        error = folderLocked(folderId);
    else
        return folder;
    return std::nullopt;
}

enum class DocumentLock
{
    Refuse,
    Allow,
};

std::optional<DocumentInfo> changeableDocument(ClientSession& session, qint32 docId, QString& error,
                                               DocumentLock lock = DocumentLock::Refuse)
{
    const std::optional<DocumentInfo> doc = findDocument(session, docId);
    if (!doc) {
        error = noDocument(docId);
        return std::nullopt;
    }
    const std::optional<FolderInfo> folder = findFolder(session, doc->folder);
    if (folder && folder->locked)
        error = u"Document %1 lies in folder %2, which is locked; unlock the folder first."_s.arg(docId).arg(
            doc->folder);
    else if (doc->locked && lock == DocumentLock::Refuse)
        error = u"Document %1 is locked by %2; unlock it first."_s.arg(docId).arg(doc->holder);
    else
        return doc;
    return std::nullopt;
}

QString checkedOutBy(const DocumentInfo& doc)
{
    return u"Document %1 is checked out by %2; check it in or undo the check-out first."_s.arg(doc.id).arg(
        doc.holder);
}

// --- adding ---------------------------------------------------------------------------------------

// Adds the files one by one with the add-one steps; a file the archive holds already, or one the
// server refuses, is reported and the rest go on. Prints each new document's id and the file.
int addFiles(ClientSession& session, qint32 folder, const QStringList& files)
{
    DocumentTransfer transfer(session);
    const bool tty = isatty(fileno(stderr));
    qint64 refused = 0;
    QElapsedTimer clock;
    clock.start();
    for (qsizetype i = 0; i < files.size(); ++i) {
        qint64 sent = 0;
        const auto progress = [&](qint64 bytes) {
            sent += bytes;
            std::fprintf(stderr, "\r[%lld/%lld] %lld KB", static_cast<long long>(i + 1),
                         static_cast<long long>(files.size()), static_cast<long long>(sent / 1024));
        };
        const DocumentTransfer::Added added =
            transfer.addFile(folder, files.at(i), tty ? DocumentTransfer::Progress(progress) : nullptr);
        if (tty)
            std::fprintf(stderr, "\r\033[K");
        if (added.docId > 0) {
            out(u"%1\t%2"_s.arg(added.docId).arg(files.at(i)));
        } else {
            ++refused;
            fail(files.at(i) + u": "_s + added.error);
        }
    }
    const double seconds = std::max(clock.nsecsElapsed() / 1e9, 1e-9);
    std::fprintf(stderr, "%lld added, %lld not added in %.2f s (%.0f documents/s)\n",
                 static_cast<long long>(files.size() - refused), static_cast<long long>(refused), seconds,
                 double(files.size() - refused) / seconds);
    return refused == 0 ? 0 : 1;
}

// add FILE... --folder ID, or the older add FOLDER_ID FILE...
int add(ClientSession& session, const QStringList& args, const QCommandLineParser& p)
{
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

// Every file of a directory (not its sub-directories), in name order: the older import form.
int importFolder(ClientSession& session, const QStringList& args)
{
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
    for (const QFileInfo& file : directory.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        files.append(file.absoluteFilePath());
    return addFiles(session, folder, files);
}

// Imports a directory tree: each sub-directory becomes a folder (a child folder of that name that
// exists already is used again, so a second run adds only what is new), each file a document. One
// session makes the folders first; the files then go through several sessions at once, because the
// adds of one session wait on each other's flushes to disk.
class TreeImport final
{
public:
    TreeImport(ClientSession& session, ClientConnectionSettings settings, Credentials credentials, int jobs)
        : m_session(session), m_settings(std::move(settings)), m_credentials(std::move(credentials)),
          m_jobs(jobs)
    {}
    TreeImport(const TreeImport&) = delete;
    TreeImport& operator=(const TreeImport&) = delete;

    int run(const FolderInfo& top, const QString& directory)
    {
        m_clock.start();
        for (const auto& entry : allFolders(m_session))
            m_children.emplace(std::pair(entry.second.parent, entry.second.caption), entry.second);
        collect(QDir(directory).absolutePath(), top.id);
        m_total = qint64(m_files.size() + m_results.size());
        for (const Result& failed : m_results)
            account(failed);
        std::vector<File> first, later;
        splitSameContent(first, later);
        addInParallel(first);
        // Each is the same content as a file of the first round: now DocExists decides about it.
        DocumentTransfer transfer(m_session);
        for (const File& file : later) {
            report(addOne(transfer, file));
            showProgress();
        }
        return summarise();
    }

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

    // The folder for a sub-directory, made when the parent has no child of that name. 0 with the
    // reason when there is none to use.
    qint32 childFolder(qint32 parent, const QString& name, QString& error)
    {
        const auto it = m_children.find(std::pair(parent, name));
        if (it != m_children.end()) {
            if (it->second.locked) {
                error = folderLocked(it->second.id);
                return 0;
            }
            return it->second.id;
        }
        const qint32 id =
            m_session.admin().FolderAdd(parent, name, QString(), m_session.currentUser().User_id);
        if (id < 1) {
            error = oneLine(m_session.admin().ErrorMessage());
            return 0;
        }
        ++m_foldersMade;
        m_children.emplace(std::pair(parent, name), FolderInfo{id, parent, name, false});
        return id;
    }

    void collect(const QString& path, qint32 folder)
    {
        const QDir dir(path);
        for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
            m_files.push_back({f.absoluteFilePath(), folder, f.size()});
        // Links to directories are not followed: they could lead back up the tree.
        const auto subdirectories = dir.entryInfoList(
            QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
        for (const QFileInfo& d : subdirectories) {
            QString error;
            const qint32 child = childFolder(folder, d.fileName(), error);
            if (child > 0) {
                collect(d.absoluteFilePath(), child);
                continue;
            }
            const QString reason = u"no folder for %1: %2"_s.arg(d.absoluteFilePath(), error);
            QDirIterator below(d.absoluteFilePath(), QDir::Files | QDir::Hidden,
                               QDirIterator::Subdirectories);
            while (below.hasNext())
                m_results.push_back({{below.next(), folder, 0}, Outcome::Failed, 0, reason});
        }
    }

    // Files of equal content in one import would each pass DocExists when sent at the same time;
    // all but the first of them wait for a second round. Only files of equal size can be equal, so
    // only those are read for their checksum here.
    void splitSameContent(std::vector<File>& first, std::vector<File>& later) const
    {
        std::map<qint64, int> sizes;
        for (const File& f : m_files)
            ++sizes[f.size];
        std::set<std::pair<qint64, quint32>> seen;
        for (const File& f : m_files) {
            std::optional<quint32> crc;
            if (sizes[f.size] > 1)
                crc = FileCRC32(f.path);
            if (crc && !seen.insert({f.size, *crc}).second)
                later.push_back(f);
            else
                first.push_back(f); // an unreadable file is reported by the add
        }
    }

    static Result addOne(DocumentTransfer& transfer, const File& file)
    {
        Result result{file, Outcome::Failed, 0, {}};
        try {
            const DocumentTransfer::Added added = transfer.addFile(file.folder, file.path);
            result.docId = added.docId;
            if (added.docId > 0)
                result.outcome = Outcome::Added;
            else if (!added.existingFolder.isEmpty())
                result.outcome = Outcome::Duplicate;
            result.detail =
                result.outcome == Outcome::Duplicate ? added.existingFolder : oneLine(added.error);
        } catch (const RemoteError& e) {
            result.detail = e.message();
        } catch (const std::exception& e) {
            result.detail = QString::fromUtf8(e.what());
        }
        return result;
    }

    void addInParallel(const std::vector<File>& files)
    {
        if (files.empty())
            return;
        std::atomic<size_t> next{0};
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<Result> finished;
        int running = int(std::min<size_t>(size_t(m_jobs), files.size()));
        QString sessionError;
        std::vector<std::thread> workers;
        for (int w = running; w > 0; --w) {
            workers.emplace_back([&] {
                const auto done = [&](std::optional<Result> result, const QString& error = {}) {
                    const std::lock_guard lock(mutex);
                    if (result)
                        finished.push_back(std::move(*result));
                    else
                        --running;
                    if (!error.isEmpty())
                        sessionError = error;
                    changed.notify_one();
                };
                try {
                    ClientSession session;
                    QString error;
                    if (!session.connectTo(m_settings, &error))
                        return done(std::nullopt, u"cannot connect: "_s + error);
                    if (!session.login(m_credentials.user, m_credentials.password))
                        return done(std::nullopt, u"Incorrect user name or password."_s);
                    DocumentTransfer transfer(session);
                    for (size_t i = next++; i < files.size(); i = next++)
                        done(addOne(transfer, files[i]));
                    done(std::nullopt);
                } catch (const std::exception& e) {
                    done(std::nullopt, QString::fromUtf8(e.what()));
                }
            });
        }
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait_for(lock, std::chrono::milliseconds(200));
            std::vector<Result> ready;
            ready.swap(finished);
            const bool over = running == 0;
            lock.unlock();
            for (const Result& r : ready)
                report(r);
            showProgress();
            lock.lock();
            if (over && finished.empty())
                break;
        }
        lock.unlock();
        for (std::thread& t : workers)
            t.join();
        // Files no session took: every session failed before it could add.
        const size_t taken = std::min(next.load(), files.size());
        for (size_t i = taken; i < files.size(); ++i)
            report({files[i], Outcome::Failed, 0, sessionError});
        if (taken == files.size() && !sessionError.isEmpty()) {
            clearProgress();
            note(u"A session could not add: "_s + sessionError);
        }
    }

    void account(const Result& r)
    {
        ++m_done;
        m_bytes += r.file.size;
        if (r.outcome == Outcome::Added)
            ++m_added;
        else
            m_notAdded.push_back(r);
    }

    void report(const Result& r)
    {
        account(r);
        if (r.outcome != Outcome::Added)
            return;
        clearProgress();
        out(u"%1\t%2"_s.arg(r.docId).arg(r.file.path));
    }

    void showProgress() const
    {
        if (!m_tty)
            return;
        const double seconds = std::max(m_clock.nsecsElapsed() / 1e9, 1e-9);
        std::fprintf(stderr, "\r[%lld/%lld] %.1f documents/s, %.1f MB/s\033[K",
                     static_cast<long long>(m_done), static_cast<long long>(m_total),
                     double(m_done) / seconds, double(m_bytes) / 1e6 / seconds);
        std::fflush(stderr);
    }

    void clearProgress() const
    {
        if (m_tty)
            std::fprintf(stderr, "\r\033[K");
    }

    int summarise()
    {
        clearProgress();
        qint64 duplicates = 0;
        for (const Result& r : m_notAdded) {
            if (r.outcome == Outcome::Duplicate) {
                ++duplicates;
                note(u"skipped %1: already stored under %2"_s.arg(r.file.path, r.detail));
            }
        }
        for (const Result& r : m_notAdded) {
            if (r.outcome == Outcome::Failed)
                note(u"failed %1: %2"_s.arg(r.file.path, r.detail));
        }
        const qint64 failed = qint64(m_notAdded.size()) - duplicates;
        const double seconds = std::max(m_clock.nsecsElapsed() / 1e9, 1e-9);
        std::fprintf(stderr,
                     "%lld added, %lld skipped as duplicate, %lld failed; %lld folder(s) made; %.2f s "
                     "(%.1f documents/s)\n",
                     static_cast<long long>(m_added), static_cast<long long>(duplicates),
                     static_cast<long long>(failed), static_cast<long long>(m_foldersMade), seconds,
                     double(m_added) / seconds);
        return failed == 0 ? 0 : 1;
    }

    ClientSession& m_session;
    const ClientConnectionSettings m_settings;
    const Credentials m_credentials;
    const int m_jobs;
    const bool m_tty = isatty(fileno(stderr));
    QElapsedTimer m_clock;
    std::map<std::pair<qint32, QString>, FolderInfo> m_children; // by parent and caption
    std::vector<File> m_files;
    std::vector<Result> m_results; // files that failed before any was sent
    std::vector<Result> m_notAdded;
    qint64 m_total = 0;
    qint64 m_done = 0;
    qint64 m_bytes = 0;
    qint64 m_added = 0;
    qint64 m_foldersMade = 0;
};

// import DIRECTORY --folder ID [--jobs N], or the older import FOLDER_ID DIRECTORY.
int importTree(ClientSession& session, const QStringList& args, const QCommandLineParser& p,
               const Credentials& credentials)
{
    if (!p.isSet(u"folder"_s))
        return importFolder(session, args);
    const qint32 folderId = idArgument(p.value(u"folder"_s));
    if (folderId == 0 || args.size() != 2)
        return usage(u"import needs DIRECTORY and --folder ID."_s);
    bool ok = true;
    const int jobs = p.isSet(u"jobs"_s) ? p.value(u"jobs"_s).toInt(&ok) : 4;
    if (!ok || jobs < 1 || jobs > 64)
        return usage(u"--jobs takes a number from 1 to 64."_s);
    if (!QFileInfo(args.at(1)).isDir())
        return usage(u"'%1' is not a directory."_s.arg(args.at(1)));
    QString error;
    const std::optional<FolderInfo> folder = changeableFolder(session, folderId, error);
    if (!folder)
        return fail(error);
    TreeImport import(session, connectionSettings(p), credentials, jobs);
    return import.run(*folder, args.at(1));
}

// --- copying out, checking out and in -------------------------------------------------------------

// get DOC_ID DEST copies the current version without checking the document out; the older
// get DOC_ID FOLDER_ID DEST checks it out unless --preview is given, as it always did.
int get(ClientSession& session, const QStringList& args, bool preview)
{
    const qint32 doc = idArgument(args.value(1));
    const bool older = args.size() == 4;
    if (doc == 0 || (args.size() != 3 && !older) || (older && idArgument(args.at(2)) == 0))
        return usage(u"get needs DOC_ID and DEST (a folder)."_s);
    const std::optional<DocumentInfo> info = findDocument(session, doc);
    if (!info)
        return fail(noDocument(doc));
    const qint32 folder = older ? idArgument(args.at(2)) : info->folder;
    DocumentTransfer transfer(session);
    QString error;
    const QString written =
        transfer.copyOut(folder, doc, info->name, args.last(), older ? preview : true, &error);
    if (written.isEmpty())
        return fail(oneLine(error));
    out(written);
    return 0;
}

int checkOut(ClientSession& session, const QStringList& args)
{
    const qint32 docId = idArgument(args.value(1));
    if (docId == 0 || args.size() != 3)
        return usage(u"checkout needs DOC_ID and DEST (a folder)."_s);
    QString error;
    const std::optional<DocumentInfo> doc = changeableDocument(session, docId, error);
    if (!doc)
        return fail(error);
    if (doc->checkedOut)
        return fail(checkedOutBy(*doc));
    DocumentTransfer transfer(session);
    const QString written = transfer.copyOut(doc->folder, docId, doc->name, args.at(2), false, &error);
    if (written.isEmpty())
        return fail(oneLine(error));
    out(written);
    return 0;
}

// checkin DOC_ID FILE, or the older checkin DOC_ID FOLDER_ID FILE.
int checkIn(ClientSession& session, const QStringList& args, const QString& remark)
{
    const qint32 docId = idArgument(args.value(1));
    QString error;
    qint32 folder = 0;
    if (args.size() == 4) {
        folder = idArgument(args.at(2));
        if (docId == 0 || folder == 0)
            return usage(u"checkin needs DOC_ID and FILE."_s);
    } else {
        if (docId == 0 || args.size() != 3)
            return usage(u"checkin needs DOC_ID and FILE."_s);
        const std::optional<DocumentInfo> doc = changeableDocument(session, docId, error);
        if (!doc)
            return fail(error);
        if (!doc->checkedOut)
            return fail(u"Document %1 is not checked out."_s.arg(docId));
        folder = doc->folder;
    }
    DocumentTransfer transfer(session);
    if (!transfer.checkIn(folder, docId, args.last(), remark, &error))
        return fail(oneLine(error));
    out(u"Checked in document %1."_s.arg(docId));
    return 0;
}

int undoCheckOut(ClientSession& session, const QStringList& args)
{
    const qint32 docId = idArgument(args.value(1));
    if (docId == 0 || args.size() != 2)
        return usage(u"undo needs DOC_ID."_s);
    QString error;
    const std::optional<DocumentInfo> doc = changeableDocument(session, docId, error);
    if (!doc)
        return fail(error);
    if (!doc->checkedOut)
        return fail(u"Document %1 is not checked out."_s.arg(docId));
    if (!session.admin().DocUndoCheckout(doc->folder, docId, session.currentUser().User_id))
        return fail(oneLine(session.admin().ErrorMessage()));
    out(u"Undid the check-out of document %1."_s.arg(docId));
    return 0;
}

// --- moving, locking, deleting ----------------------------------------------------------------------

// mv DOC_ID --to FOLDER_ID, or mv --folder ID --to PARENT_ID.
int move(ClientSession& session, const QStringList& args, const QCommandLineParser& p)
{
    const qint32 to = idArgument(p.value(u"to"_s));
    const bool ofFolder = p.isSet(u"folder"_s);
    const qint32 id = idArgument(ofFolder ? p.value(u"folder"_s) : args.value(1));
    if (to == 0 || id == 0 || args.size() != (ofFolder ? 1 : 2))
        return usage(u"mv needs DOC_ID (or --folder ID) and --to FOLDER_ID."_s);
    QString error;
    const std::optional<FolderInfo> target = changeableFolder(session, to, error);
    if (!target)
        return fail(error);
    const qint32 user = session.currentUser().User_id;
    if (ofFolder) {
        const std::optional<FolderInfo> folder = changeableFolder(session, id, error);
        if (!folder)
            return fail(error);
        if (!session.admin().FolderMove(id, to, folder->parent, user))
            return fail(oneLine(session.admin().ErrorMessage()));
        out(u"Moved folder %1 into folder %2."_s.arg(id).arg(to));
        return 0;
    }
    const std::optional<DocumentInfo> doc = changeableDocument(session, id, error);
    if (!doc)
        return fail(error);
    if (doc->folder == to)
        return fail(u"Document %1 is in folder %2 already."_s.arg(id).arg(to));
    if (!session.admin().DocMove(id, doc->folder, to, user))
        return fail(oneLine(session.admin().ErrorMessage()));
    out(u"Moved document %1 into folder %2."_s.arg(id).arg(to));
    return 0;
}

// lock DOC_ID or lock --folder ID; unlock the same. Locking what is locked already (or unlocking
// what is not) changes nothing and is not an error.
int setLock(ClientSession& session, const QStringList& args, const QCommandLineParser& p, bool lock)
{
    const QString verb = lock ? u"lock"_s : u"unlock"_s;
    const bool ofFolder = p.isSet(u"folder"_s);
    const qint32 id = idArgument(ofFolder ? p.value(u"folder"_s) : args.value(1));
    if (id == 0 || args.size() != (ofFolder ? 1 : 2))
        return usage(u"%1 needs DOC_ID or --folder ID."_s.arg(verb));
    const qint32 user = session.currentUser().User_id;
    TdocAdminClient& admin = session.admin();
    if (ofFolder) {
        const std::optional<FolderInfo> folder = findFolder(session, id);
        if (!folder)
            return fail(noFolder(id));
        if (folder->locked == lock) {
            out(u"Folder %1 is %2 already."_s.arg(id).arg(lock ? u"locked"_s : u"unlocked"_s));
            return 0;
        }
        if (!(lock ? admin.FolderLock(id, user) : admin.FolderUnlock(id, user)))
            return fail(oneLine(admin.ErrorMessage()));
        out(u"%1 folder %2."_s.arg(lock ? u"Locked"_s : u"Unlocked"_s).arg(id));
        return 0;
    }
    QString error;
    const std::optional<DocumentInfo> doc = changeableDocument(session, id, error, DocumentLock::Allow);
    if (!doc)
        return fail(error);
    if (doc->locked == lock) {
        out(u"Document %1 is %2 already."_s.arg(id).arg(lock ? u"locked"_s : u"unlocked"_s));
        return 0;
    }
    if (lock && doc->checkedOut)
        return fail(checkedOutBy(*doc));
    if (!(lock ? admin.DocLock(doc->folder, id, user) : admin.DocUnLock(doc->folder, id, user)))
        return fail(oneLine(admin.ErrorMessage()));
    out(u"%1 document %2."_s.arg(lock ? u"Locked"_s : u"Unlocked"_s).arg(id));
    return 0;
}

int removeDocument(ClientSession& session, const QStringList& args)
{
    const qint32 docId = idArgument(args.value(1));
    if (docId == 0 || args.size() != 2)
        return usage(u"rm needs DOC_ID."_s);
    QString error;
    const std::optional<DocumentInfo> doc = changeableDocument(session, docId, error);
    if (!doc)
        return fail(error);
    if (doc->checkedOut)
        return fail(checkedOutBy(*doc));
    if (!session.admin().DocDelete(docId, doc->folder, session.currentUser().User_id))
        return fail(oneLine(session.admin().ErrorMessage()));
    out(u"Deleted document %1."_s.arg(docId));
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
    if (!session.admin().FolderDelete(id, session.currentUser().User_id))
        return fail(oneLine(session.admin().ErrorMessage()));
    out(u"Deleted folder %1."_s.arg(id));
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
    const qint32 id = session.admin().FolderAdd(parent, name, QString(), session.currentUser().User_id);
    if (id < 1)
        return fail(oneLine(session.admin().ErrorMessage()));
    out(QString::number(id));
    return 0;
}

// --- history, properties, relations ---------------------------------------------------------------

// yyyymmdd as yyyy-mm-dd, hhmm as hh:mm.
QString shownDate(const QVariant& v)
{
    const QString digits = v.toString();
    return digits.size() == 8 ? digits.left(4) + u'-' + digits.mid(4, 2) + u'-' + digits.right(2) : digits;
}

QString shownTime(const QVariant& v)
{
    bool ok = false;
    const int hhmm = v.toInt(&ok);
    return ok ? u"%1:%2"_s.arg(hhmm / 100, 2, 10, QChar(u'0')).arg(hhmm % 100, 2, 10, QChar(u'0'))
              : QString();
}

int history(ClientSession& session, const QStringList& args)
{
    const qint32 docId = idArgument(args.value(1));
    if (docId == 0 || args.size() != 2)
        return usage(u"history needs DOC_ID."_s);
    if (!findDocument(session, docId))
        return fail(noDocument(docId));
    ClientDataSet rows(session.connection(), u"Doc_His"_s);
    QString error;
    if (!openProvider(u" [Doc_Ver].[Doc_id] =%1"_s.arg(docId), rows, error))
        return fail(error);
    std::vector<int> order(size_t(rows.recordCount()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return rows.value(a, u"Doc_ver"_s).toInt() < rows.value(b, u"Doc_ver"_s).toInt();
    });
    out(u"Ver\tDate\tTime\tSize\tUser\tRemark"_s);
    for (const int r : order) {
        out(u"%1\t%2\t%3\t%4\t%5\t%6"_s.arg(
            rows.value(r, u"Doc_ver"_s).toString(), shownDate(rows.value(r, u"Date_in"_s)),
            shownTime(rows.value(r, u"Time_In"_s)), rows.value(r, u"Doc_size"_s).toString(),
            rows.value(r, u"User_name"_s).toString(), rows.value(r, u"Remarks"_s).toString()));
    }
    return 0;
}

// Class field values as the archive exchanges them: "id;value|id;value".
std::map<qint32, QString> parseFieldData(const QString& text)
{
    std::map<qint32, QString> values;
    for (const QString& entry : text.split(u'|', Qt::SkipEmptyParts)) {
        const qsizetype semicolon = entry.indexOf(u';');
        values[entry.left(semicolon).trimmed().toInt()] =
            semicolon < 0 ? QString() : entry.mid(semicolon + 1);
    }
    return values;
}

QString fieldDataText(const std::map<qint32, QString>& values)
{
    QStringList entries;
    for (const auto& [field, value] : values)
        entries.append(QString::number(field) + u';' + value);
    return entries.join(u'|');
}

// The custom fields' names by id (the archive's names may end in a blank; shown trimmed).
std::map<qint32, QString> fieldNames(ClientSession& session)
{
    ClientDataSet rows(session.connection(), u"Custom_Fields"_s);
    QString error;
    if (!openProvider(QString(), rows, error))
        throw RemoteError(error);
    std::map<qint32, QString> names;
    for (int r = 0; r < rows.recordCount(); ++r)
        names[rows.value(r, u"Field_id"_s).toInt()] = rows.value(r, u"Field_name"_s).toString().trimmed();
    return names;
}

// A field named on the command line, by its id or its name; 0 with the reason when that names no
// single field.
qint32 fieldId(const std::map<qint32, QString>& names, const QString& given, QString& error)
{
    if (const qint32 id = idArgument(given); id > 0 && names.contains(id))
        return id;
    std::vector<qint32> matches;
    for (const auto& [id, name] : names) {
        if (name.compare(given.trimmed(), Qt::CaseInsensitive) == 0)
            matches.push_back(id);
    }
    if (matches.size() == 1)
        return matches.front();
    if (matches.empty()) {
        error = u"There is no class field '%1'."_s.arg(given);
    } else {
        QStringList ids;
        for (const qint32 id : matches)
            ids.append(QString::number(id));
        error = u"Fields %1 are all named '%2'; give the field's id."_s.arg(ids.join(u", "_s), given);
    }
    return 0;
}

struct Properties
{
    qint32 folder = 0;
    QString remark;
    qint32 classId = 0;
    QString className;
    QString keywords;
    QString classData;
};

std::optional<Properties> readProperties(ClientSession& session, const DocumentInfo& doc)
{
    Properties props;
    qint32 folderClass = 0;
    QString folderClassName, folderClassData;
    if (!session.admin().GetFolderDocProp(doc.folder, doc.id, session.currentUser().User_id, props.folder,
                                          props.remark, props.classId, props.className, folderClass,
                                          folderClassName, props.keywords, props.classData, folderClassData))
        return std::nullopt;
    return props;
}

// props DOC_ID shows the properties; with --remark, --keywords, --class or --field it sets those
// first and shows the result.
int properties(ClientSession& session, const QStringList& args, const QCommandLineParser& p)
{
    const qint32 docId = idArgument(args.value(1));
    if (docId == 0 || args.size() != 2)
        return usage(u"props needs DOC_ID."_s);
    const bool change =
        p.isSet(u"remark"_s) || p.isSet(u"keywords"_s) || p.isSet(u"class"_s) || p.isSet(u"field"_s);
    QString error;
    const std::optional<DocumentInfo> doc =
        change ? changeableDocument(session, docId, error) : findDocument(session, docId);
    if (!doc)
        return fail(error.isEmpty() ? noDocument(docId) : error);
    std::optional<Properties> props = readProperties(session, *doc);
    if (!props)
        return fail(oneLine(session.admin().ErrorMessage()));
    const std::map<qint32, QString> names = fieldNames(session);
    if (change) {
        Properties next = *props;
        if (p.isSet(u"remark"_s))
            next.remark = p.value(u"remark"_s);
        if (p.isSet(u"keywords"_s)) {
            // The archive keeps keywords blank-separated; ";" separates them here too.
            static const QRegularExpression separators(u"[;\\s]+"_s);
            next.keywords = p.value(u"keywords"_s).split(separators, Qt::SkipEmptyParts).join(u' ');
        }
        if (p.isSet(u"class"_s)) {
            bool ok = false;
            next.classId = p.value(u"class"_s).toInt(&ok);
            if (!ok || next.classId < 0)
                return usage(u"--class takes a class id (0 for none)."_s);
        }
        std::map<qint32, QString> values = parseFieldData(props->classData);
        for (const QString& setting : p.values(u"field"_s)) {
            const qsizetype equals = setting.indexOf(u'=');
            if (equals <= 0)
                return usage(u"--field takes NAME=VALUE."_s);
            const QString value = setting.mid(equals + 1);
            if (value.contains(u'|') || value.contains(u';'))
                return usage(u"A field's value cannot hold '|' or ';'."_s);
            const qint32 field = fieldId(names, setting.left(equals), error);
            if (field == 0)
                return usage(error);
            if (value.isEmpty())
                values.erase(field);
            else
                values[field] = value;
        }
        next.classData = fieldDataText(values);
        if (!session.admin().UpdateFolderDocProp(docId, doc->folder, next.remark, next.keywords,
                                                 next.classData, next.classId, session.currentUser().User_id))
            return fail(oneLine(session.admin().ErrorMessage()));
        props = readProperties(session, *doc);
        if (!props)
            return fail(oneLine(session.admin().ErrorMessage()));
    }
    out(u"Document: %1 %2"_s.arg(docId).arg(doc->name));
    out(u"Remark: "_s + props->remark);
    out(u"Class: "_s +
        (props->classId > 0 ? u"%1 (%2)"_s.arg(props->className).arg(props->classId) : u"none"_s));
    out(u"Keywords: "_s + props->keywords);
    for (const auto& [field, value] : parseFieldData(props->classData)) {
        const auto name = names.find(field);
        out(u"Field %1 (%2): %3"_s.arg(name == names.end() ? QString() : name->second).arg(field).arg(value));
    }
    return 0;
}

// relate DOC_ID lists the documents DOC_ID is related to; relate DOC_ID OTHER_ID relates them,
// with --remove unrelates them. A relation goes one way: from DOC_ID to OTHER_ID.
int relate(ClientSession& session, const QStringList& args, bool remove)
{
    const qint32 docId = idArgument(args.value(1));
    if (docId == 0 || (args.size() != 2 && args.size() != 3) || (remove && args.size() != 3))
        return usage(u"relate needs DOC_ID and OTHER_ID (or DOC_ID alone to list)."_s);
    if (args.size() == 2) {
        if (!findDocument(session, docId))
            return fail(noDocument(docId));
        ClientDataSet rows(session.connection(), u"Doc_Relationship"_s);
        QString error;
        if (!openProvider(u" where ([Doc_RelationShips].[Doc_id]=%1)"_s.arg(docId), rows, error))
            return fail(error);
        std::map<qint32, QString> related;
        for (int r = 0; r < rows.recordCount(); ++r)
            related.emplace(rows.value(r, u"Rel_Doc_ID"_s).toInt(), rows.value(r, u"Doc_name"_s).toString());
        out(u"Doc_id\tName"_s);
        for (const auto& [id, name] : related)
            out(u"%1\t%2"_s.arg(id).arg(name));
        out(u"%1 related document(s)"_s.arg(related.size()));
        return 0;
    }
    const qint32 otherId = idArgument(args.at(2));
    if (otherId == 0 || otherId == docId)
        return usage(u"relate needs a second document, other than the first."_s);
    QString error;
    const std::optional<DocumentInfo> doc = changeableDocument(session, docId, error);
    if (!doc)
        return fail(error);
    if (!findDocument(session, otherId))
        return fail(noDocument(otherId));
    TdocAdminClient& admin = session.admin();
    const qint32 user = session.currentUser().User_id;
    if (remove) {
        if (!admin.ISDocRelated(docId, otherId, user))
            return fail(u"Document %1 is not related to document %2."_s.arg(docId).arg(otherId));
        if (!admin.DeleteRelatedDoc(docId, otherId, doc->folder, user))
            return fail(oneLine(admin.ErrorMessage()));
        out(u"Document %1 is no longer related to document %2."_s.arg(docId).arg(otherId));
        return 0;
    }
    if (!admin.AddDocRelationShip(docId, otherId, doc->folder, user))
        return fail(oneLine(admin.ErrorMessage()));
    out(u"Document %1 is now related to document %2."_s.arg(docId).arg(otherId));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(
        u"The Vellumex command-line client.\n\n"
        u"Local commands:\n"
        u"  pack SOURCE DEST | unpack SOURCE DEST   the stored-file container\n"
        u"  crc32 FILE                              the checksum the archive compares\n"
        u"Remote commands:\n"
        u"  version | login | whoami\n"
        u"  folders                                 the folder tree with ids\n"
        u"  ls FOLDER_ID                            the documents of a folder\n"
        u"  search [--keywords W] [--name N] [--folder ID] [--class ID] [--status archived|out]\n"
        u"  call METHOD [ARG...]                    any remote method by name\n"
        u"Folders:\n"
        u"  mkdir PARENT_ID NAME                    prints the new folder's id\n"
        u"  rmdir FOLDER_ID                         an empty folder without sub-folders\n"
        u"  mv --folder ID --to PARENT_ID\n"
        u"  lock --folder ID | unlock --folder ID\n"
        u"Documents:\n"
        u"  add FILE... --folder ID                 (also: add FOLDER_ID FILE...)\n"
        u"  import DIRECTORY --folder ID [--jobs N] the whole tree; sub-directories become folders\n"
        u"                                          (also: import FOLDER_ID DIRECTORY, its files only)\n"
        u"  get DOC_ID DEST                         a copy into the folder DEST, not checked out\n"
        u"                                          (also: get DOC_ID FOLDER_ID DEST, checking out)\n"
        u"  checkout DOC_ID DEST                    check out and copy into the folder DEST\n"
        u"  checkin DOC_ID FILE [--remark TEXT]     (also: checkin DOC_ID FOLDER_ID FILE)\n"
        u"  undo DOC_ID                             undo the check-out\n"
        u"  mv DOC_ID --to FOLDER_ID\n"
        u"  lock DOC_ID | unlock DOC_ID\n"
        u"  rm DOC_ID\n"
        u"  history DOC_ID                          the stored versions\n"
        u"  props DOC_ID [--remark TEXT] [--keywords \"a;b\"] [--class ID] [--field NAME=VALUE]...\n"
        u"  relate DOC_ID [OTHER_ID [--remove]]     list, add or remove relations\n\n"
        u"The password comes from VELLUMEX_PASSWORD (or --password-env VAR), or is asked for on the "
        u"terminal; it is never echoed."_s);
    p.addHelpOption();
    p.addPositionalArgument(u"command"_s, u"The command and its arguments."_s);
    p.addOptions({
        {u"config"_s, u"The settings file (default: beside the program)."_s, u"file"_s},
        {u"host"_s, u"The server's host (default: the settings file's)."_s, u"host"_s},
        {u"port"_s, u"The server's TCP port."_s, u"port"_s},
        {u"ca"_s, u"Verify the server's TLS certificate with this CA file."_s, u"file"_s},
        {u"user"_s, u"The user name (default: VELLUMEX_USER)."_s, u"name"_s},
        {u"password-env"_s, u"Read the password from this environment variable."_s, u"var"_s},
        {u"keywords"_s, u"search: keywords, separated by blanks; props: the keywords, separated by ';'."_s,
         u"words"_s},
        {u"name"_s, u"search: the start of the document name (* matches anything)."_s, u"text"_s},
        {u"folder"_s, u"search, add, import: a folder id; mv, lock, unlock: act on this folder."_s, u"id"_s},
        {u"class"_s, u"search: a class id; props: the document's class (0: none)."_s, u"id"_s},
        {u"status"_s, u"search: archived or out."_s, u"status"_s},
        {u"preview"_s, u"get: copy for a preview, without checking the document out."_s},
        {u"remark"_s, u"checkin: the new version's remark; props: the document's remark."_s, u"text"_s},
        {u"to"_s, u"mv: the folder to move into."_s, u"id"_s},
        {u"jobs"_s, u"import: sessions adding at once (default 4)."_s, u"n"_s},
        {u"field"_s, u"props: set a class field, by name or id (repeatable; empty VALUE clears)."_s,
         u"name=value"_s},
        {u"remove"_s, u"relate: remove the relation instead of adding it."_s},
    });
    p.process(app);
    SetProgramPaths(ProgramPaths::forProgram(QCoreApplication::applicationFilePath(), p.value(u"config"_s)));

    const QStringList args = p.positionalArguments();
    const QString command = args.value(0);
    if (command == u"pack"_s || command == u"unpack"_s) {
        if (args.size() != 3)
            return usage(u"%1 needs SOURCE and DEST."_s.arg(command));
        return runContainer(command == u"pack"_s, args.at(1), args.at(2));
    }
    if (command == u"crc32"_s) {
        if (args.size() != 2)
            return usage(u"crc32 needs FILE."_s);
        return runCrc32(args.at(1));
    }

    static const QStringList remote{
        u"version"_s, u"login"_s,  u"whoami"_s,   u"folders"_s, u"ls"_s,    u"search"_s, u"call"_s,  u"add"_s,
        u"import"_s,  u"get"_s,    u"checkout"_s, u"checkin"_s, u"undo"_s,  u"mkdir"_s,  u"rmdir"_s, u"mv"_s,
        u"lock"_s,    u"unlock"_s, u"rm"_s,       u"history"_s, u"props"_s, u"relate"_s};
    if (!remote.contains(command)) {
        if (!command.isEmpty())
            fail(u"unknown command '%1'."_s.arg(command));
        std::fputs(p.helpText().toUtf8().constData(), stderr);
        return 2;
    }
    ClientSession session;
    try {
        if (command == u"version"_s) {
            QString error;
            if (!session.connectTo(connectionSettings(p), &error))
                return fail(u"Can't connect to Vellumex server due to the following error:\n"_s + error);
            out(session.admin().GetVersion());
            return 0;
        }
        Credentials credentials;
        if (const int code = login(session, p, credentials))
            return code;
        if (command == u"login"_s) {
            out(u"Logged in as "_s + session.currentUser().User_name);
            return 0;
        }
        if (command == u"whoami"_s) {
            const TzSecUserInfo& u = session.currentUser();
            out(u"User %1 (id %2, group %3)"_s.arg(u.User_name).arg(u.User_id).arg(u.Parent_ID));
            out(u"Flags: "_s + flagList(u));
            return 0;
        }
        if (command == u"folders"_s)
            return folders(session);
        if (command == u"ls"_s)
            return list(session, args.value(1));
        if (command == u"search"_s)
            return search(session, p);
        if (command == u"add"_s)
            return add(session, args, p);
        if (command == u"import"_s)
            return importTree(session, args, p, credentials);
        if (command == u"get"_s)
            return get(session, args, p.isSet(u"preview"_s));
        if (command == u"checkout"_s)
            return checkOut(session, args);
        if (command == u"checkin"_s)
            return checkIn(session, args, p.value(u"remark"_s));
        if (command == u"undo"_s)
            return undoCheckOut(session, args);
        if (command == u"mkdir"_s)
            return makeFolder(session, args);
        if (command == u"rmdir"_s)
            return removeFolder(session, args);
        if (command == u"mv"_s)
            return move(session, args, p);
        if (command == u"lock"_s || command == u"unlock"_s)
            return setLock(session, args, p, command == u"lock"_s);
        if (command == u"rm"_s)
            return removeDocument(session, args);
        if (command == u"history"_s)
            return history(session, args);
        if (command == u"props"_s)
            return properties(session, args, p);
        if (command == u"relate"_s)
            return relate(session, args, p.isSet(u"remove"_s));
        return call(session, args.mid(1));
    } catch (const RemoteError& e) {
        return fail(e.message());
    }
}
