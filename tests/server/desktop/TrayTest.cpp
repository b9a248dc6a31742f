// The server's hidden main window: its start-up with the port dialog and the new-archive dialog,
// the menu's enabled states, the menu's dialogs while serving, shutting down; and
// `VellumexServer --tray` as a process where there is no display.

#include "DesktopTestSupport.h"

#include "ServerConfig.h"
#include "ServerHost.h"
#include "Settings.h"
#include "SetupData.h"
#include "TAboutBox.h"
#include "TArchiveNew.h"
#include "TBackupOptions.h"
#include "TBackupProgress.h"
#include "TServerMainForm.h"
#include "TSettingPort.h"
#include "Tx11BitBtn.h"
#include "Tx11CheckBox.h"
#include "Tx11Edit.h"
#include "Tx11EditButton.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QSystemTrayIcon>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A loopback TCP socket: listening on a port the system picked, or used to try a port.
class LoopbackSocket final
{
public:
    // Owns one IPv4 TCP descriptor, closed in the destructor; copying is deleted so the descriptor
    // is closed only once.
    LoopbackSocket() : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {}
    ~LoopbackSocket() { ::close(m_fd); }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    // Listens on a free port and gives it.
    int listen()
    {
        // Port 0 lets the kernel pick any free port, and getsockname reads back the one it chose;
        // 0 is returned if bind or listen fails, which callers check with ASSERT_GT.
        sockaddr_in a = address(0);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_fd, 1) != 0)
            return 0;
        socklen_t size = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &size);
        // sin_port is in network byte order, so ntohs turns it back into a plain number.
        return ntohs(a.sin_port);
    }
    bool connect(int port)
    {
        const sockaddr_in a = address(port);
        // Succeeds only while something accepts on the port, which is how the tests tell whether
        // the server is listening.
        return ::connect(m_fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    }

private:
    static sockaddr_in address(int port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        // INADDR_LOOPBACK is in host byte order, so htonl is needed just as htons is for the port.
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
    int m_fd;
};

int freePort()
{
    // The probe is closed when the function returns, so the port it reports is free again for the
    // server to bind.
    LoopbackSocket probe;
    return probe.listen();
}

bool listening(int port)
{
    // A temporary socket: it is closed straight after the attempt, whatever the result.
    return LoopbackSocket().connect(port);
}

// The enabled state of the four menu actions; the defaulted == and the stream operator let gtest
// compare two states and print them when they differ.
struct MenuState
{
    bool shutDown, options, restore, about;
    friend bool operator==(const MenuState&, const MenuState&) = default;
    friend std::ostream& operator<<(std::ostream& out, const MenuState& m)
    {
        return out << "{shut down " << m.shutDown << ", options " << m.options << ", restore " << m.restore
                   << ", about " << m.about << '}';
    }
};

MenuState menuState(const TServerMainForm& form)
{
    return {form.actShutDown()->isEnabled(), form.actOptions()->isEnabled(), form.actRestore()->isEnabled(),
            form.actAbout()->isEnabled()};
}

// Every action enabled, as while serving with no dialog open.
constexpr MenuState kAllOn{true, true, true, true};
// Every action disabled, as before Start, while a dialog is open, and after shutting down.
constexpr MenuState kAllOff{false, false, false, false};

class Tray : public DesktopTest
{
protected:
    // An archive the settings file names, served on a free port.
    ConnectionParams configureArchive()
    {
        // Builds a real archive and writes its connection to the settings file; the port still
        // comes from each test, through the dialog or writePorts.
        const ConnectionParams archive = makeArchive();
        EXPECT_TRUE(ServerConfig::writeConnection(archive));
        return archive;
    }
};

TEST_F(Tray, HasTheMenuInItsOrderWithTheHint)
{
    TServerMainForm form;
    const QList<QAction*> actions = form.trayMenu()->actions();
    // Five entries: Shut down, a separator, then Options, Restore DB and About.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), u"Shut down"_s);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), u"Options"_s);
    EXPECT_EQ(actions[3]->text(), u"Restore DB"_s);
    EXPECT_EQ(actions[4]->text(), u"About ..."_s);
    EXPECT_EQ(form.trayIcon()->toolTip(), u"Vellumex Server"_s);
    EXPECT_EQ(form.trayIcon()->contextMenu(), form.trayMenu());
}

TEST_F(Tray, AsksForThePortsListensThereAndRemembersThem)
{
    configureArchive();
    const int port = freePort();
    ASSERT_GT(port, 0);

    TServerMainForm form;
    // The lambda drives the port dialog that Start opens modally.
    whenModal<TSettingPort>([port](TSettingPort* dialog) {
        // Suggested ports first; an empty field is refused and the dialog stays.
        EXPECT_EQ(dialog->edtTCP()->text(), u"2010"_s);
        EXPECT_EQ(dialog->edtHTTP()->text(), u"8080"_s);
        dialog->edtTCP()->clear();
        WidgetMessageSink::setNextAnswer(true);
        dialog->btnOk()->click();
        EXPECT_EQ(shownTexts(), QStringList{u"Please enter port numbers."_s});
        EXPECT_TRUE(dialog->isVisible());
        dialog->edtTCP()->setText(QString::number(port));
        dialog->edtHTTP()->setText(u"8181"_s);
        dialog->btnOk()->click();
    });
    EXPECT_EQ(menuState(form), kAllOff) << "nothing to offer while starting";
    // Start returns true only once the server is serving on the chosen TCP port.
    ASSERT_TRUE(form.Start());
    EXPECT_EQ(form.state(), TServerMainForm::State::Serving);
    ASSERT_NE(form.host(), nullptr);
    EXPECT_EQ(form.host()->port(), port);
    EXPECT_TRUE(listening(port));
    // Both ports are stored under Port, so the next start can find them.
    EXPECT_EQ(ReadIntSetting(u"Port"_s, u"TCP"_s, 0), port);
    EXPECT_EQ(ReadIntSetting(u"Port"_s, u"HTTP"_s, 0), 8181);
    // A restore waits for the daily backup (here: nothing to do, backups are off) to end.
    form.waitForDailyBackup();
    EXPECT_EQ(menuState(form), kAllOn);
}

TEST_F(Tray, EndsWithoutAMessageWhenThePortDialogIsCancelled)
{
    configureArchive();
    TServerMainForm form;
    // Cancelling the port dialog makes Start return false, ends the form without a message and
    // leaves the ports unsaved; 0 is the fallback that ReadIntSetting returns.
    whenModal<TSettingPort>([](TSettingPort* dialog) { dialog->btnCancel()->click(); });
    EXPECT_FALSE(form.Start());
    EXPECT_EQ(form.state(), TServerMainForm::State::Ended);
    EXPECT_EQ(form.host(), nullptr);
    EXPECT_TRUE(shownTexts().isEmpty());
    EXPECT_EQ(ReadIntSetting(u"Port"_s, u"TCP"_s, 0), 0);
}

TEST_F(Tray, SaysSoWhenThePortIsTakenAndOpensNoArchive)
{
    // `other` keeps listening until the test ends, so the server's bind on the same port fails.
    LoopbackSocket other;
    const int port = other.listen();
    ASSERT_GT(port, 0);
    ServerConfig::writePorts(port, 8080);
    // No archive is configured: reaching the archive would open the new-archive dialog.
    TServerMainForm form;
    WidgetMessageSink::setNextAnswer(true);
    EXPECT_FALSE(form.Start());
    EXPECT_EQ(shownTexts(), QStringList{u"Could not bind socket. Address and port are already in use"_s});
    EXPECT_EQ(form.state(), TServerMainForm::State::Ended);
    // No modal dialog is left open: Start ended before any new-archive dialog appeared.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(Tray, OffersTheNewArchiveDialogWhenNoArchiveIsConfiguredAndServesTheNewOne)
{
    ServerConfig::writePorts(freePort(), 8080);
    TServerMainForm form;
    // With no archive configured, Start opens the new-archive dialog; it is filled in as for a
    // good archive.
    whenModal<TArchiveNew>([this](TArchiveNew* dialog) {
        dialog->edtArchiveName()->setText(u"Fresh"_s);
        dialog->edtStoragePath()->setText(path(u"fresh"_s));
        dialog->edtPassword()->setText(u"pw"_s);
        dialog->edtConfirm()->setText(u"pw"_s);
        WidgetMessageSink::setNextAnswer(true);
        dialog->btnOk()->click();
    });
    ASSERT_TRUE(form.Start());
    EXPECT_EQ(shownTexts(), QStringList{u"New archive has been created successfuly and ready for use."_s});
    // The form serves the new archive, named after the typed name.
    EXPECT_EQ(form.archive().database, path(u"Fresh.vxdb"_s));
    EXPECT_TRUE(listening(form.host()->port()));
}

TEST_F(Tray, ShowsTheOpeningErrorThenTheNewArchiveDialog)
{
    ServerConfig::writePorts(freePort(), 8080);
    // A database that is no archive.
    ConnectionParams notArchive;
    notArchive.database = path(u"plain.vxdb"_s);
    {
        Tx11AdoConnection c(notArchive);
        ASSERT_TRUE(c.Open());
        // One table makes the file a valid SQLite database that still fails the archive structure
        // check.
        c.query(u"CREATE TABLE t (x INTEGER)"_s);
    }
    ServerConfig::writeConnection(notArchive);
    TServerMainForm form;
    WidgetMessageSink::setNextAnswer(true);
    // The answer set above is taken by the structure message; then the new-archive dialog that
    // follows is cancelled, so Start fails.
    whenModal<TArchiveNew>([](TArchiveNew* dialog) { dialog->btnCancel()->click(); });
    EXPECT_FALSE(form.Start());
    EXPECT_EQ(shownTexts(), QStringList{u"Incorrect archive structure.Please select correct archive."_s});
    EXPECT_EQ(form.state(), TServerMainForm::State::Ended);
    EXPECT_EQ(form.host(), nullptr) << "the remote-call server stops again";
}

TEST_F(Tray, OffersTheMenuOnlyWhileServingAndNoDialogIsOpen)
{
    const ConnectionParams archive = configureArchive();
    ServerConfig::writePorts(freePort(), 8080);
    TServerMainForm form;
    ASSERT_TRUE(form.Start());
    form.waitForDailyBackup();
    EXPECT_EQ(menuState(form), kAllOn);

    // The options dialog from the menu: everything else waits while it is open; Ok saves.
    MenuState whileOpen = kAllOn;
    // The state is captured inside the handler, while the options dialog is still modal, to show
    // that every action is off during it.
    whenModal<TBackupOptions>([&](TBackupOptions* dialog) {
        whileOpen = menuState(form);
        dialog->edtBackupCount()->setText(u"5"_s);
        dialog->btnOk()->click();
    });
    form.actOptions()->trigger();
    EXPECT_EQ(whileOpen, kAllOff);
    EXPECT_EQ(menuState(form), kAllOn);
    {
        Tx11AdoConnection connection(archive);
        ASSERT_TRUE(connection.Open());
        // The backup count is read through a new connection to the archive, which proves that Ok
        // wrote it to the archive itself.
        EXPECT_EQ(LoadSetupData(connection, folder()).BackupCount, 5);
    }

    // The about box shows the archive's version.
    QString shownVersion;
    whenModal<TAboutBox>([&](TAboutBox* box) {
        shownVersion = box->versionLabel()->text();
        box->accept();
    });
    form.actAbout()->trigger();
    // The version label shows the archive's version, not a constant of the form.
    EXPECT_EQ(shownVersion, u"1.0.28"_s);

    // No to the shut-down question: still serving.
    const int port = form.host()->port();
    // Counts the ended signals, which must fire once, only on a confirmed shut-down.
    QSignalSpy ended(&form, &TServerMainForm::ended);
    // Answering no leaves the server serving, still listening and without an ended signal.
    WidgetMessageSink::setNextAnswer(false);
    form.actShutDown()->trigger();
    EXPECT_EQ(shownTexts(), QStringList{u"Attempt to shut down Vellumex Server. Are you sure?"_s});
    EXPECT_EQ(form.state(), TServerMainForm::State::Serving);
    EXPECT_TRUE(listening(port));
    EXPECT_EQ(ended.count(), 0);

    WidgetMessageSink::setNextAnswer(true);
    // Answering yes ends the form, closes the port and turns every menu action off.
    form.actShutDown()->trigger();
    EXPECT_EQ(form.state(), TServerMainForm::State::Ended);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(listening(port));
    EXPECT_EQ(menuState(form), kAllOff);
}

TEST_F(Tray, TakesTheDailyBackupAtStartWithItsProgressWindow)
{
    const ConnectionParams archive = configureArchive();
    const QString backups = path(u"backups/"_s);
    {
        Tx11AdoConnection connection(archive);
        ASSERT_TRUE(connection.Open());
        // Backups are switched on and pointed at a folder under the test's directory before Start,
        // so Start runs the daily backup.
        connection.SaveSetting(SettingDoBackup, u"DoBackup"_s, true);
        connection.SaveSetting(SettingBackupPath, u"BackupPath"_s, backups);
    }
    ServerConfig::writePorts(freePort(), 8080);
    TServerMainForm form;
    ASSERT_TRUE(form.Start());
    // Blocks until the start-up backup is done, so the files, the setting and the progress window
    // can be checked.
    form.waitForDailyBackup();
    EXPECT_FALSE(form.dailyBackupRunning());
    EXPECT_EQ(menuState(form), kAllOn);
    EXPECT_TRUE(shownTexts().isEmpty()) << "a backup that went well shows no message";

    const QDate today = QDate::currentDate();
    // A .bak file named by year and month and a .Zip file named by the full date, both in the
    // backup folder.
    EXPECT_TRUE(QFileInfo::exists(QDir(backups).filePath(today.toString(u"yyyyMM"_s) + u".bak"_s)));
    EXPECT_TRUE(QFileInfo::exists(QDir(backups).filePath(today.toString(u"yyyyMMdd"_s) + u".Zip"_s)));
    Tx11AdoConnection connection(archive);
    ASSERT_TRUE(connection.Open());
    // The last-backup setting holds today's yyyyMMdd as an integer, so the backup does not run
    // again the same day.
    EXPECT_EQ(connection.ReadSetting(SettingBackupLastDate, 0).toInt(),
              today.toString(u"yyyyMMdd"_s).toInt());
    // The progress window went through every step and is closed again.
    int windows = 0;
    // Every top-level widget is scanned: exactly one progress window must exist, at its last step
    // and hidden.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* progress = qobject_cast<TBackupProgress*>(w)) {
            ++windows;
            EXPECT_EQ(progress->position(), TBackupProgress::kSteps);
            EXPECT_FALSE(progress->isVisible());
        }
    }
    EXPECT_EQ(windows, 1);
}

