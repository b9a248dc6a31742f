/*
 * Supplies the helpers every command shares: output through a swappable CliOutput, parsing of ids,
 * dates and the --folder, --from and --to options, a no-echo password prompt, connecting and
 * logging in, and finding folders a command may change. All output goes through one global
 * CliOutput pointer guarded by a mutex; OutputScope swaps a target in and restores the previous
 * one, and every write and progress check takes the same lock. Results go to the out stream, while
 * notes, progress and errors go to the err stream. login() has to succeed before the session is
 * queried; it connects, checks the version, then logs in.
 */
#include "CliCommon.h"

#include "ClientDataSet.h"
#include "IntDates.h"

#include <QCommandLineParser>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <termios.h>
#include <unistd.h>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace Cli {

namespace {

// An import reports from the threads of its sessions, so writes are one at a time.
std::mutex g_outputMutex;
// The default target, used whenever no OutputScope is alive.
StandardOutput g_standardOutput;
// Read and replaced only under g_outputMutex, so a write never sees a half-swapped target.
CliOutput* g_output = &g_standardOutput;

void writeOut(const QString& text)
{
    // Holding the lock for the whole call keeps text from concurrent import threads from
    // interleaving within one write.
    std::lock_guard lock(g_outputMutex);
    g_output->writeOut(text);
}

void writeErr(const QString& text)
{
    std::lock_guard lock(g_outputMutex);
    g_output->writeErr(text);
}

} // namespace

OutputScope::OutputScope(CliOutput& output)
{
    std::lock_guard lock(g_outputMutex);
    // Keeps the target it replaces, so nested scopes restore correctly only when they end in the
    // reverse order they began.
    m_previous = std::exchange(g_output, &output);
}

OutputScope::~OutputScope()
{
    std::lock_guard lock(g_outputMutex);
    g_output = m_previous;
}

void out(const QString& text)
{
    writeOut(text + u'\n');
}

void outText(const QString& text)
{
    writeOut(text);
}

void note(const QString& text)
{
    writeErr(text + u'\n');
}

// Every error carries the program's prefix; the default exit code is 1, and usage() gives 2 for
// bad arguments.
int fail(const QString& text, int code)
{
    writeErr(u"vellumex-cli: "_s + text + u'\n');
    return code;
}

bool showsProgress()
{
    // Locked because the target may be swapped by an OutputScope on another thread.
    std::lock_guard lock(g_outputMutex);
    return g_output->errIsTerminal();
}

void progress(const QString& text)
{
    writeErr(text);
}

// Zero doubles as "no id": "12" gives 12, while "0", "-3", "abc" and an empty argument all give 0.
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

int folderOption(const QCommandLineParser& p, qint32& folder)
{
    // Reset first, so the caller sees 0 when --folder is absent and the return is 0.
    folder = 0;
    if (!p.isSet(u"folder"_s))
        return 0;
    folder = idArgument(p.value(u"folder"_s));
    // A present but unreadable or non-positive value, e.g. "--folder x", is a usage error with
    // exit code 2.
    return folder == 0 ? usage(u"--folder is a folder id."_s) : 0;
}

QDate dateArgument(const QString& text)
{
    const QString t = text.trimmed();
    // Formats are tried in order on the trimmed text and the first valid parse wins; text matching
    // none returns a null date.
    for (const QString& format : {u"yyyy-MM-dd"_s, u"yyyy/MM/dd"_s, u"yyyyMMdd"_s}) {
        const QDate d = QDate::fromString(t, format);
        if (d.isValid())
            return d;
    }
    return {};
}

int dateRange(const QCommandLineParser& p, qint32& from, qint32& to)
{
    // Each target is reset to 0 before its option is read, and the loop returns at the first date
    // that does not parse.
    for (const auto& [option, date] : {std::pair{u"from"_s, &from}, std::pair{u"to"_s, &to}}) {
        *date = 0;
        if (!p.isSet(option))
            continue;
        const QDate d = dateArgument(p.value(option));
        if (!d.isValid())
            return usage(u"--%1 takes a date as yyyy-mm-dd."_s.arg(option));
        *date = DateToInt(d);
    }
    return 0;
}

QString readHiddenLine(const char* prompt)
{
    // Without a terminal nothing is prompted or read, so scripts get an empty password instead of
    // a blocked read.
    if (!isatty(STDIN_FILENO))
        return {};
    std::fprintf(stderr, "%s", prompt);
    termios saved{};
    // The saved settings are restored after the line is read, so the terminal echoes again
    // afterwards.
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::string line;
    std::getline(std::cin, line);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // Enter was not echoed, so this newline ends the prompt line.
    std::fprintf(stderr, "\n");
    return QString::fromStdString(line);
}

