// The client's way from start-up to a logged-in user against a real archive server on loopback:
// connecting with the set-up dialog as fall-back, the three login attempts, the remembered user
// name, switching user, the about box and closing.
#include "ClientTestSupport.h"

#include "RemoteFixture.h"
#include "TAboutBox.h"
#include "TClientMainForm.h"
#include "TDM.h"
#include "TSecLogin.h"
#include "TSetupConnection.h"
#include "TempFiles.h"
#include "Tx11BitBtn.h"
#include "Tx11Edit.h"
#include "Tx11RadioButton.h"
#include "Tx11SpeedButton.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kWrongLogin = u"Incorrect user name or password."_s;

class ClientFlow : public RemoteArchive
{
protected:
    void SetUp() override
    {
        RemoteArchive::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_env = std::make_unique<ClientTestEnvironment>();
        pointSettingsAt(m_host->port());
        m_dm.session().setConnectTimeout(1500ms);
    }

    void TearDown() override
    {
        m_form.reset();
        m_dm.session().disconnect();
        m_env.reset();
        RemoteArchive::TearDown();
    }

    static void pointSettingsAt(int port)
    {
        ClientConnectionSettings settings;
        settings.type = TConnectionType::coNetwork;
        settings.host = u"127.0.0.1"_s;
        settings.tcpPort = port;
        ASSERT_TRUE(settings.save());
    }

    // A main window whose start-up timer the test replaces by calling ConnectAndLogin itself.
    TClientMainForm& newMainForm()
    {
        m_form.reset();
        m_form = std::make_unique<TClientMainForm>(m_dm);
        m_form->StartTimer()->stop();
        return *m_form;
    }

    // Types the user name and each password in turn into the login dialog and presses "Ok".
    static ModalDriver::Step logIn(const QString& user, const QStringList& passwords)
    {
        return [user, passwords](QDialog* dialog) {
            auto* login = qobject_cast<TSecLogin*>(dialog);
            ASSERT_NE(login, nullptr) << dialog->metaObject()->className();
            login->edUserName()->setText(user);
            for (const QString& password : passwords) {
                login->edPassword()->setText(password);
                login->btnOk()->click();
            }
        };
    }

    // Logs in as admin through the start-up sequence.
    TClientMainForm& loggedInMainForm()
    {
        TClientMainForm& form = newMainForm();
        ModalDriver driver;
        driver.then(logIn(u"admin"_s, {u"s3cret!"_s}));
        form.ConnectAndLogin();
        EXPECT_EQ(form.state(), TClientMainForm::State::Working);
        return form;
    }

    TDM m_dm;
    std::unique_ptr<ClientTestEnvironment> m_env;
    std::unique_ptr<TClientMainForm> m_form;
};

// A window inside the main window that may refuse to close, as one holding unsaved edits does.
class InnerWindow final : public QWidget
{
public:
    bool mayClose = false;

protected:
    void closeEvent(QCloseEvent* event) override { event->setAccepted(mayClose); }
};

} // namespace

// Three attempts: a right password after two wrong ones logs in; three wrong ones, or "Cancel"
// after a wrong one, end the program.
TEST_P(ClientFlow, LoginHasThreeAttempts)
{
    struct Case
    {
        const char* name;
        QStringList passwords;
        int wrong;
        bool cancel;
        TClientMainForm::State state;
    };
    const Case cases[] = {
        {"WrongWrongRight",
         {u"nope"_s, u"S3CRET!"_s, u"s3cret!"_s},
         2,
         false,
         TClientMainForm::State::Working},
        {"ThreeWrong", {u"nope"_s, u""_s, u"s3cret"_s}, 3, false, TClientMainForm::State::Ended},
        {"WrongThenCancel", {u"nope"_s}, 1, true, TClientMainForm::State::Ended},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TClientMainForm& form = newMainForm();
        QSignalSpy started(&form, &TClientMainForm::sessionStarted);
        QSignalSpy ended(&form, &TClientMainForm::programEnded);
        for (int i = 0; i < c.wrong; ++i)
            WidgetMessageSink::setNextAnswer(true);
        ModalDriver driver;
        int remaining = -1;
        driver.then([&](QDialog* dialog) {
            logIn(u"admin"_s, c.passwords)(dialog);
            remaining = static_cast<TSecLogin*>(dialog)->remainingAttempts();
            if (c.cancel)
                static_cast<TSecLogin*>(dialog)->btnCancel()->click();
        });
        form.ConnectAndLogin();

        EXPECT_EQ(form.state(), c.state);
        EXPECT_EQ(remaining, 3 - c.wrong);
        const auto shown = WidgetMessageSink::takeShown();
        ASSERT_EQ(int(shown.size()), c.wrong);
        for (const auto& message : shown) {
            EXPECT_EQ(message.kind, MsgKind::Error);
            EXPECT_EQ(message.text, kWrongLogin);
        }
        const bool loggedIn = c.state == TClientMainForm::State::Working;
        EXPECT_EQ(started.count(), loggedIn ? 1 : 0);
        EXPECT_EQ(ended.count(), loggedIn ? 0 : 1);
        EXPECT_EQ(m_dm.session().connected(), loggedIn);
        EXPECT_EQ(m_dm.currentUser().User_name, loggedIn ? u"admin"_s : QString());
        EXPECT_TRUE(m_dm.currentUser().secUser.CanEditPerm == loggedIn);
        EXPECT_EQ(form.Cap1()->text(), loggedIn ? QString() : u"Log into archiving..."_s);
        if (loggedIn) {
            EXPECT_EQ(m_dm.timeFormat, u"hh:mm:ss"_s);
        }
    }
}

