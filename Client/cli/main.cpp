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
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <termios.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

void out(const QString& text)
{
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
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

int login(ClientSession& session, const QCommandLineParser& p)
{
    QString error;
    if (!connect(session, p, error))
        return fail(u"Can't connect to Vellumex server due to the following error:\n"_s + error);
    const QString user = p.isSet(u"user"_s) ? p.value(u"user"_s) : qEnvironmentVariable("VELLUMEX_USER");
    if (user.isEmpty())
        return fail(u"Give the user name with --user or VELLUMEX_USER."_s, 2);
    if (!session.login(user, password(p)))
        return fail(u"Incorrect user name or password."_s);
    return 0;
}

QString flagList(const TzSecUserInfo& u)
{
    QStringList flags;
    const std::pair<bool, const char16_t*> all[] = {
        {u.secUser.CanAddGroup, u"CanAddGroup"},   {u.secUser.CanDelGroup, u"CanDelGroup"},
        {u.secUser.CanAddUser, u"CanAddUser"},     {u.secUser.CanDelUser, u"CanDelUser"},
        {u.secUser.CanEditPerm, u"CanEditPerm"},   {u.secUser.CanViewUserLog, u"CanViewUserLog"},
        {u.secFolder.CanAdd, u"Folder.CanAdd"},    {u.secFolder.CanDel, u"Folder.CanDel"},
        {u.secFolder.CanMove, u"Folder.CanMove"},  {u.secFolder.CanLock, u"Folder.CanLock"},
        {u.secFolder.CanAssign, u"Folder.CanAssign"}, {u.secDoc.CanAdd, u"Doc.CanAdd"},
        {u.secDoc.CanCopyOut, u"Doc.CanCopyOut"},  {u.secDoc.CanDel, u"Doc.CanDel"},
        {u.secDoc.CanCheck, u"Doc.CanCheck"},      {u.secDoc.CanUndo, u"Doc.CanUndo"},
        {u.secDoc.CanMove, u"Doc.CanMove"},        {u.secDoc.CanEdit, u"Doc.CanEdit"},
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
            out(QString(depth * 2, u' ') + rows.value(it->second, u"Caption"_s).toString() + u"  [%1]"_s.arg(id));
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
        out(u"%1\t%2\t%3\t%4\t%5"_s.arg(rows.value(r, u"Doc_id"_s).toString(), rows.value(r, u"Doc_ver"_s).toString(),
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
        return fail(u"No remote method '%1' (or it is in both modules: say TdocAdmin.%1 or TdocSecurity.%1)."_s.arg(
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

int add(ClientSession& session, const QStringList& args)
{
    const qint32 folder = idArgument(args.value(1));
    if (folder == 0 || args.size() < 3)
        return fail(u"add needs FOLDER_ID and at least one FILE."_s, 2);
    return addFiles(session, folder, args.mid(2));
}

// Every file of a directory (not its sub-directories), in name order.
int importFolder(ClientSession& session, const QStringList& args)
{
    const qint32 folder = idArgument(args.value(1));
    if (folder == 0 || args.size() != 3)
        return fail(u"import needs FOLDER_ID and DIRECTORY."_s, 2);
    const QDir directory(args.at(2));
    if (!directory.exists())
        return fail(u"'%1' is not a directory."_s.arg(args.at(2)), 2);
    QStringList files;
    for (const QFileInfo& file : directory.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        files.append(file.absoluteFilePath());
    return addFiles(session, folder, files);
}

// The name of a document the user may see, from the document list; empty when there is none.
QString documentName(ClientSession& session, qint32 docId)
{
    ClientDataSet rows(session.connection(), u"DocList"_s);
    QString error;
    if (!openProvider(u"(Doc_Store.Doc_id = %1)"_s.arg(docId), rows, error) || rows.recordCount() == 0)
        return {};
    return rows.value(0, u"Doc_name"_s).toString();
}

int get(ClientSession& session, const QStringList& args, bool preview)
{
    const qint32 doc = idArgument(args.value(1));
    const qint32 folder = idArgument(args.value(2));
    if (doc == 0 || folder == 0 || args.size() != 4)
        return fail(u"get needs DOC_ID, FOLDER_ID and DEST (a folder)."_s, 2);
    const QString name = documentName(session, doc);
    if (name.isEmpty())
        return fail(u"There is no document %1 that you may see."_s.arg(doc));
    DocumentTransfer transfer(session);
    QString error;
    const QString written = transfer.copyOut(folder, doc, name, args.at(3), preview, &error);
    if (written.isEmpty())
        return fail(error);
    out(written);
    return 0;
}

int checkIn(ClientSession& session, const QStringList& args, const QString& remark)
{
    const qint32 doc = idArgument(args.value(1));
    const qint32 folder = idArgument(args.value(2));
    if (doc == 0 || folder == 0 || args.size() != 4)
        return fail(u"checkin needs DOC_ID, FOLDER_ID and FILE."_s, 2);
    DocumentTransfer transfer(session);
    QString error;
    if (!transfer.checkIn(folder, doc, args.at(3), remark, &error))
        return fail(error);
    out(u"Checked in document %1."_s.arg(doc));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(u"The Vellumex command-line client.\n\n"
                                u"Local commands:  pack SOURCE DEST | unpack SOURCE DEST | crc32 FILE\n"
                                u"Remote commands: version | login | whoami | folders | ls FOLDER_ID | search | "
                                u"call METHOD [ARG...]\n"
                                u"Documents:       add FOLDER_ID FILE... | import FOLDER_ID DIRECTORY | "
                                u"get DOC_ID FOLDER_ID DEST | checkin DOC_ID FOLDER_ID FILE\n\n"
                                u"The password comes from VELLUMEX_PASSWORD (or --password-env VAR), or is asked "
                                u"for on the terminal; it is never echoed."_s);
    p.addHelpOption();
    p.addPositionalArgument(u"command"_s, u"The command and its arguments."_s);
    p.addOptions({
        {u"config"_s, u"The settings file (default: beside the program)."_s, u"file"_s},
        {u"host"_s, u"The server's host (default: the settings file's)."_s, u"host"_s},
        {u"port"_s, u"The server's TCP port."_s, u"port"_s},
        {u"ca"_s, u"Verify the server's TLS certificate with this CA file."_s, u"file"_s},
        {u"user"_s, u"The user name (default: VELLUMEX_USER)."_s, u"name"_s},
        {u"password-env"_s, u"Read the password from this environment variable."_s, u"var"_s},
        {u"keywords"_s, u"search: keywords, separated by blanks."_s, u"words"_s},
        {u"name"_s, u"search: the start of the document name (* matches anything)."_s, u"text"_s},
        {u"folder"_s, u"search: a folder id."_s, u"id"_s},
        {u"class"_s, u"search: a class id."_s, u"id"_s},
        {u"status"_s, u"search: archived or out."_s, u"status"_s},
        {u"preview"_s, u"get: copy for a preview, without checking the document out."_s},
        {u"remark"_s, u"checkin: the new version's remark."_s, u"text"_s},
    });
    p.process(app);
    SetProgramPaths(ProgramPaths::forProgram(QCoreApplication::applicationFilePath(), p.value(u"config"_s)));

    const QStringList args = p.positionalArguments();
    const QString command = args.value(0);
    if (command == u"pack"_s || command == u"unpack"_s) {
        if (args.size() != 3)
            return fail(u"%1 needs SOURCE and DEST."_s.arg(command), 2);
        return runContainer(command == u"pack"_s, args.at(1), args.at(2));
    }
    if (command == u"crc32"_s) {
        if (args.size() != 2)
            return fail(u"crc32 needs FILE."_s, 2);
        return runCrc32(args.at(1));
    }

    static const QStringList remote{u"version"_s, u"login"_s,  u"whoami"_s, u"folders"_s, u"ls"_s,     u"search"_s,
                                    u"call"_s,    u"add"_s,    u"import"_s, u"get"_s,     u"checkin"_s};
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
        if (const int code = login(session, p))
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
            return add(session, args);
        if (command == u"import"_s)
            return importFolder(session, args);
        if (command == u"get"_s)
            return get(session, args, p.isSet(u"preview"_s));
        if (command == u"checkin"_s)
            return checkIn(session, args, p.value(u"remark"_s));
        return call(session, args.mid(1));
    } catch (const RemoteError& e) {
        return fail(e.message());
    }
}
