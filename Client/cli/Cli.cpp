/*
 * Runs the command-line client. It gathers every command group into one table, registers the
 * shared and per-group options on a single QCommandLineParser, builds the help from the table, and
 * sends the first positional argument to its command's handler. run goes through these steps in
 * order: parse, help, program paths, lookup, login when the command needs it, then the handler,
 * with a RemoteError turned into a failure. needsGuiApplication looks in the same table before
 * run, so the caller can choose the application type.
 */
#include "Cli.h"

#include "CliCommand.h"
#include "CliCommon.h"
#include "ProgramPaths.h"

#include <QCommandLineParser>

using namespace Qt::Literals::StringLiterals;

namespace Cli {

std::vector<CommandGroup> allCommandGroups()
{
    // This order is the order of the help and of the lookup: findCommand returns the first match,
    // so an earlier group wins when two share a name.
    return {localCommands(),  sessionCommands(), folderCommands(), documentCommands(),
            reportCommands(), scanCommands(),    adminCommands()};
}

namespace {

// The width of the help's form column.
constexpr qsizetype kUsageWidth = 40;

// The options of the connection and the login, and those the everyday commands share.
QList<QCommandLineOption> commonOptions()
{
    // Options specific to one group are added after these in run.
    return {
        {u"config"_s, u"The settings file (default: beside the program)."_s, u"file"_s},
        {u"host"_s, u"The server's host (default: the settings file's)."_s, u"host"_s},
        {u"port"_s, u"The server's TCP port."_s, u"port"_s},
        {u"ca"_s, u"Verify the server's TLS certificate with this CA file."_s, u"file"_s},
        {u"user"_s, u"The user name (default: VELLUMEX_USER)."_s, u"name"_s},
        {u"password-env"_s,
         u"Read the password from this environment variable (user add, user passwd: the new one)."_s,
         u"var"_s},
        {u"keywords"_s, u"search: keywords, separated by blanks; props: the keywords, separated by ';'."_s,
         u"words"_s},
        {u"text"_s, u"search: words inside the documents (every word must occur; best matches first)."_s,
         u"words"_s},
        {u"name"_s, u"search: the start of the document name (* matches anything)."_s, u"text"_s},
        {u"folder"_s,
         u"search, add, import, effective: a folder id; mv, lock, unlock: act on this folder; perms: the "
         u"folder mask."_s,
         u"id"_s},
        {u"class"_s, u"search: a class id; props: the document's class (0: none)."_s, u"id"_s},
        {u"status"_s, u"search: archived or out."_s, u"status"_s},
        {u"preview"_s, u"get: copy for a preview, without checking the document out."_s},
        {u"remark"_s, u"checkin: the new version's remark; props: the document's remark."_s, u"text"_s},
        {u"to"_s, u"mv: the folder to move into; log, report log: the last day (yyyy-mm-dd)."_s, u"id"_s},
        {u"from"_s, u"log, report log: the first day (yyyy-mm-dd)."_s, u"yyyy-mm-dd"_s},
        {u"jobs"_s, u"import: sessions adding at once (default 4)."_s, u"n"_s},
        {u"batch-kb"_s,
         u"import: files up to this size go in batches stored in one transaction each (default 1024; "
         u"0: every file alone)."_s,
         u"kb"_s},
        {u"field"_s, u"props: set a class field, by name or id (repeatable; empty VALUE clears)."_s,
         u"name=value"_s},
        {u"remove"_s, u"relate: remove the relation instead of adding it."_s},
    };
}

// The commands by group, each with its form and what it does.
QString description(const std::vector<CommandGroup>& groups)
{
    QString text = u"The Vellumex command-line client.\n"_s;
    // 42 spaces: the column where each description line starts.
    const QString indent(kUsageWidth + 2, u' ');
    for (const CommandGroup& group : groups) {
        text += u'\n' + group.title + u":\n"_s;
        for (const Command& command : group.commands) {
            QString line = u"  "_s + command.usage;
            // Empty lines are skipped, so a description of only newlines counts as none and the
            // form stands alone.
            const QStringList about = command.description.split(u'\n', Qt::SkipEmptyParts);
            if (about.isEmpty()) {
                text += line + u'\n';
                continue;
            }
            // A form of 42 or more characters, leading spaces included, gets its own line, and its
            // description starts on the next one. A shorter form is padded to 42 so the first
            // description line follows it, e.g. "  users" padded by 35 spaces.
            if (line.size() >= indent.size()) {
                text += line + u'\n';
                line = indent;
            } else {
                line = line.leftJustified(indent.size());
            }
            text += line + about.front() + u'\n';
            for (qsizetype i = 1; i < about.size(); ++i)
                text += indent + about.at(i) + u'\n';
        }
    }
    text += u"\nThe password comes from VELLUMEX_PASSWORD (or --password-env VAR), or is asked for on the "
            u"terminal; it is never echoed."_s;
    return text;
}

// Returns a pointer into groups, valid only while that vector lives. The result is nullptr when no
// command matches.
const Command* findCommand(const std::vector<CommandGroup>& groups, const QString& name)
{
    for (const CommandGroup& group : groups) {
        for (const Command& command : group.commands) {
            if (command.name == name)
                return &command;
        }
    }
    return nullptr;
}

} // namespace

bool needsGuiApplication(const QStringList& arguments)
{
    const std::vector<CommandGroup> groups = allCommandGroups();
    // Every argument is checked, not only the first, so an option value that equals a command name
    // counts too.
    for (const QString& argument : arguments) {
        const Command* command = findCommand(groups, argument);
        if (command && command->paints)
            return true;
    }
    return false;
}

int run(const QStringList& arguments, CliOutput& output, const QString& programFile)
{
    const OutputScope scope(output);
    const std::vector<CommandGroup> groups = allCommandGroups();

    QCommandLineParser p;
    p.setApplicationDescription(description(groups));
    // addHelpOption registers both --help and --help-all, which is why the second is tested by
    // name below.
    const QCommandLineOption help = p.addHelpOption();
    p.addPositionalArgument(u"command"_s, u"The command and its arguments."_s);
    p.addOptions(commonOptions());
    for (const CommandGroup& group : groups) {
        for (const QCommandLineOption& option : group.options)
            p.addOption(option); // an option two groups share is added once
    }
    // The parser expects the program's name first, so one is put in front of the arguments.
    if (!p.parse(QStringList{u"vellumex-cli"_s} + arguments))
        return fail(p.errorText());
    // Help goes to standard output with exit code 0, before any paths are set or any login is
    // made.
    if (p.isSet(help) || p.isSet(u"help-all"_s)) {
        output.writeOut(p.helpText());
        return 0;
    }
    // With no programFile, the program paths already set stay in force.
    if (!programFile.isEmpty())
        SetProgramPaths(ProgramPaths::forProgram(programFile, p.value(u"config"_s)));

    const QStringList args = p.positionalArguments();
    // value(0) is empty when no command was given, and that matches no command.
    const Command* command = findCommand(groups, args.value(0));
    if (!command) {
        // A message is printed only for an unknown name. Both cases then print the help to
        // standard error and return 2.
        if (!args.value(0).isEmpty())
            fail(u"unknown command '%1'."_s.arg(args.value(0)));
        output.writeErr(p.helpText());
        return 2;
    }
    ClientSession session;
    Credentials credentials;
    try {
        if (command->needsLogin) {
            // The last argument is the negation of the command's setsPassword.
            if (const int code = login(session, p, credentials, !command->setsPassword))
                return code;
        }
        return command->handler(Invocation{session, args, p, credentials});
    } catch (const RemoteError& e) {
        return fail(e.message());
    }
}

} // namespace Cli
