/*
 * Implements the remote commands of the command-line client (version, login, whoami, search and
 * call) and bundles them into one CommandGroup. Each command prints through out and returns its
 * exit code: 0 on success, the result of fail on an error, with 2 passed for a wrong command line.
 * The lambdas in sessionCommands take the session and the parsed options or words from the
 * Invocation. Version builds its own connection from the parser's settings; the other commands
 * read the session's current user, connection or remote modules.
 */
#include "SessionCommands.h"

#include "CliCommand.h"
#include "CliCommon.h"
#include "ClientDataSet.h"
#include "DocSearchText.h"
#include "Helpers.h"
#include "RemoteCatalogue.h"

#include <QCommandLineParser>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace Cli {

namespace {

// Builds a space-separated list of the rights that are set, in the fixed order of the table. The
// user rights have no prefix; folder and document rights carry "Folder." or "Doc.". For example, a
// user with only CanAddUser and secDoc.CanEdit gets "CanAddUser Doc.CanEdit", and a user with no
// rights gets an empty string.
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

// Booleans print as True or False; every other type goes through QVariant::toString, so an out
// value left as a null QVariant prints as nothing.
QString shown(const QVariant& v, ArgType type)
{
    if (type == ArgType::Boolean)
        return v.toBool() ? u"True"_s : u"False"_s;
    return v.toString();
}

} // namespace

int version(ClientSession& session, const QCommandLineParser& p)
{
    QString error;
    // On a failed connection, the server's error text follows the fixed message on a new line.
    if (!session.connectTo(connectionSettings(p), &error))
        return fail(u"Can't connect to Vellumex server due to the following error:\n"_s + error);
    out(session.admin().GetVersion());
    return 0;
}

int whoami(ClientSession& session)
{
    const TzSecUserInfo& u = session.currentUser();
    // Parent_ID is what is printed as the user's group.
    out(u"User %1 (id %2, group %3)"_s.arg(u.User_name).arg(u.User_id).arg(u.Parent_ID));
    out(u"Flags: "_s + flagList(u));
    return 0;
}

// Takes one of two paths. With --text, it searches inside the documents through openContents, and
// the other criteria only narrow the result. Without --text, the criteria must produce a non-empty
// search text, or the command is a usage error (exit code 2). --folder and --class become 0 when
// they are absent or not numbers.
int search(ClientSession& session, const QCommandLineParser& p)
{
    DocSearchCriteria c;
    c.keywords = p.value(u"keywords"_s);
    c.docName = p.value(u"name"_s);
    c.folderId = p.value(u"folder"_s).toInt();
    c.classId = p.value(u"class"_s).toInt();
    const QString status = p.value(u"status"_s);
    // Only "archived" and "out" select a status; any other value, including none, means Any.
    c.status = status == u"archived"_s ? DocSearchCriteria::Status::Archived
               : status == u"out"_s    ? DocSearchCriteria::Status::CheckedOut
                                       : DocSearchCriteria::Status::Any;
    // The criteria are combined with the current user's id and group. The code below treats an
    // empty result as no criterion given.
    const QString text =
        BuildDocSearchText(c, session.currentUser().User_id, session.currentUser().Parent_ID);
    ClientDataSet rows(session.connection(), u"Doc_Search"_s);
    // This branch is tested before the empty-text check, so --text alone is accepted.
    if (p.isSet(u"text"_s)) {
        // Inside the documents, narrowed by any other criterion; best first.
        if (!rows.openContents(p.value(u"text"_s), text, session.currentUser().User_id))
            return fail(rows.errorText());
        out(u"Doc_id\tRank\tName\tSnippet"_s);
        // One tab-separated line for each hit, in the order the dataset returns them.
        for (int r = 0; r < rows.recordCount(); ++r)
            out(u"%1\t%2\t%3\t%4"_s.arg(
                rows.value(r, u"Doc_id"_s).toString(), rows.value(r, u"Text_Rank"_s).toString(),
                rows.value(r, u"Doc_name"_s).toString(), rows.value(r, u"Snippet"_s).toString()));
        out(u"%1 document(s)"_s.arg(rows.recordCount()));
        return 0;
    }
    if (text.isEmpty())
        return fail(
            u"Give at least one criterion (--text, --keywords, --name, --folder, --class, --status)."_s, 2);
    QString error;
    if (!openProvider(text, rows, error))
        return fail(error);
    printDocuments(rows);
    return 0;
}

// args[0] names the method and the rest are its input words. The values list gets one slot for
// each declared argument, in order. Out arguments get a null placeholder and use no word; every
// other argument takes the next word. For example, a method with (In Integer a, Out b, In String
// c) called as "call M 5 x" gets [5, null, "x"].
int call(ClientSession& session, const QStringList& args)
{
    const RemoteMethod* method = FindRemoteMethod(args.value(0));
    if (!method)
        return fail(
            u"No remote method '%1' (or it is in both modules: say TdocAdmin.%1 or TdocSecurity.%1)."_s.arg(
                args.value(0)),
            2);
    QVariantList values;
    // Starts at 1 because args[0] is the method name.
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
            // The converted value was already appended, but a failed conversion returns at once,
            // so it is never used.
            if (!ok)
                return fail(u"%1 must be an integer."_s.arg(a.name), 2);
        } else if (a.type == ArgType::Boolean) {
            // Any word that AsBoolean rejects and that is not "1" becomes false without an error.
            values.append(AsBoolean(text) || text == u"1"_s);
        } else {
            values.append(text);
        }
    }
    // Extra words are an error. given - 1 is the number of words consumed, which is the count of
    // non-Out arguments.
    if (given < args.size())
        return fail(u"%1 takes %2 argument(s)."_s.arg(method->name).arg(given - 1), 2);
    RemoteModules modules{session.admin(), session.security()};
    const QVariant result = method->invoke(modules, values);
    if (method->result != ArgType::None)
        out(u"result: "_s + shown(result, method->result));
    // After the call, every argument whose direction is not In is printed from its slot in values,
    // under its declared name.
    for (size_t i = 0; i < method->args.size(); ++i) {
        if (method->args[i].dir != ArgDir::In)
            out(method->args[i].name + u": "_s + shown(values.at(int(i)), method->args[i].type));
    }
    return 0;
}

// The fourth field of each entry is false only for version, which connects on its own. The login
// command does nothing beyond printing the user name.
CommandGroup sessionCommands()
{
    return {
        u"Remote commands"_s,
        {
            {u"version"_s, u"version"_s, u"the server's version (no login)"_s, false,
             [](const Invocation& c) {
                 return version(c.session, c.options);
             }},
            {u"login"_s, u"login"_s, u"check the user name and password"_s, true,
             [](const Invocation& c) {
                 out(u"Logged in as "_s + c.session.currentUser().User_name);
                 return 0;
             }},
            {u"whoami"_s, u"whoami"_s, u"the user and the user's rights"_s, true,
             [](const Invocation& c) {
                 return whoami(c.session);
             }},
            {u"search"_s,
             u"search [--text WORDS] [--keywords W] [--name N] [--folder ID] [--class ID] [--status archived|out]"_s,
             QString(), true,
             [](const Invocation& c) {
                 return search(c.session, c.options);
             }},
            {u"call"_s, u"call METHOD [ARG...]"_s, u"any remote method by name"_s, true,
             [](const Invocation& c) {
                 // mid(1) drops the word "call" itself, so call sees the method name at index 0.
                 return call(c.session, c.args.mid(1));
             }},
        },
        {}};
}

} // namespace Cli
