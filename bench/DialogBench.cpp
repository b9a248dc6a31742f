// Adding one large file through the desktop's add dialog (DocAddOne, the interface thread kept
// free while the transfer runs on a worker) against `vellumex-cli add` of a file of the same size,
// both against one VellumexServer process on loopback (SQLite), in the same run. While the dialog
// adds, a 10 ms timer on the interface thread records the longest gap between its ticks: the
// longest time the window could not have painted or answered.
//
//   dialog_bench [--mib 1024] [--repeat 1] [--dir /tmp]
//
// The two files are mixed content (bench/MixedFile.h) that differ in their last bytes, so the
// archive does not refuse the second as a copy of the first. Everything is made in a temporary
// folder under --dir and removed at the end.

#include "ClientSession.h"
#include "MixedFile.h"
#include "ProgramPaths.h"
#include "TDocAddOne.h"
#include "Tx11BitBtn.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr char kPasswordVariable[] = "VX_DIALOG_BENCH_PW";

// A VellumexServer process serving a new SQLite archive in folder; port() is 0 when it did not start.
class Server
{
public:
    explicit Server(const QString& folder)
    {
        const QString config = folder + u"/server.ini"_s;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kPasswordVariable), u"bench-pw"_s);
        QProcess init;
        init.setProcessEnvironment(env);
        init.start(QStringLiteral(VELLUMEX_SERVER_BIN),
                   {u"init"_s, u"--config"_s, config, u"--name"_s, u"Bench"_s, u"--storage"_s,
                    folder + u"/storage"_s, u"--group"_s, u"Admins"_s, u"--user"_s, u"admin"_s,
                    u"--password-env"_s, QString::fromLatin1(kPasswordVariable), u"--database"_s,
                    folder + u"/bench.db"_s});
        if (!init.waitForFinished(120'000) || init.exitCode() != 0) {
            std::fprintf(stderr, "init failed: %s\n", init.readAllStandardError().constData());
            return;
        }
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(VELLUMEX_SERVER_BIN),
                        {u"serve"_s, u"--port"_s, u"0"_s, u"--config"_s, config});
        QString output;
        while (m_port == 0 && m_process.waitForReadyRead(30'000)) {
            output += QString::fromUtf8(m_process.readAllStandardOutput());
            const qsizetype at = output.indexOf(u"serving on "_s);
            const qsizetype end = output.indexOf(u'\n', at);
            if (at >= 0 && end > 0)
                m_port = output.mid(at, end - at).section(u':', -1).toInt();
        }
    }
    ~Server()
    {
        m_process.terminate();
        m_process.waitForFinished(30'000);
    }
    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

double cliAdd(int port, const QString& file)
{
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kPasswordVariable), u"bench-pw"_s);
    cli.setProcessEnvironment(env);
    cli.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer t;
    t.start();
    cli.start(QStringLiteral(VELLUMEX_CLI_BIN),
              {u"add"_s, file, u"--folder"_s, u"1"_s, u"--host"_s, u"127.0.0.1"_s, u"--port"_s,
               QString::number(port), u"--user"_s, u"admin"_s, u"--password-env"_s,
               QString::fromLatin1(kPasswordVariable)});
    if (!cli.waitForFinished(-1) || cli.exitCode() != 0) {
        std::fprintf(stderr, "vellumex-cli add failed\n");
        return -1;
    }
    return t.nsecsElapsed() / 1e9;
}

struct DialogRun
{
    double seconds = -1;
    double longestGapMs = 0;
};