namespace {

// A password from the environment, or typed on the terminal without echo.
QString password(const QCommandLineParser& p, bool passwordEnvIsLogin)
{
    // Only when passwordEnvIsLogin does --password-env name the login's variable; otherwise the
    // login reads VELLUMEX_PASSWORD and the terminal is the fallback.
    const QString variable = passwordEnvIsLogin && p.isSet(u"password-env"_s) ? p.value(u"password-env"_s)
                                                                              : u"VELLUMEX_PASSWORD"_s;
    if (qEnvironmentVariableIsSet(variable.toUtf8().constData()))
        return qEnvironmentVariable(variable.toUtf8().constData());
    return readHiddenLine("Password: ");
}

// Connects and checks that the server is the version this client speaks to.
bool connect(ClientSession& session, const QCommandLineParser& p, QString& error)
{
    if (!session.connectTo(connectionSettings(p), &error))
        return false;
    // A reachable server of another version counts as a failed connection.
    if (!session.versionMatches()) {
        error = u"The Server version and client version are not the same."_s;
        return false;
    }
    return true;
}

} // namespace

ClientConnectionSettings connectionSettings(const QCommandLineParser& p)
{
    // Starts from the saved settings; any of --host, --port or --ca overrides just that field, and
    // --host also switches the connection type to network.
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

int login(ClientSession& session, const QCommandLineParser& p, Credentials& credentials,
          bool passwordEnvIsLogin)
{
    QString error;
    // Connection failures, like a wrong password, exit with 1; a missing user name exits with 2.
    if (!connect(session, p, error))
        return fail(u"Can't connect to Vellumex server due to the following error:\n"_s + error);
    credentials.user = p.isSet(u"user"_s) ? p.value(u"user"_s) : qEnvironmentVariable("VELLUMEX_USER");
    if (credentials.user.isEmpty())
        return fail(u"Give the user name with --user or VELLUMEX_USER."_s, 2);
    // The password is asked for only after a user name is known, so a missing user never triggers
    // a prompt.
    credentials.password = password(p, passwordEnvIsLogin);
    if (!session.login(credentials.user, credentials.password))
        return fail(u"Incorrect user name or password."_s);
    return 0;
}

bool openProvider(const QString& params, ClientDataSet& rows, QString& error)
{
    // A null string means no parameters; an empty but non-null string is still sent.
    if (!params.isNull())
        rows.setParams(params);
    if (!rows.open()) {
        error = rows.errorText();
        return false;
    }
    return true;
}

void printDocuments(const ClientDataSet& rows)
{
    out(u"Doc_id\tVer\tSize\tStatus\tName"_s);
    for (int r = 0; r < rows.recordCount(); ++r) {
        // A Status_id of 1 is shown as "out" (checked out), any other value as "in".
        out(u"%1\t%2\t%3\t%4\t%5"_s.arg(rows.value(r, u"Doc_id"_s).toString(),
                                        rows.value(r, u"Doc_ver"_s).toString(),
                                        rows.value(r, u"Doc_size"_s).toString(),
                                        rows.value(r, u"Status_id"_s).toInt() == 1 ? u"out"_s : u"in"_s,
                                        rows.value(r, u"Doc_name"_s).toString()));
    }
    out(u"%1 document(s)"_s.arg(rows.recordCount()));
}

QString noFolder(qint32 id)
{
    return u"There is no folder %1."_s.arg(id);
}

std::optional<FolderInfo> findFolder(ClientSession& session, qint32 folderId)
{
    // Each call fetches the whole folder map from the session; ids of zero or below never match.
    const std::map<qint32, FolderInfo> folders = allFolders(session);
    const auto it = folders.find(folderId);
    if (folderId <= 0 || it == folders.end())
        return std::nullopt;
    return it->second;
}

std::optional<FolderInfo> changeableFolder(ClientSession& session, qint32 folderId, QString& error)
{
    // The error text tells a missing folder from a locked one; a found, unlocked folder returns
    // with error untouched.
    const std::optional<FolderInfo> folder = findFolder(session, folderId);
    if (!folder)
        error = noFolder(folderId);
    else if (folder->locked)
        error = folderLocked(folderId);
    else
        return folder;
    return std::nullopt;
}

} // namespace Cli