// A successful login stores the user name; the next login dialog offers it with an empty
// password shown as "#". A wrong one stores nothing.
TEST_P(ClientFlow, LastUserNameIsRemembered)
{
    {
        TSecLogin first(m_dm);
        EXPECT_EQ(first.edUserName()->text(), QString()) << "a first start offers no user name";
        ASSERT_TRUE(m_dm.ServerConnect());
        WidgetMessageSink::setNextAnswer(true);
        first.edUserName()->setText(u"clerk"_s);
        first.edPassword()->setText(u"wrong"_s);
        first.btnOk()->click();
        EXPECT_EQ(m_env->setting(u"Login"_s, u"User name"_s), u"<absent>"_s);
        first.edPassword()->setText(u"clerk-pw"_s);
        first.btnOk()->click();
        EXPECT_EQ(first.result(), QDialog::Accepted);
        EXPECT_EQ(ShownTexts(), QStringList{kWrongLogin});
    }
    EXPECT_EQ(m_env->setting(u"Login"_s, u"User name"_s), u"clerk"_s);
    EXPECT_EQ(m_dm.currentUser().User_name, u"clerk"_s);
    EXPECT_FALSE(m_dm.currentUser().secUser.CanEditPerm);

    TSecLogin next(m_dm);
    EXPECT_EQ(next.edUserName()->text(), u"clerk"_s);
    EXPECT_EQ(next.edPassword()->text(), QString());
    EXPECT_EQ(next.edPassword()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(next.edPassword()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                    next.edPassword()),
              int(u'#'));
    EXPECT_EQ(next.remainingAttempts(), 3);
}

