// The two programs as a user runs them: VellumexServer init and serve, vellumex-cli against it,
// with and without TLS.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::Literals::StringLiterals;

namespace {

// Holds what a finished child process left: its exit code and both output channels decoded as
// UTF-8.
struct ProcessResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program to completion with the given environment, by default the test process's own, so
// the child sees any variables a test inserted into its copy.
ProcessResult run(const QString& program, const QStringList& args,
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    // Waits at most two minutes (120 000 ms) before reading the exit code and outputs.
    p.waitForFinished(120'000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A server process on a free port, stopped with SIGTERM when the object goes.
class ServerProcess
{
public:
    // Port 0 lets the server pick a free port, which it reports on stdout. Reading goes on until a
    // complete "serving on " line has arrived. If none arrives before 30 s pass without output, or
    // the process ends, m_port stays 0, which the tests check.
    explicit ServerProcess(const QString& config)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(VELLUMEX_SERVER_BIN),
                        {u"serve"_s, u"--port"_s, u"0"_s, u"--config"_s, config});
        while (m_process.waitForReadyRead(30'000)) {
            m_output += QString::fromUtf8(m_process.readAllStandardOutput());
            const qsizetype at = m_output.indexOf(u"serving on "_s);
            // The newline check waits for the whole line, since the output can arrive in pieces
            // and the port digits may not all be there yet.
            if (at >= 0 && m_output.indexOf(u'\n', at) > 0) {
                m_port = m_output.mid(m_output.lastIndexOf(u':', m_output.indexOf(u'\n', at)) + 1)
                             .section(u'\n', 0, 0)
                             .toInt();
                break;
            }
        }
    }
    // SIGTERM rather than QProcess::kill lets the server stop on its own terms. A server that a
    // test already stopped is no longer running, so nothing is sent.
    ~ServerProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGTERM);
            m_process.waitForFinished(15'000);
        }
    }
    int port() const { return m_port; }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QString m_output;
    int m_port = 0;
};

// Each test gets a fresh temporary directory and a server config made by "init" with one archive,
// group and user. The admin password reaches both programs only through environment variables: the
// server through the name given to --password-env, and the client through VELLUMEX_PASSWORD.
class CommandLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_serverConfig = m_dir.filePath(u"server.ini"_s);
        m_clientConfig = m_dir.filePath(u"client.ini"_s);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(u"VX_ADMIN_PW"_s, u"s3cret!"_s);
        m_env.insert(u"VELLUMEX_PASSWORD"_s, u"s3cret!"_s);
        const ProcessResult init =
            run(QStringLiteral(VELLUMEX_SERVER_BIN),
                {u"init"_s, u"--config"_s, m_serverConfig, u"--name"_s, u"CLI Archive"_s, u"--storage"_s,
                 m_dir.filePath(u"storage"_s), u"--group"_s, u"Admins"_s, u"--user"_s, u"admin"_s,
                 u"--password-env"_s, u"VX_ADMIN_PW"_s},
                m_env);
        // A failed init stops the test before its body runs, with the server's stderr as the
        // message.
        ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
    }

    // The client config path always comes first. m_env is read on every call, so a test that
    // changes it affects only the calls made after the change.
    ProcessResult cli(const QStringList& args) const
    {
        return run(QStringLiteral(VELLUMEX_CLI_BIN), QStringList{u"--config"_s, m_clientConfig} + args,
                   m_env);
    }

    QTemporaryDir m_dir;
    QString m_serverConfig;
    QString m_clientConfig;
    QProcessEnvironment m_env;
};

} // namespace

// A second init aimed at the storage path the fixture already created must fail with that message
// and must leave no Second.vxdb in the directory.
TEST_F(CommandLine, InitRefusesAnExistingStoragePath)
{
    const ProcessResult again = run(QStringLiteral(VELLUMEX_SERVER_BIN),
                                    {u"init"_s, u"--config"_s, m_dir.filePath(u"other.ini"_s), u"--name"_s,
                                     u"Second"_s, u"--storage"_s, m_dir.filePath(u"storage"_s), u"--group"_s,
                                     u"G"_s, u"--user"_s, u"u"_s, u"--password-env"_s, u"VX_ADMIN_PW"_s},
                                    m_env);
    EXPECT_NE(again.exitCode, 0);
    EXPECT_TRUE(again.err.contains(u"Storage path must not exist. It will be created."_s))
        << again.err.toStdString();
    EXPECT_FALSE(QFile::exists(m_dir.filePath(u"Second.vxdb"_s)));
}

