#pragma once

#include "ArchiveFolders.h"
#include "CliOutput.h"
#include "ClientSession.h"

#include <QDate>
#include <QString>

#include <optional>

class ClientDataSet;
class QCommandLineParser;

// What every command of the command-line client uses: its output, its arguments, the connection
// and the login, and the folders it may change.
namespace Cli {

// Sends what the functions below write to output while it lives; run() holds one for the length
// of a command.
class OutputScope final
{
public:
    explicit OutputScope(CliOutput& output);
    ~OutputScope();
    OutputScope(const OutputScope&) = delete;
    OutputScope& operator=(const OutputScope&) = delete;

private:
    CliOutput* m_previous;
};

// The command's result, a line on standard output.
void out(const QString& text);
// Text on standard output as it is, without a line end added.
void outText(const QString& text);
// A line for the user that is not the command's result.
void note(const QString& text);
// Whether a progress line can be shown (standard error is a terminal).
bool showsProgress();
// Text for a progress line, written as it is; only where showsProgress().
void progress(const QString& text);
// An error on standard error; returns the exit code.
int fail(const QString& text, int code = 1);
// Arguments that do not fit the command.
int usage(const QString& text);
// A positive id from the command line; 0 when the text is none.
qint32 idArgument(const QString& text);
// The folder --folder names, 0 when it is not given. The exit code, 0 when it is none or an id.
int folderOption(const QCommandLineParser& p, qint32& folder);
// A date as yyyy-mm-dd, yyyy/mm/dd or yyyymmdd; a null date when it reads as none of these.
QDate dateArgument(const QString& text);
// The days --from and --to give, as integer dates (0 where not given). The exit code, 0 when both
// read as dates.
int dateRange(const QCommandLineParser& p, qint32& from, qint32& to);
// A password typed on the terminal without echo, after the prompt; empty when standard input is not
// a terminal.
QString readHiddenLine(const char* prompt);

// The settings file's connection, overridden by --host, --port and --ca.
ClientConnectionSettings connectionSettings(const QCommandLineParser& p);
// Connects, checks the server's version and logs in; fills in who the command runs as. The exit
// code, 0 when logged in. The password comes from VELLUMEX_PASSWORD, or the variable --password-env
// names when passwordEnvIsLogin, or the terminal.
int login(ClientSession& session, const QCommandLineParser& p, Credentials& credentials,
          bool passwordEnvIsLogin = true);

// Sends the parameter text (when there is one) and reads the rows.
bool openProvider(const QString& params, ClientDataSet& rows, QString& error);
// Document rows as ls and search print them.
void printDocuments(const ClientDataSet& rows);

QString noFolder(qint32 id);
std::optional<FolderInfo> findFolder(ClientSession& session, qint32 folderId);
// The server leaves locks to its clients: like the desktop client, this one changes nothing in a
// locked folder, and nothing of a locked document but its lock.
std::optional<FolderInfo> changeableFolder(ClientSession& session, qint32 folderId, QString& error);

} // namespace Cli