// A server that cannot be reached brings up the set-up dialog with the stored values; a test
// connection that fails keeps it open and saves nothing; one that works saves the values, and
// the program connects with them and goes on to the login.
TEST_P(ClientFlow, SetupDialogIsOfferedUntilAConnectionWorks)
{
    pointSettingsAt(1); // nothing listens there
    const int port = m_host->port();
    TClientMainForm& form = newMainForm();
    WidgetMessageSink::setNextAnswer(true); // the connection error
    ModalDriver driver;
    driver.then([&](QDialog* dialog) {
        auto* setup = qobject_cast<TSetupConnection*>(dialog);
        ASSERT_NE(setup, nullptr) << dialog->metaObject()->className();
        EXPECT_TRUE(setup->rbNetwork()->isChecked());
        EXPECT_EQ(setup->edLocalTCP()->text(), u"1"_s);
        EXPECT_EQ(setup->edNetworkTCP()->text(), u"1"_s);
        EXPECT_EQ(setup->edNetworkHost()->text(), u"127.0.0.1"_s);
        EXPECT_EQ(setup->edWebHost()->text(), u"127.0.0.1"_s);
        EXPECT_EQ(setup->edHTTP()->text(), u"8080"_s);
        EXPECT_TRUE(setup->edNetworkHost()->isEnabled());
        EXPECT_FALSE(setup->edLocalTCP()->isEnabled());
        EXPECT_FALSE(setup->edPath()->isEnabled());
        for (auto* choice : {setup->rbLocal(), setup->rbNetwork(), setup->rbWeb()})
            EXPECT_TRUE(choice->isEnabled());

        setup->rbWeb()->setChecked(true);
        EXPECT_TRUE(setup->edPath()->isEnabled());
        EXPECT_FALSE(setup->edNetworkHost()->isEnabled());
        setup->rbNetwork()->setChecked(true);

        // Still the wrong port: the error alone, the dialog stays, nothing is saved.
        WidgetMessageSink::setNextAnswer(true);
        setup->btnOk()->click();
        EXPECT_TRUE(setup->isVisible());
        const QStringList texts = ShownTexts();
        ASSERT_EQ(texts.size(), 2);
        EXPECT_TRUE(
            texts[0].startsWith(u"Can't connect to Vellumex server due to the following error:\r\n"_s));
        EXPECT_EQ(texts[1], u"The server at 127.0.0.1:1 cannot be reached."_s);
        EXPECT_EQ(m_env->setting(u"Connection"_s, u"TCP"_s), u"1"_s);

        setup->edNetworkTCP()->setText(QString::number(port));
        setup->btnOk()->click();
        EXPECT_EQ(setup->result(), QDialog::Accepted);
    });
    driver.then(logIn(u"admin"_s, {u"s3cret!"_s}));
    form.ConnectAndLogin();

    EXPECT_EQ(form.state(), TClientMainForm::State::Working);
    EXPECT_TRUE(WidgetMessageSink::takeShown().empty());
    EXPECT_EQ(m_env->setting(u"Connection"_s, u"TCP"_s), QString::number(port));
    EXPECT_EQ(m_env->setting(u"Connection"_s, u"Type"_s), u"1"_s);
    EXPECT_EQ(m_env->setting(u"Connection"_s, u"Host"_s), u"127.0.0.1"_s);
    EXPECT_EQ(m_env->setting(u"Connection"_s, u"HTTP"_s), u"8080"_s);
    EXPECT_EQ(m_env->setting(u"Connection"_s, u"Path"_s), QString());
}

// Cancelling the set-up dialog ends the program at once: no login is offered.
TEST_P(ClientFlow, CancellingTheSetupEndsTheProgram)
{
    pointSettingsAt(1);
    TClientMainForm& form = newMainForm();
    WidgetMessageSink::setNextAnswer(true);
    ModalDriver driver;
    driver.then([](QDialog* dialog) {
        ASSERT_NE(qobject_cast<TSetupConnection*>(dialog), nullptr);
        static_cast<TSetupConnection*>(dialog)->btnCancel()->click();
    });
    form.ConnectAndLogin();

    EXPECT_EQ(form.state(), TClientMainForm::State::Ended);
    EXPECT_EQ(driver.dialogsSeen(), 1) << "no login after a cancelled set-up";
    EXPECT_EQ(ShownTexts(), QStringList{u"Can't connect to Vellumex server due to the following error:\r\n"
                                        u"The server at 127.0.0.1:1 cannot be reached."_s});
    EXPECT_EQ(m_env->setting(u"Connection"_s, u"TCP"_s), u"1"_s);
}

// The local-machine choice names this machine: the stored host and path are dropped.
TEST_P(ClientFlow, LocalMachineChoiceSavesNoHost)
{
    ClientConnectionSettings stored;
    stored.type = TConnectionType::coWeb;
    stored.host = u"archive.example"_s;
    stored.path = u"vx/"_s;
    stored.tcpPort = 1;
    ASSERT_TRUE(stored.save());

    TSetupConnection setup(m_dm);
    EXPECT_TRUE(setup.rbWeb()->isChecked());
    EXPECT_EQ(setup.edPath()->text(), u"vx/"_s);
    setup.rbLocal()->setChecked(true);
    setup.edLocalTCP()->setText(QString::number(m_host->port()));
    setup.btnOk()->click();
    // "localhost" may name this machine over IPv6 first; the server listens on IPv4 only.
    ASSERT_EQ(setup.result(), QDialog::Accepted) << ShownTexts().join(u'\n').toStdString();
    EXPECT_EQ(m_env->setting(u"Connection"_s, u"Type"_s), u"0"_s);
    EXPECT_EQ(m_env->setting(u"Connection"_s, u"Host"_s), QString());
    EXPECT_EQ(m_env->setting(u"Connection"_s, u"Path"_s), QString());
    EXPECT_EQ(m_env->setting(u"Connection"_s, u"TCP"_s), QString::number(m_host->port()));
}

