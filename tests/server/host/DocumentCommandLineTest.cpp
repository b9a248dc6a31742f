// Documents through the programs as a user runs them: vellumex-cli adds, copies out and checks in
// against a VellumexServer process, the server is killed without warning, and
// `VellumexServer check` then finds every document whole, and later the damage done to its files.
// The user's everyday commands walk through an archive in the same way, and names another client
// gave its documents never lead a copy out of its destination.

#include "DocumentTransfer.h"
#include "Helpers.h"
#include "LoopbackClient.h"
#include "TDGCompressor.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::Literals::StringLiterals;

namespace {

// Holds the outcome of one child process: its exit code and its stdout and stderr, each decoded as
// UTF-8. A default Finished has exitCode -1 and empty texts. The search test relies on that as its
// state before its first try.
struct Finished
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Each test gets a fresh temporary directory that holds server.ini and the storage folder. SetUp
// initializes them with `init` before the test body runs. The test then calls serve() before any
// cli() call, because cli() passes the port that serve() read.
class DocumentCommandLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_env = QProcessEnvironment::systemEnvironment();
        // Both variables hold the same password. init is pointed at VX_ADMIN_PW through
        // --password-env, and every child started by run() or serve() inherits VELLUMEX_PASSWORD
        // as well.
        m_env.insert(u"VX_ADMIN_PW"_s, u"s3cret!"_s);
        m_env.insert(u"VELLUMEX_PASSWORD"_s, u"s3cret!"_s);
        m_config = m_dir.filePath(u"server.ini"_s);
        // An ASSERT in SetUp stops the test before its body when init fails, and stderr is printed
        // with the failure.
        const Finished init =
            server({u"init"_s, u"--name"_s, u"Docs"_s, u"--storage"_s, storage(), u"--group"_s, u"Admins"_s,
                    u"--user"_s, u"admin"_s, u"--password-env"_s, u"VX_ADMIN_PW"_s});
        ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
    }

    void TearDown() override
    {
        // Tests that kill the server themselves leave it NotRunning, so this only stops a server
        // that a test left running.
        if (m_serving.state() != QProcess::NotRunning) {
            m_serving.kill();
            m_serving.waitForFinished(15'000);
        }
    }

    QString storage() const { return m_dir.filePath(u"storage"_s); }

    // Blocks for up to 120 s. Both output streams are read only after the process has ended, and
    // QProcess keeps them apart by default, so `out` and `err` never mix.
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
        // Inserts --config right after the subcommand. For example, {"check", "--remove-strays"}
        // runs as `check --config <ini> --remove-strays`. args must not be empty, because front()
        // is read unchecked.
        return run(QStringLiteral(VELLUMEX_SERVER_BIN),
                   QStringList{args.front(), u"--config"_s, m_config} + args.mid(1));
    }

    Finished cli(const QStringList& args)
    {
        // The global options come before the command words, so each Step below only lists the
        // command and its own arguments.
        return run(QStringLiteral(VELLUMEX_CLI_BIN),
                   QStringList{u"--config"_s, m_dir.filePath(u"client.ini"_s), u"--port"_s,
                               QString::number(m_port), u"--user"_s, u"admin"_s} +
                       args);
    }

    void serve()
    {
        m_serving.setProcessEnvironment(m_env);
        // Port 0 is passed to the server, so the real port has to be read from the server's own
        // stdout.
        m_serving.start(QStringLiteral(VELLUMEX_SERVER_BIN),
                        {u"serve"_s, u"--port"_s, u"0"_s, u"--config"_s, m_config});
        QString output;
        // Output is collected until it contains the text "serving on " followed by a newline,
        // because one read may end inside the line. The part after the last ':' on that line
        // becomes the port: a line ending in ":45123" gives 45123. The loop ends once a port is
        // found or after 30 s without new output.
        while (m_port == 0 && m_serving.waitForReadyRead(30'000)) {
            output += QString::fromUtf8(m_serving.readAllStandardOutput());
            const qsizetype at = output.indexOf(u"serving on "_s);
            const qsizetype end = output.indexOf(u'\n', at);
            // The at >= 0 check is needed: when the marker is missing, the newline search starts
            // from -1 and can still find a newline.
            if (at >= 0 && end > 0)
                m_port = output.mid(at, end - at).section(u':', -1).toInt();
        }
        // A fatal assertion inside a void helper only returns from serve(). That is why callers
        // wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_GT(m_port, 0) << output.toStdString();
    }

    // Members are destroyed in reverse order, so m_dir is removed last, after the m_serving
    // process object has gone.
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    QString m_config;
    QProcess m_serving;
    int m_port = 0;
};

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Fills size / 4 random 32-bit words. Every size used in this file is a multiple of 4, so
    // every byte gets a random value.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates any missing parent directories first. The result is false if the file cannot be
    // opened or fewer bytes were written than given.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // An unreadable file yields an empty array, so a content comparison fails instead of the test
    // aborting.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(DocumentCommandLine, DocumentsSurviveAKilledServerAndCheckFindsDamage)
{
    ASSERT_NO_FATAL_FAILURE(serve());
    // serve() stops only itself when it fails, and ASSERT_NO_FATAL_FAILURE carries that on to end
    // the test. Every test here starts the server this way before its first cli() call, because
    // cli() passes the port that serve() found.
    const QString in = m_dir.filePath(u"in"_s);
    // Writes three inputs of 70,000, 140,000 and 210,000 bytes, so each document has different
    // content and none counts as a duplicate.
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(writeFile(in + u"/file%1.bin"_s.arg(i), randomBytes(i * 70'000)));

    const Finished imported = cli({u"import"_s, u"1"_s, in});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    // The import prints one line per file, so three newlines mean all three were added.
    EXPECT_EQ(imported.out.count(u'\n'), 3) << imported.out.toStdString();
    const Finished again = cli({u"add"_s, u"1"_s, in + u"/file2.bin"_s});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(u"already stored in the archive"_s)) << again.err.toStdString();

    // The test expects document 2 to be file2.bin, so the import numbered the files 1 to 3 in the
    // order of their names.
    const Finished got = cli({u"get"_s, u"2"_s, u"1"_s, m_dir.filePath(u"out"_s)});
    ASSERT_EQ(got.exitCode, 0) << got.err.toStdString();
    QFile original(in + u"/file2.bin"_s), copy(m_dir.filePath(u"out/file2.bin"_s));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());
    // Replaces the copy with 1,000 new bytes and checks it in. Document 2 then has a second
    // version, which gives the 3 + 1 = 4 version rows and 4 files that check counts below.
    ASSERT_TRUE(writeFile(m_dir.filePath(u"out/file2.bin"_s), randomBytes(1000)));
    const Finished checkedIn =
        cli({u"checkin"_s, u"2"_s, u"1"_s, m_dir.filePath(u"out/file2.bin"_s), u"--remark"_s, u"edited"_s});
    ASSERT_EQ(checkedIn.exitCode, 0) << checkedIn.err.toStdString();

    // Every add returned after its file and rows were on disk: nothing is lost with the process.
    m_serving.kill();
    // kill() ends the process without letting it run any shutdown steps, so check sees only what
    // each command had already written.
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
    // The first --remove-strays run must leave the fresh stray in place.
    EXPECT_TRUE(QFile::exists(stray)) << "a stray written just now may be an upload in progress";
    QFile old(stray);
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    // The modification time is moved two hours back, so the next run treats the stray as old and
    // removes it.
    ASSERT_TRUE(
        old.setFileTime(QDateTime::currentDateTime().addSecs(-2 * 3600), QFileDevice::FileModificationTime));
    old.close();
    check = server({u"check"_s, u"--remove-strays"_s});
    EXPECT_TRUE(check.out.contains(u"stray: "_s + stray + u": removed"_s)) << check.out.toStdString();
    EXPECT_FALSE(QFile::exists(stray));
    check = server({u"check"_s});
    // With the stray gone, only the file deleted earlier is still reported, so check keeps failing
    // with exit code 1.
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_TRUE(check.out.contains(u"1 missing, 0 damaged, 0 stray"_s)) << check.out.toStdString();
}

// A user's day with the archive, command by command, each against the server process; a step
// gives its arguments, the exit code, and text its output must hold (or be, when whole).
TEST_F(DocumentCommandLine, EverydayCommandsWalkThroughAnArchive)
{
    ASSERT_NO_FATAL_FAILURE(serve());
    const QString in = m_dir.filePath(u"in"_s), tree = m_dir.filePath(u"tree"_s);
    const QString got = m_dir.filePath(u"got"_s), co = m_dir.filePath(u"co"_s);
    const QString edited = m_dir.filePath(u"edited.txt"_s);
    // The edit is 3,100 bytes long, which is the size the history line for "second draft" must
    // show.
    const QByteArray report = randomBytes(3000), changed = randomBytes(3100);
    ASSERT_TRUE(writeFile(in + u"/report.txt"_s, report) &&
                writeFile(in + u"/notes.txt"_s, randomBytes(2000)) && writeFile(edited, changed));
    // Files the archive must not take twice: one it holds already, and copies of a file of the same
    // import, which sessions adding at once would each find new. Large enough to be sent at once.
    const QByteArray top = randomBytes(1'000'000);
    // The tree holds seven files. top, sub/mid and sub/deeper/low are new, giving "3 added".
    // copy-of-report and the three twins of top are skipped, giving "4 skipped". The folders sub
    // and deeper are made below Projects, giving "2 folder(s) made".
    ASSERT_TRUE(writeFile(tree + u"/top.txt"_s, top) && writeFile(tree + u"/copy-of-report.txt"_s, report) &&
                writeFile(tree + u"/sub/mid.txt"_s, randomBytes(1500)) &&
                writeFile(tree + u"/sub/deeper/low.txt"_s, randomBytes(500)));
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(writeFile(tree + u"/twin-%1.txt"_s.arg(i), top));

    // Empty out and err texts match any output, because QString::contains("") is true. So a step
    // with empty texts only checks its exit code.
    struct Step
    {
        QStringList args;
        int exitCode = 0;
        QString out;        // held by stdout
        QString err;        // held by stderr
        bool whole = false; // stdout is exactly `out`
    };
    // The walk's ids come from its order. Root folder 1 gets Projects as 2, then sub as 3 and
    // deeper as 4, and later Empty as 5 and Inner as 6. report.txt becomes document 1 and
    // notes.txt document 2.
    const std::vector<Step> walk{
        {{u"mkdir"_s, u"1"_s, u"Projects"_s}, 0, u"2\n"_s, {}, true},
        {{u"add"_s, in + u"/report.txt"_s, in + u"/notes.txt"_s, u"--folder"_s, u"2"_s}, 0, u"2\t"_s, {}},
        {{u"add"_s, in + u"/report.txt"_s, u"--folder"_s, u"2"_s}, 1, {}, u"already stored in the archive"_s},
        {{u"import"_s, tree, u"--folder"_s, u"2"_s, u"--jobs"_s, u"4"_s},
         0,
         {},
         u"3 added, 4 skipped as duplicate, 0 failed; 2 folder(s) made"_s},
        // Run again, it finds the folders it made and every file stored; a locked folder takes
        // nothing, and its files are reported with the reason.
        {{u"lock"_s, u"--folder"_s, u"4"_s}, 0, {}, {}},
        {{u"import"_s, tree, u"--folder"_s, u"2"_s},
         1,
         {},
         u"failed %1/sub/deeper/low.txt: no folder for %1/sub/deeper: Folder 4 is locked; unlock it first.\n"
         u"0 added, 6 skipped as duplicate, 1 failed; 0 folder(s) made"_s.arg(tree)},
        {{u"unlock"_s, u"--folder"_s, u"4"_s}, 0, {}, {}},
        {{u"folders"_s}, 0, u"  Projects  [2]\n    sub  [3]\n      deeper  [4]\n"_s, {}},
        {{u"ls"_s, u"4"_s}, 0, u"\tlow.txt\n"_s, {}},
        // get copies without checking out; checkout does, once.
        {{u"get"_s, u"1"_s, got}, 0, got + u"/report.txt\n"_s, {}, true},
        {{u"ls"_s, u"2"_s}, 0, u"1\t0\t3000\tin\treport.txt\n"_s, {}},
        {{u"checkout"_s, u"1"_s, co}, 0, co + u"/report.txt\n"_s, {}, true},
        {{u"checkout"_s, u"1"_s, co}, 1, {}, u"checked out by admin"_s},
        {{u"checkin"_s, u"1"_s, edited, u"--remark"_s, u"second draft"_s},
         0,
         u"Checked in document 1."_s,
         {}},
        {{u"checkin"_s, u"1"_s, edited}, 1, {}, u"Document 1 is not checked out."_s},
        {{u"checkout"_s, u"1"_s, co}, 0, {}, {}},
        {{u"undo"_s, u"1"_s}, 0, {}, {}},
        {{u"undo"_s, u"1"_s}, 1, {}, u"Document 1 is not checked out."_s},
        {{u"mv"_s, u"1"_s, u"--to"_s, u"3"_s}, 0, {}, {}},
        {{u"ls"_s, u"3"_s}, 0, u"\treport.txt\n"_s, {}},
        // The server leaves locks to its clients; this one keeps a locked document as it is.
        {{u"lock"_s, u"1"_s}, 0, {}, {}},
        {{u"mv"_s, u"1"_s, u"--to"_s, u"2"_s}, 1, {}, u"Document 1 is locked by admin"_s},
        {{u"rm"_s, u"1"_s}, 1, {}, u"Document 1 is locked by admin"_s},
        {{u"props"_s, u"1"_s, u"--remark"_s, u"x"_s}, 1, {}, u"Document 1 is locked by admin"_s},
        {{u"unlock"_s, u"1"_s}, 0, {}, {}},
        {{u"props"_s, u"2"_s, u"--remark"_s, u"filed in March"_s, u"--keywords"_s, u"alpha;beta"_s,
          u"--field"_s, u"Age=42"_s, u"--field"_s, u"Country=Egypt"_s},
         0,
         u"Field Country (2): Egypt\n"_s,
         {}},
        {{u"props"_s, u"2"_s, u"--field"_s, u"country="_s}, 0, {}, {}},
        {{u"props"_s, u"2"_s},
         0,
         u"Document: 2 notes.txt\nRemark: filed in March\nClass: none\nKeywords: alpha beta\nField Age (1): 42\n"_s,
         {},
         true},
        {{u"props"_s, u"2"_s, u"--field"_s, u"Nope=1"_s}, 2, {}, u"There is no class field 'Nope'."_s},
        {{u"relate"_s, u"2"_s, u"1"_s}, 0, {}, {}},
        {{u"relate"_s, u"2"_s, u"1"_s}, 1, {}, u"related already"_s},
        {{u"relate"_s, u"2"_s}, 0, u"1\treport.txt\n1 related document(s)\n"_s, {}},
        {{u"relate"_s, u"1"_s}, 0, u"0 related document(s)\n"_s, {}},
        {{u"relate"_s, u"2"_s, u"1"_s, u"--remove"_s}, 0, {}, {}},
        {{u"relate"_s, u"2"_s}, 0, u"0 related document(s)\n"_s, {}},
        {{u"rm"_s, u"2"_s}, 0, u"Deleted document 2."_s, {}},
        {{u"get"_s, u"2"_s, got}, 1, {}, u"There is no document 2 that you may see."_s},
        {{u"rmdir"_s, u"3"_s}, 1, {}, u"Folder has child documents"_s},
        {{u"mkdir"_s, u"2"_s, u"Empty"_s}, 0, u"5\n"_s, {}, true},
        {{u"mkdir"_s, u"5"_s, u"Inner"_s}, 0, u"6\n"_s, {}, true},
        {{u"rmdir"_s, u"5"_s}, 1, {}, u"Folder has sub-folders"_s},
        {{u"rmdir"_s, u"6"_s}, 0, {}, {}},
        {{u"rmdir"_s, u"5"_s}, 0, {}, {}},
        {{u"mv"_s, u"--folder"_s, u"4"_s, u"--to"_s, u"2"_s}, 0, {}, {}},
        {{u"folders"_s}, 0, u"  Projects  [2]\n    sub  [3]\n    deeper  [4]\n"_s, {}},
        {{u"lock"_s, u"--folder"_s, u"2"_s}, 0, {}, {}},
        {{u"add"_s, edited, u"--folder"_s, u"2"_s}, 1, {}, u"Folder 2 is locked"_s},
        {{u"mkdir"_s, u"2"_s, u"More"_s}, 1, {}, u"Folder 2 is locked"_s},
        {{u"unlock"_s, u"--folder"_s, u"2"_s}, 0, {}, {}},
        // Input that names nothing, or too little.
        {{u"get"_s}, 2, {}, u"get needs DOC_ID and DEST"_s},
        {{u"mv"_s, u"3"_s}, 2, {}, u"mv needs"_s},
        {{u"props"_s, u"x"_s}, 2, {}, u"props needs DOC_ID"_s},
        {{u"rm"_s, u"999"_s}, 1, {}, u"There is no document 999 that you may see."_s},
        {{u"mv"_s, u"1"_s, u"--to"_s, u"999"_s}, 1, {}, u"There is no folder 999."_s},
        {{u"frobnicate"_s}, 2, {}, u"unknown command 'frobnicate'"_s},
    };
    // The steps run in order, and each depends on the state the earlier ones left. An inserted
    // step can shift the folder and document ids that later steps name. SCOPED_TRACE adds the
    // step's arguments to each failure.
    for (const Step& step : walk) {
        SCOPED_TRACE(step.args.join(u' ').toStdString());
        const Finished done = cli(step.args);
        EXPECT_EQ(done.exitCode, step.exitCode) << done.out.toStdString() << done.err.toStdString();
        if (step.whole)
            EXPECT_EQ(done.out, step.out);
        else
            EXPECT_TRUE(done.out.contains(step.out)) << done.out.toStdString();
        EXPECT_TRUE(done.err.contains(step.err)) << done.err.toStdString();
    }

    // got holds report.txt as it was before the check-in. co was written again by the second
    // checkout, so it holds the checked-in content.
    EXPECT_EQ(readFile(got + u"/report.txt"_s), report);
    EXPECT_EQ(readFile(co + u"/report.txt"_s), changed)
        << "the second check-out copies the checked-in version";
    // The history of document 1 has four non-empty lines, and the first is not checked. The next
    // three are version 0, the check-in and the move. From the fourth tab-separated field on, they
    // read size, user and remark.
    const QStringList history = cli({u"history"_s, u"1"_s}).out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(history.size(), 4) << history.join(u'\n').toStdString();
    EXPECT_EQ(history.at(1).section(u'\t', 0, 0), u"0"_s);
    EXPECT_EQ(history.at(2).section(u'\t', 3), u"3100\tadmin\tsecond draft"_s);
    EXPECT_EQ(history.at(3).section(u'\t', 3), u"3100\tadmin\tDoc Move"_s);
}

// Names come from the archive, where any client may have put any text: a copy lands in the
// destination under a safe file name, whatever the name says.
TEST_F(DocumentCommandLine, CopiesStayInsideTheDestinationWhateverTheName)
{
    ASSERT_NO_FATAL_FAILURE(serve());
    QString why;
    // A second client session is opened straight through the loopback link, so document names can
    // be stored exactly as given, bypassing the CLI.
    const std::unique_ptr<ClientSession> other = LoopbackSession(m_port, u"admin"_s, u"s3cret!"_s, &why);
    ASSERT_TRUE(other) << why.toStdString();

    const QString dest = m_dir.filePath(u"a/b/dest"_s);
    const struct
    {
        QString name;
        QString written;
    } cases[] = {
        {u"../../escape.txt"_s, u".._.._escape.txt"_s},
        {u"nested/inner.txt"_s, u"nested_inner.txt"_s},
        {m_dir.filePath(u"absolute.txt"_s), m_dir.filePath(u"absolute.txt"_s).replace(u'/', u'_')},
        {u"..\\..\\windows.txt"_s, u".._.._windows.txt"_s},
        {u".."_s, u"_.."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QByteArray content = randomBytes(4096);
        QBuffer plain, container;
        plain.setData(content);
        ASSERT_TRUE(plain.open(QIODevice::ReadOnly) && container.open(QIODevice::ReadWrite));
        // The upload carries the compressed container. The size and CRC-32 passed with it are
        // those of the plain content.
        TDGCompressor().CompressStream(plain, container);
        container.seek(0);
        DocumentTransfer transfer(*other);
        const qint32 id =
            transfer.DocAddNew(c.name, u"C:\\"_s, 1, qint32(content.size()),
                               qint32(UpdateCRC32(0, content.constData(), size_t(content.size()))),
                               other->currentUser().User_id, container);
        ASSERT_GT(id, 0) << other->admin().ErrorMessage().toStdString();

        const Finished got = cli({u"get"_s, QString::number(id), dest});
        ASSERT_EQ(got.exitCode, 0) << got.err.toStdString();
        // The CLI prints the path it wrote. It must be the destination joined with the expected
        // name, and the file must hold the uploaded bytes.
        EXPECT_EQ(got.out.trimmed(), QDir(dest).filePath(c.written));
        EXPECT_EQ(readFile(QDir(dest).filePath(c.written)), content);
    }
    // Exactly the five expected entries exist in the destination, hidden ones included, and
    // nothing else was created there.
    EXPECT_EQ(QDir(dest).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 5);
    // Following "../../" from a/b/dest would have landed in a/, so that is where an escaped copy
    // would appear.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(u"a/escape.txt"_s)));
    EXPECT_FALSE(QFile::exists(m_dir.filePath(u"absolute.txt"_s)));
}

TEST_F(DocumentCommandLine, TextSearchAndTheIndexCommands)
{
    ASSERT_NO_FATAL_FAILURE(serve());
    const QString in = m_dir.filePath(u"in"_s);
    ASSERT_TRUE(writeFile(in + u"/budget.txt"_s, u"Quarterly budget review: الميزانية الفصلية"_s.toUtf8()) &&
                writeFile(in + u"/minutes.txt"_s, "Minutes of the board meeting"));
    ASSERT_EQ(cli({u"add"_s, in + u"/budget.txt"_s, in + u"/minutes.txt"_s, u"--folder"_s, u"1"_s}).exitCode,
              0);

    // The server's worker reads the texts in the background.
    Finished found;
    for (int i = 0; i < 300 && !found.out.contains(u"1 document(s)"_s); ++i) {
        QThread::msleep(100);
        found = cli({u"search"_s, u"--text"_s, u"الميزانيه budget"_s});
    }
    EXPECT_EQ(found.exitCode, 0) << found.err.toStdString();
    // The query's first word is spelled differently from the stored text in its last letter, and
    // the document must still be found and ranked first.
    EXPECT_TRUE(
        found.out.startsWith(u"Doc_id\tRank\tName\tSnippet\n1\t2\tbudget.txt\tQuarterly budget review"_s))
        << found.out.toStdString();
    // The name filter excludes budget.txt, so the text match alone finds nothing.
    const Finished none = cli({u"search"_s, u"--text"_s, u"budget"_s, u"--name"_s, u"minutes"_s});
    EXPECT_TRUE(none.out.endsWith(u"0 document(s)\n"_s)) << none.out.toStdString();
    // A query with no word in it is refused with exit code 1 and an explanatory message.
    const Finished empty = cli({u"search"_s, u"--text"_s, u"..."_s});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_TRUE(empty.err.contains(u"Please enter a word to search the contents for."_s))
        << empty.err.toStdString();

    m_serving.kill();
    m_serving.waitForFinished(15'000);
    // check runs offline after the kill. Finding no current version without indexed text shows the
    // worker had finished both documents before the process died.
    const Finished check = server({u"check"_s});
    EXPECT_TRUE(check.out.contains(u"0 current version(s) without their text in the index."_s))
        << check.out.toStdString();
    const Finished reindex = server({u"reindex"_s, u"--all"_s});
    EXPECT_EQ(reindex.exitCode, 0) << reindex.err.toStdString();
    EXPECT_TRUE(reindex.out.contains(u"2 version(s) to read."_s)) << reindex.out.toStdString();
    EXPECT_TRUE(reindex.out.contains(u"Read 2 version(s): 0 unreadable."_s)) << reindex.out.toStdString();
}
