// The command-line client run in-process: the dispatch table, and a few commands against a real
// server on loopback.

#include "CliCommand.h"
#include "InProcessCli.h"
#include "RemoteFixture.h"

#include <QFile>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace {

class CliCommands : public RemoteArchive
{
protected:
    // The command line of the fixture's administrator against the fixture's server.
    Ran asAdmin(const QStringList& command) { return runAsAdmin(m_host->port(), command); }
};

VELLUMEX_ON_BOTH_BACKENDS(CliCommands);

} // namespace

// Across all groups each command name appears once and has a handler. Its usage starts with its
// name, and the --help text carries every group title followed by ':' and every usage indented by
// two spaces.
TEST(CliTable, EveryCommandHasOneEntryAndAppearsInTheHelp)
{
    QSet<QString> names;
    const Ran help = runCli({u"--help"_s});
    EXPECT_EQ(help.code, 0);
    for (const Cli::CommandGroup& group : Cli::allCommandGroups()) {
        EXPECT_TRUE(help.out.contains(group.title + u':')) << group.title.toStdString();
        for (const Cli::Command& command : group.commands) {
            SCOPED_TRACE(command.name.toStdString());
            EXPECT_FALSE(names.contains(command.name)) << "listed twice";
            names.insert(command.name);
            EXPECT_TRUE(command.handler);
            EXPECT_TRUE(command.usage.startsWith(command.name)) << command.usage.toStdString();
            EXPECT_TRUE(help.out.contains(u"  "_s + command.usage)) << help.out.toStdString();
        }
    }
}

TEST(CliTable, WrongCommandLinesAreUsageErrors)
{
    struct Case
    {
        const char* name;
        QStringList arguments;
        int code;
        QString err;
    };
    // A usage error is written to standard error only; every case also checks that standard output
    // is empty. An unknown option exits 1, while an unknown command exits 2.
    const std::vector<Case> cases{
        {"no command", {}, 2, u"Usage:"_s},
        {"unknown command", {u"nope"_s}, 2, u"vellumex-cli: unknown command 'nope'."_s},
        {"unknown option", {u"--nope"_s, u"ls"_s}, 1, u"vellumex-cli: Unknown option 'nope'."_s},
        {"local command short of arguments", {u"pack"_s, u"a"_s}, 2, u"pack needs SOURCE and DEST."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ran ran = runCli(c.arguments);
        EXPECT_EQ(ran.code, c.code) << ran.err.toStdString();
        EXPECT_TRUE(ran.err.contains(c.err)) << ran.err.toStdString();
        EXPECT_EQ(ran.out, QString());
    }
}

// None of these runs names a host, so crc32, pack and unpack work on local files alone.
TEST(CliTable, LocalCommandsNeedNoServer)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"a.txt"_s);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("The quick brown fox jumps over the lazy dog");
    f.close();
    const Ran crc = runCli({u"crc32"_s, file});
    EXPECT_EQ(crc.code, 0) << crc.err.toStdString();
    // crc32 prints the checksum in hex and then in decimal: 0x414fa339 is 1095738169.
    EXPECT_EQ(crc.out, u"414fa339 1095738169\n"_s);
    const Ran packed = runCli({u"pack"_s, file, dir.filePath(u"a.vx"_s)});
    ASSERT_EQ(packed.code, 0) << packed.err.toStdString();
    const Ran unpacked = runCli({u"unpack"_s, dir.filePath(u"a.vx"_s), dir.filePath(u"b.txt"_s)});
    ASSERT_EQ(unpacked.code, 0) << unpacked.err.toStdString();
    const Ran again = runCli({u"crc32"_s, dir.filePath(u"b.txt"_s)});
    // The unpacked copy has the same checksum as the original, so pack followed by unpack gave the
    // bytes back.
    EXPECT_EQ(again.out, crc.out);
}

TEST_P(CliCommands, RunAgainstTheServer)
{
    // version is asked without --user.
    const Ran version =
        runCli({u"--host"_s, u"127.0.0.1"_s, u"--port"_s, QString::number(m_host->port()), u"version"_s});
    EXPECT_EQ(version.code, 0) << version.err.toStdString();
    EXPECT_EQ(version.out, u"1.0.28\n"_s);

    const Ran login = asAdmin({u"login"_s});
    EXPECT_EQ(login.code, 0) << login.err.toStdString();
    EXPECT_EQ(login.out, u"Logged in as admin\n"_s);

    // mkdir 5 Receipts creates a folder under folder 5 and prints only its new id, which must lie
    // above 6.
    const Ran made = asAdmin({u"mkdir"_s, u"5"_s, u"Receipts"_s});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    const qint32 id = made.out.trimmed().toInt();
    EXPECT_GT(id, 6);
    EXPECT_EQ(m_direct->DLookup(u"Folders"_s, u"Caption"_s, Where(u"Folder_id = ?"_s, {id})).toString(),
              u"Receipts"_s);

    const Ran listed = asAdmin({u"ls"_s, u"5"_s});
    EXPECT_EQ(listed.code, 0) << listed.err.toStdString();
    EXPECT_TRUE(listed.out.contains(u"March invoice"_s)) << listed.out.toStdString();
    // ls ends with a count line; folder 5 lists two documents, one of them "March invoice".
    EXPECT_TRUE(listed.out.endsWith(u"2 document(s)\n"_s)) << listed.out.toStdString();

    // The wrong password is passed through a variable named by --password-env. The run must exit
    // with code 1 and report the rejected login on standard error.
    qputenv("VELLUMEX_CLI_TEST_WRONG_PASSWORD", "wrong");
    const Ran wrongPassword =
        runCli({u"--port"_s, QString::number(m_host->port()), u"--host"_s, u"127.0.0.1"_s, u"--user"_s,
                u"admin"_s, u"--password-env"_s, u"VELLUMEX_CLI_TEST_WRONG_PASSWORD"_s, u"whoami"_s});
    EXPECT_EQ(wrongPassword.code, 1);
    EXPECT_TRUE(wrongPassword.err.contains(u"Incorrect user name or password."_s))
        << wrongPassword.err.toStdString();
}
