// vellumex-cli: the command-line client. Local commands work on files (the stored-file container
// and checksums); remote commands talk to an archive server through the client library. This file
// reads the options and hands each command to its group.

#include "CliCommon.h"
#include "DocumentCommands.h"
#include "FolderCommands.h"
#include "LocalCommands.h"
#include "ProgramPaths.h"
#include "ReportCommands.h"
#include "SessionCommands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char* argv[])
{
    using namespace Cli;
    // Printing paints text and pictures, which needs a GUI application; without a display it runs
    // on the offscreen platform. Every other command stays a plain console program.
    bool printing = false;
    for (int i = 1; i < argc && !printing; ++i)
        printing = isReportCommand(QString::fromLocal8Bit(argv[i]));
    if (printing && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application(printing ? new QGuiApplication(argc, argv)
                                                           : new QCoreApplication(argc, argv));
    QCoreApplication& app = *application;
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
        u"  relate DOC_ID [OTHER_ID [--remove]]     list, add or remove relations\n"
        u"Printing (to PDF, with the definitions of the program's Reports folder):\n"
        u"  label --serial N [--count K] [--title T] [--date D] [--attachments A] [--logo FILE] --pdf OUT\n"
        u"                                          K labels from serial N, one a page; the stored\n"
        u"                                          serial advances to N+K-1 (a lower N is refused)\n"
        u"  report folder ID [--subfolders] [--lang ar|en] --pdf OUT\n"
        u"  report history DOC_ID [--lang ar|en] --pdf OUT\n"
        u"  report log USER_ID [--from D] [--to D] [--lang ar|en] --pdf OUT   dates as yyyy-mm-dd\n\n"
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
        {u"to"_s, u"mv: the folder to move into; report log: the last day (yyyy-mm-dd)."_s, u"id"_s},
        {u"jobs"_s, u"import: sessions adding at once (default 4)."_s, u"n"_s},
        {u"field"_s, u"props: set a class field, by name or id (repeatable; empty VALUE clears)."_s,
         u"name=value"_s},
        {u"remove"_s, u"relate: remove the relation instead of adding it."_s},
        {u"pdf"_s, u"label, report: the PDF file to write."_s, u"file"_s},
        {u"serial"_s, u"label: the first serial."_s, u"n"_s},
        {u"count"_s, u"label: how many labels (default 1)."_s, u"k"_s},
        {u"title"_s, u"label: the title (default: the last one used)."_s, u"text"_s},
        {u"date"_s, u"label: the date (default today)."_s, u"yyyy-mm-dd"_s},
        {u"attachments"_s, u"label: the attachments note."_s, u"text"_s},
        {u"logo"_s, u"label: the logo picture (default: the stored one)."_s, u"file"_s},
        {u"subfolders"_s, u"report folder: with every subfolder."_s},
        {u"lang"_s, u"report: ar or en (default en)."_s, u"lang"_s},
        {u"from"_s, u"report log: the first day."_s, u"yyyy-mm-dd"_s},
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

    static const QStringList remote{u"version"_s,  u"login"_s,   u"whoami"_s, u"folders"_s, u"ls"_s,
                                    u"search"_s,   u"call"_s,    u"add"_s,    u"import"_s,  u"get"_s,
                                    u"checkout"_s, u"checkin"_s, u"undo"_s,   u"mkdir"_s,   u"rmdir"_s,
                                    u"mv"_s,       u"lock"_s,    u"unlock"_s, u"rm"_s,      u"history"_s,
                                    u"props"_s,    u"relate"_s,  u"label"_s,  u"report"_s};
    if (!remote.contains(command)) {
        if (!command.isEmpty())
            fail(u"unknown command '%1'."_s.arg(command));
        std::fputs(p.helpText().toUtf8().constData(), stderr);
        return 2;
    }
    ClientSession session;
    try {
        if (command == u"version"_s)
            return version(session, p);
        Credentials credentials;
        if (const int code = login(session, p, credentials))
            return code;
        if (command == u"login"_s) {
            out(u"Logged in as "_s + session.currentUser().User_name);
            return 0;
        }
        if (command == u"whoami"_s)
            return whoami(session);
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
        if (command == u"label"_s)
            return printLabels(session, p);
        if (command == u"report"_s)
            return printReport(session, args, p);
        if (command == u"relate"_s)
            return relate(session, args, p.isSet(u"remove"_s));
        return call(session, args.mid(1));
    } catch (const RemoteError& e) {
        return fail(e.message());
    }
}