// Shown, the window says it is connecting, empties the temporary folder and, from its timer,
// connects and offers the login.
TEST_P(ClientFlow, StartsFromTheTimerOnceShown)
{
    const QString leftOver = GetTempFileName();
    QFile file(leftOver);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    auto form = std::make_unique<TClientMainForm>(m_dm);
    ModalDriver driver;
    driver.then(logIn(u"clerk"_s, {u"clerk-pw"_s}));
    form->show();
    EXPECT_EQ(form->Cap1()->text(), u" Connecting to host..."_s);
    EXPECT_FALSE(QFile::exists(leftOver));
    EXPECT_EQ(form->state(), TClientMainForm::State::Starting);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->state() == TClientMainForm::State::Working; }, 15000));
    EXPECT_EQ(m_dm.currentUser().User_name, u"clerk"_s);
    m_form = std::move(form);
}

// "Switch user" first closes the windows inside the main window; one that refuses keeps the
// session as it is. Then the login is offered again on the same connection.
TEST_P(ClientFlow, SwitchUserClosesInnerWindowsFirst)
{
    TClientMainForm& form = loggedInMainForm();
    form.show();
    const QString token = m_dm.session().connection().token();
    auto* inner = new InnerWindow;
    form.Workspace()->addSubWindow(inner)->show();

    QAction* switchUser = form.menuItem(u"mChangeUser"_s);
    {
        ModalDriver driver; // no dialog may open
        switchUser->trigger();
        EXPECT_EQ(driver.dialogsSeen(), 0);
    }
    EXPECT_EQ(form.state(), TClientMainForm::State::Working);
    EXPECT_EQ(form.Workspace()->subWindowList().size(), 1);
    EXPECT_EQ(m_dm.currentUser().User_name, u"admin"_s);

    inner->mayClose = true;
    {
        ModalDriver driver;
        driver.then(logIn(u"clerk"_s, {u"clerk-pw"_s}));
        switchUser->trigger();
    }
    EXPECT_EQ(form.state(), TClientMainForm::State::Working);
    // Every window of the first session went; the new user's workspace is the only one.
    EXPECT_EQ(form.Workspace()->subWindowList().size(), 1);
    EXPECT_NE(form.DocAdminForm(), nullptr);
    EXPECT_EQ(m_dm.currentUser().User_name, u"clerk"_s);
    EXPECT_FALSE(m_dm.currentUser().secUser.CanEditPerm);
    EXPECT_EQ(m_dm.session().connection().token(), token) << "the connection stays open across the switch";
    EXPECT_EQ(m_env->setting(u"Login"_s, u"User name"_s), u"clerk"_s);
}

// The about box carries the server's version text.
TEST_P(ClientFlow, AboutShowsTheServerVersion)
{
    TClientMainForm& form = loggedInMainForm();
    ModalDriver driver;
    QString version;
    driver.then([&](QDialog* dialog) {
        auto* about = qobject_cast<TAboutBox*>(dialog);
        ASSERT_NE(about, nullptr);
        version = about->ServerVersion()->text();
        about->accept();
    });
    form.menuItem(u"mabout"_s)->trigger();
    EXPECT_EQ(version, u"1.0.28"_s);
}

// Closing the window, and "End program", ask first and close the connection on yes; the close
// picture ends at once.
TEST_P(ClientFlow, ClosingAsksFirst)
{
    TClientMainForm& form = loggedInMainForm();
    form.show();
    const QStringList question{u"Attempt to end the program. Are you sure?"_s};

    WidgetMessageSink::setNextAnswer(false);
    EXPECT_FALSE(form.close());
    EXPECT_EQ(ShownTexts(), question);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(m_dm.session().connected());

    WidgetMessageSink::setNextAnswer(false);
    form.menuItem(u"mEndProgram"_s)->trigger();
    EXPECT_EQ(ShownTexts(), question);
    EXPECT_EQ(form.state(), TClientMainForm::State::Working);

    WidgetMessageSink::setNextAnswer(true);
    EXPECT_TRUE(form.close());
    EXPECT_EQ(ShownTexts(), question);
    EXPECT_FALSE(m_dm.session().connected());

    TClientMainForm& again = loggedInMainForm();
    again.show();
    again.imgClose()->click();
    EXPECT_EQ(again.state(), TClientMainForm::State::Ended);
    EXPECT_TRUE(WidgetMessageSink::takeShown().empty());
    EXPECT_FALSE(m_dm.session().connected());
}

VELLUMEX_ON_BOTH_BACKENDS(ClientFlow);