DialogRun dialogAdd(ClientSession& session, const QString& file)
{
    DialogRun run;
    QElapsedTimer sinceTick;
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        run.longestGapMs = std::max(run.longestGapMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    // The user: presses "Ok" as soon as the dialog is up.
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<TDocAddOne*>(QApplication::activeModalWidget())) {
            if (dialog->btnOk()->isEnabled() && !dialog->sending()) {
                user.stop();
                dialog->btnOk()->click();
            }
        }
    });
    QElapsedTimer t;
    t.start();
    sinceTick.start();
    ticks.start();
    user.start();
    const bool added = DocAddOne(session, nullptr, 1, file);
    run.seconds = t.nsecsElapsed() / 1e9;
    if (!added) {
        std::fprintf(stderr, "DocAddOne did not add the file\n");
        run.seconds = -1;
    }
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    p.addOptions({{u"mib"_s, u"Size of each file in MiB."_s, u"n"_s, u"1024"_s},
                  {u"repeat"_s, u"Pairs of adds; the fastest of each kind is kept."_s, u"n"_s, u"1"_s},
                  {u"dir"_s, u"Where the temporary folder goes."_s, u"dir"_s, u"/tmp"_s}});
    p.process(app);
    const qint64 size = p.value(u"mib"_s).toLongLong() << 20;
    const int repeat = std::max(1, p.value(u"repeat"_s).toInt());
    QTemporaryDir dir(p.value(u"dir"_s) + u"/dialog_bench-XXXXXX"_s);
    SetProgramPaths(ProgramPaths::inFolder(dir.path(), u"Vellumex"_s));

    std::printf("making %d pairs of %lld MiB files...\n", repeat, size >> 20);
    QStringList files;
    const QString base = dir.filePath(u"base.bin"_s);
    if (!makeMixedFile(base, size))
        return 1;
    for (int i = 0; i < 2 * repeat; ++i) {
        const QString copy = dir.filePath(u"file%1.bin"_s.arg(i));
        if (!QFile::copy(base, copy))
            return 1;
        QFile file(copy); // a distinct ending, so that every file is new to the archive
        if (!file.open(QIODevice::ReadWrite) || !file.seek(size - 16) ||
            file.write(QByteArray::number(i).rightJustified(16, '#')) != 16)
            return 1;
        files << copy;
    }
    QFile::remove(base);

    Server server(dir.filePath(u"server"_s));
    if (server.port() == 0)
        return 1;
    ClientSession session;
    ClientConnectionSettings settings;
    settings.type = TConnectionType::coNetwork;
    settings.host = u"127.0.0.1"_s;
    settings.tcpPort = server.port();
    QString error;
    if (!session.connectTo(settings, &error) || !session.login(u"admin"_s, u"bench-pw"_s)) {
        std::fprintf(stderr, "cannot log in: %s\n", qPrintable(error));
        return 1;
    }

    double bestCli = 1e300;
    DialogRun bestDialog{1e300, 0};
    double worstGap = 0;
    for (int i = 0; i < repeat; ++i) {
        const double cli = cliAdd(server.port(), files[2 * i]);
        const DialogRun dialog = dialogAdd(session, files[2 * i + 1]);
        if (cli < 0 || dialog.seconds < 0)
            return 1;
        std::printf("run %d: vellumex-cli add %.2f s, DocAddOne %.2f s, longest interface gap %.1f ms\n",
                    i + 1, cli, dialog.seconds, dialog.longestGapMs);
        bestCli = std::min(bestCli, cli);
        if (dialog.seconds < bestDialog.seconds)
            bestDialog = dialog;
        worstGap = std::max(worstGap, dialog.longestGapMs);
    }
    const double mb = double(size) / 1e6;
    std::printf("\n| | seconds | MB/s |\n| --- | ---: | ---: |\n");
    std::printf("| vellumex-cli add | %.2f | %.1f |\n", bestCli, mb / bestCli);
    std::printf("| DocAddOne | %.2f | %.1f |\n", bestDialog.seconds, mb / bestDialog.seconds);
    std::printf("\nDocAddOne / cli: %.3f (target <= 1.1): %s\n", bestDialog.seconds / bestCli,
                bestDialog.seconds / bestCli <= 1.1 ? "met" : "missed");
    std::printf("longest interface-thread gap: %.1f ms (target <= 100): %s\n", worstGap,
                worstGap <= 100 ? "met" : "missed");
    return 0;
}
