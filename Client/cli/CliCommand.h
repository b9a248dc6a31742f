#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class ClientSession;
class QCommandLineParser;
struct Credentials;

namespace Cli {

// What a command is handed: the session (connected and logged in when the command asks for it),
// the command and its arguments as typed, every option, and who the session runs as.
struct Invocation
{
    ClientSession& session;
    const QStringList& args; // args[0] is the command's name
    const QCommandLineParser& options;
    const Credentials& credentials;
};

// One command of the command-line client: its name, its line in the help, whether it needs a
// logged-in session, and what it does. The handler returns the exit code.
struct Command
{
    QString name;
    QString usage;       // the form, e.g. "ls FOLDER_ID"
    QString description; // what it does; "\n" starts a continuation line in the help
    bool needsLogin = true;
    std::function<int(const Invocation&)> handler;
    bool paints = false; // prints: the program starts a GUI application (offscreen without a display)
    // --password-env names a password the command sets; the login's own then comes from
    // VELLUMEX_PASSWORD (or the terminal).
    bool setsPassword = false;
};

// A titled group of commands, with the options only they read. The options every group shares
// (connection, login, and those of the everyday commands) are the dispatcher's own.
struct CommandGroup
{
    QString title;
    std::vector<Command> commands;
    QList<QCommandLineOption> options;
};

// The groups, in the order the help lists them. A new group is one file defining its
// CommandGroup (declared below) and one line in this function's list in Cli.cpp.
std::vector<CommandGroup> allCommandGroups();

// The groups, one file each.
CommandGroup localCommands();    // LocalCommands.cpp
CommandGroup sessionCommands();  // SessionCommands.cpp
CommandGroup folderCommands();   // FolderCommands.cpp
CommandGroup documentCommands(); // DocumentCommands.cpp
CommandGroup reportCommands();   // ReportCommands.cpp
CommandGroup scanCommands();     // ScanCommands.cpp
CommandGroup adminCommands();    // AdminCommands.cpp

} // namespace Cli
