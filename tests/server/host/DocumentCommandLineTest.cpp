// Documents through the programs as a user runs them: vellumex-cli adds, copies out and checks in
// against a VellumexServer process, the server is killed without warning, and
// `VellumexServer check` then finds every document whole, and later the damage done to its files.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Finished
{
    int exitCode = -1;
    QString out;
    QString err;
};

class DocumentCommandLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(u"VX_ADMIN_PW"_s, u"s3cret!"_s);
        m_env.insert(u"VELLUMEX_PASSWORD"_s, u"s3cret!"_s);
        m_config = m_dir.filePath(u"server.ini"_s);
        const Finished init =
            server({u"init"_s, u"--name"_s, u"Docs"_s, u"--storage"_s, storage(), u"--group"_s, u"Admins"_s,
                    u"--user"_s, u"admin"_s, u"--password-env"_s, u"VX_ADMIN_PW"_s});
        ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
    }

    void TearDown() override
    {
        if (m_serving.state() != QProcess::NotRunning) {
            m_serving.kill();
            m_serving.waitForFinished(15'000);
        }
    }

    QString storage() const { return m_dir.filePath(u"storage"_s); }

    Finished run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(program, args);
        p.waitForFinished(120'000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    Finished server(const QStringList& args)
    {
        return run(QStringLiteral(VELLUMEX_SERVER_BIN),
                   QStringList{args.front(), u"--config"_s, m_config} + args.mid(1));
    }

    Finished cli(const QStringList& args)
    {
        return run(QStringLiteral(VELLUMEX_CLI_BIN),
                   QStringList{u"--config"_s, m_dir.filePath(u"client.ini"_s), u"--port"_s,
                               QString::number(m_port), u"--user"_s, u"admin"_s} +
                       args);
    }

    void serve()
    {
        m_serving.setProcessEnvironment(m_env);
        m_serving.start(QStringLiteral(VELLUMEX_SERVER_BIN),
                        {u"serve"_s, u"--port"_s, u"0"_s, u"--config"_s, m_config});
        QString output;
        while (m_port == 0 && m_serving.waitForReadyRead(30'000)) {
            output += QString::fromUtf8(m_serving.readAllStandardOutput());
            const qsizetype at = output.indexOf(u"serving on "_s);
            const qsizetype end = output.indexOf(u'\n', at);
            if (at >= 0 && end > 0)
                m_port = output.mid(at, end - at).section(u':', -1).toInt();
        }
        ASSERT_GT(m_port, 0) << output.toStdString();
    }

    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    QString m_config;
    QProcess m_serving;
    int m_port = 0;
};

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

TEST_F(DocumentCommandLine, DocumentsSurviveAKilledServerAndCheckFindsDamage)
{
    ASSERT_NO_FATAL_FAILURE(serve());
    const QString in = m_dir.filePath(u"in"_s);
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(writeFile(in + u"/file%1.bin"_s.arg(i), randomBytes(i * 70'000)));

    const Finished imported = cli({u"import"_s, u"1"_s, in});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    EXPECT_EQ(imported.out.count(u'\n'), 3) << imported.out.toStdString();
    const Finished again = cli({u"add"_s, u"1"_s, in + u"/file2.bin"_s});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(u"already stored in the archive"_s)) << again.err.toStdString();

    const Finished got = cli({u"get"_s, u"2"_s, u"1"_s, m_dir.filePath(u"out"_s)});
    ASSERT_EQ(got.exitCode, 0) << got.err.toStdString();
    QFile original(in + u"/file2.bin"_s), copy(m_dir.filePath(u"out/file2.bin"_s));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());
    ASSERT_TRUE(writeFile(m_dir.filePath(u"out/file2.bin"_s), randomBytes(1000)));
    const Finished checkedIn =
        cli({u"checkin"_s, u"2"_s, u"1"_s, m_dir.filePath(u"out/file2.bin"_s), u"--remark"_s, u"edited"_s});
    ASSERT_EQ(checkedIn.exitCode, 0) << checkedIn.err.toStdString();

    // Every add returned after its file and rows were on disk: nothing is lost with the process.
    m_serving.kill();
    ASSERT_TRUE(m_serving.waitForFinished(15'000));
    Finished check = server({u"check"_s});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
    EXPECT_TRUE(check.out.contains(u"Checked 4 version rows and 4 files"_s)) << check.out.toStdString();

    // A lost file and a stray one are reported; only an old stray with an archive name is removed.
    const QStringList files = QDir(storage()).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 4);
    ASSERT_TRUE(QFile::remove(storage() + u'/' + files.front()));
    const QString stray = storage() + u"/0123456789ABCDEF0123456789ABCDEF"_s;
    ASSERT_TRUE(writeFile(stray, "left over"));
    check = server({u"check"_s});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_TRUE(check.out.contains(u"missing: document"_s)) << check.out.toStdString();
    EXPECT_TRUE(check.out.contains(u"stray: "_s + stray)) << check.out.toStdString();

    check = server({u"check"_s, u"--remove-strays"_s});
    EXPECT_TRUE(QFile::exists(stray)) << "a stray written just now may be an upload in progress";
    QFile old(stray);
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        old.setFileTime(QDateTime::currentDateTime().addSecs(-2 * 3600), QFileDevice::FileModificationTime));
    old.close();
    check = server({u"check"_s, u"--remove-strays"_s});
    EXPECT_TRUE(check.out.contains(u"stray: "_s + stray + u": removed"_s)) << check.out.toStdString();
    EXPECT_FALSE(QFile::exists(stray));
    check = server({u"check"_s});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_TRUE(check.out.contains(u"1 missing, 0 damaged, 0 stray"_s)) << check.out.toStdString();
}