// The tray as a user starts it where there is no screen: it says why and ends, without Qt aborting.
TEST(TrayProcess, SaysSoWithoutADisplayOrASystemTray)
{
    // All three variables are removed, so the child process has no display and no platform chosen
    // for it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        env.remove(name);
    QTemporaryDir dir;
    // --config points at a file in a new temporary directory.
    const QStringList arguments{u"--tray"_s, u"--config"_s, dir.filePath(u"server.ini"_s)};

    struct Case
    {
        const char* name;
        QString platform;
        QString says;
    };
    // The second case chooses the offscreen platform: Qt starts there, but there is no system
    // tray.
    const Case cases[] = {
        {"no display", QString(), u"needs a graphical display"_s},
        {"no system tray", u"offscreen"_s, u"needs a system tray"_s},
    };
    for (const Case& c : cases) {
        QProcessEnvironment caseEnv = env;
        if (!c.platform.isEmpty())
            caseEnv.insert(u"QT_QPA_PLATFORM"_s, c.platform);
        QProcess p;
        p.setProcessEnvironment(caseEnv);
        p.start(QStringLiteral(VELLUMEX_SERVER_BIN), arguments);
        // Each run gets up to a minute; it must exit normally with code 2, give the reason and
        // name the serve command on standard error.
        ASSERT_TRUE(p.waitForFinished(60'000)) << c.name;
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(p.exitCode(), 2) << c.name << ": " << err.toStdString();
        EXPECT_TRUE(err.contains(c.says)) << c.name << ": " << err.toStdString();
        EXPECT_TRUE(err.contains(u"VellumexServer serve"_s)) << c.name;
    }

    // The console commands need no display at all.
    QProcess help;
    help.setProcessEnvironment(env);
    help.start(QStringLiteral(VELLUMEX_SERVER_BIN), {u"--help"_s});
    ASSERT_TRUE(help.waitForFinished(60'000));
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(help.readAllStandardOutput()).contains(u"--tray"_s));
}

} // namespace