// One server serves every client call in order: an anonymous version query, then calls logged in
// as admin, then a wrong password, then a second server on the same port, and finally a stop.
TEST_F(CommandLine, ServeAnswersTheClientAndStopsCleanly)
{
    ServerProcess server(m_serverConfig);
    ASSERT_GT(server.port(), 0);
    const QString port = QString::number(server.port());
    EXPECT_EQ(cli({u"--port"_s, port, u"version"_s}).out.trimmed(), u"1.0.28"_s);
    const ProcessResult whoami = cli({u"--port"_s, port, u"--user"_s, u"admin"_s, u"whoami"_s});
    EXPECT_EQ(whoami.exitCode, 0) << whoami.err.toStdString();
    // The freshly initialised archive gives the admin user id 2 in group 1; the next check makes
    // sure the password is never printed.
    EXPECT_TRUE(whoami.out.startsWith(u"User admin (id 2, group 1)"_s));
    EXPECT_FALSE(whoami.out.contains(u"s3cret"_s));
    const ProcessResult folders = cli({u"--port"_s, port, u"--user"_s, u"admin"_s, u"folders"_s});
    EXPECT_EQ(folders.out.trimmed(), u"CLI Archive  [1]"_s);
    const ProcessResult call = cli({u"--port"_s, port, u"--user"_s, u"admin"_s, u"call"_s,
                                    u"GetUserMainPerm"_s, u"2"_s, u"0"_s, u"0"_s, u"0"_s});
    EXPECT_TRUE(call.out.contains(u"pFeatures: 4095"_s)) << call.out.toStdString();
    // Only the later client call sees the wrong password, because cli() reads m_env each time.
    m_env.insert(u"VELLUMEX_PASSWORD"_s, u"wrong"_s);
    const ProcessResult wrong = cli({u"--port"_s, port, u"--user"_s, u"admin"_s, u"login"_s});
    EXPECT_NE(wrong.exitCode, 0);
    EXPECT_TRUE(wrong.err.contains(u"Incorrect user name or password."_s));

    // A second server cannot take the same port.
    const ProcessResult taken = run(QStringLiteral(VELLUMEX_SERVER_BIN),
                                    {u"serve"_s, u"--port"_s, port, u"--config"_s, m_serverConfig});
    EXPECT_NE(taken.exitCode, 0);
    EXPECT_TRUE(taken.err.contains(u"Could not bind socket. Address and port are already in use"_s))
        << taken.err.toStdString();

    ::kill(pid_t(server.process().processId()), SIGTERM);
    // Stopping the server here checks that SIGTERM ends it within 15 s with exit code 0; the
    // destructor then finds it not running and sends nothing.
    ASSERT_TRUE(server.process().waitForFinished(15'000));
    EXPECT_EQ(server.process().exitCode(), 0);
}

TEST_F(CommandLine, TlsWhenTheSettingsNameACertificate)
{
    const QString cert = m_dir.filePath(u"server.pem"_s);
    const QString key = m_dir.filePath(u"server.key"_s);
    const ProcessResult made = run(
        u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s, u"2"_s,
                       u"-subj"_s, u"/CN=localhost"_s, u"-addext"_s,
                       u"subjectAltName=DNS:localhost,IP:127.0.0.1"_s, u"-keyout"_s, key, u"-out"_s, cert});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    QFile config(m_serverConfig);
    ASSERT_TRUE(config.open(QIODevice::Append));
    // The leading newline makes sure the appended [TLS] section starts on its own line even if the
    // file has no trailing newline.
    config.write(QStringLiteral("\n[TLS]\nCertificate=%1\nKey=%2\n").arg(cert, key).toUtf8());
    config.close();

    ServerProcess server(m_serverConfig);
    ASSERT_GT(server.port(), 0);
    const QString port = QString::number(server.port());
    const ProcessResult secured =
        cli({u"--host"_s, u"localhost"_s, u"--port"_s, port, u"--ca"_s, cert, u"version"_s});
    EXPECT_EQ(secured.out.trimmed(), u"1.0.28"_s) << secured.err.toStdString();
    const ProcessResult plain = cli({u"--host"_s, u"localhost"_s, u"--port"_s, port, u"version"_s});
    // Without --ca the client cannot verify the self-signed certificate, so the same call has to
    // fail.
    EXPECT_NE(plain.exitCode, 0);
}
