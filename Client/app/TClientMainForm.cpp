/*
 * Runs the client's main window and the life of a session. The constructor builds the menus, the
 * tool bar, the workspace and the status line, and a one-second single-shot timer then calls
 * ConnectAndLogin from the event loop. ConnectAndLogin moves m_state from Connecting through
 * LoggingIn to Working and emits sessionStarted, which opens the document workspace. A failure or
 * a refusal goes to EndProgram, which marks the state Ended, closes the connection and emits
 * programEnded. Switch user closes the workspace windows and runs the same path again, and the
 * language label saves the other language and ends the program.
 */
#include "TClientMainForm.h"

#include "Abortable.h"
#include "AppLanguage.h"
#include "BiLang.h"
#include "BidiText.h"
#include "ClientStartup.h"
#include "ImageScan.h"
#include "Messages.h"
#include "Settings.h"
#include "TAboutBox.h"
#include "TDM.h"
#include "TDocAdminForm.h"
#include "TDocBarcodePrint.h"
#include "TGroupsUsersSec.h"
#include "TRepFolderDocDetails.h"
#include "TSecLogin.h"
#include "TSetupClasses.h"
#include "TSetupConnection.h"
#include "TSetupProperitiesForm.h"
#include "TSetupValueList.h"
#include "TempFiles.h"
#include "Tx11Form.h"
#include "Tx11SpeedButton.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The main window's numbered messages.
enum MainMsg
{
    // These numbers are the keys under which the constructor adds texts to m_fx->BiStrings and
    // under which GetBiMsg reads them back.
    MsgEndProgram = 1,
    MsgConnecting = 2,
    MsgLoggingIn = 3,
    MsgOtherLanguage = 4,
    MsgRestartForLanguage = 5,
    MsgWrongServerVersion = 6,
};

} // namespace

TClientMainForm::TClientMainForm(TDM& dm, QWidget* parent) : QMainWindow(parent), m_dm(dm)
{
    ApplyLanguageFromSettings();
    setObjectName(u"ClientMainForm"_s);
    m_fx = new Tx11Form(this);
    m_fx->setCaption_a(u"Vellumex"_s);
    m_fx->setCaption_e(u"Vellumex"_s);
    m_fx->setOptions(Tx11Form::FoSavePosition | Tx11Form::FoSaveSize);
    TxBiStrings& msg = m_fx->BiStrings;
    msg.Add(MsgEndProgram, u"سيتم إنهاء العمل بالبرنامج."_s, u"Attempt to end the program."_s);
    msg.Add(MsgConnecting, u"الإتصال بالمضيف..."_s, u"Connecting to host..."_s);
    msg.Add(MsgLoggingIn, u"تسجيل الدخول إلى الأرشيف..."_s, u"Log into archiving..."_s);
    // The Arabic text of message 4 offers English and the English text offers Arabic, so the label
    // names the language that a click switches to.
    msg.Add(MsgOtherLanguage, u"الواجهه إنجليزى English Interface"_s, u"الواجهه عربى Arabic interface"_s);
    msg.Add(MsgRestartForLanguage, u"سيتم إغلاق البرنامج لعمل التغيير فى اللغة"_s,
            u"The program wil be closed to take effect."_s);
    msg.Add(MsgWrongServerVersion, u"اصدار  الخادم ليس هو اصدار البرنامج  "_s,
            u"The Server version and client version are not the same."_s);

    setMinimumSize(800, 560);
    // buildMenus must run before the tool bar buttons are made, because they take m_settingsMenu
    // and m_reportsMenu as their pop-ups, and these are null until then.
    buildMenus();

    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(u"ToolBar"_s);
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    // Hiding the toggle action keeps the main window's context menu from offering to hide the tool
    // bar.
    toolBar->toggleViewAction()->setVisible(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->setIconSize(QSize(24, 24));
    addToolBar(Qt::TopToolBarArea, toolBar);

    m_btnSettings = new Tx11SpeedButton(u"إعدادات"_s, u"Settings"_s, toolBar);
    m_btnSettings->setObjectName(u"btnSettings"_s);
    m_btnSettings->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_btnSettings->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_btnSettings->setAutoRaise(true);
    m_btnSettings->setPopupMenu(m_settingsMenu);
    m_btnReports = new Tx11SpeedButton(u"تقارير"_s, u"Reports"_s, toolBar);
    m_btnReports->setObjectName(u"btnReports"_s);
    m_btnReports->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    m_btnReports->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_btnReports->setAutoRaise(true);
    m_btnReports->setPopupMenu(m_reportsMenu);
    toolBar->addWidget(m_btnSettings);
    toolBar->addWidget(m_btnReports);
    // The expanding spacer pushes the language label and the close picture to the end of the tool
    // bar, past the two menu buttons.
    auto* spacer = new QWidget(toolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar->addWidget(spacer);

    m_gui = new QLabel(m_fx->GetBiMsg(MsgOtherLanguage), toolBar);
    m_gui->setObjectName(u"GUI"_s);
    m_gui->setCursor(Qt::PointingHandCursor);
    m_gui->setContentsMargins(8, 0, 8, 0);
    QFont underlined = m_gui->font();
    underlined.setUnderline(true);
    m_gui->setFont(underlined);
    // A QLabel has no click signal, so eventFilter turns a left-button release on it into
    // switchLanguage.
    m_gui->installEventFilter(this);
    toolBar->addWidget(m_gui);

    m_imgClose = new Tx11SpeedButton(toolBar);
    m_imgClose->setObjectName(u"imgClose"_s);
    m_imgClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_imgClose->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_imgClose->setAutoRaise(true);
    m_imgClose->setHintA(u"إنهاء البرنامج"_s);
    m_imgClose->setHintE(u"End program"_s);
    toolBar->addWidget(m_imgClose);
    // The close picture ends the program at once, without the confirmation that the End program
    // command and Alt+X ask for.
    connect(m_imgClose, &QToolButton::clicked, this, [this] { EndProgram(); });

    m_workspace = new QMdiArea(this);
    m_workspace->setObjectName(u"Workspace"_s);
    setCentralWidget(m_workspace);

    m_cap1 = new QLabel(this);
    m_cap1->setObjectName(u"Cap1"_s);
    statusBar()->addWidget(m_cap1, 1);
    statusBar()->setSizeGripEnabled(false);

    // The workspace opens in the window area once a user has logged in, after each "Switch user" too.
    connect(this, &TClientMainForm::sessionStarted, this, AbortableSlot([this] { openWorkspace(); }));
    // firstShown runs on the form's BeforeOpen event; the widget and the flag passed with it are
    // not used.
    connect(m_fx, &Tx11Form::BeforeOpen, this, [this](QWidget*, bool&) { firstShown(); });
    // beforeClose may set the flag, which keeps the window open.
    connect(m_fx, &Tx11Form::BeforeClose, this, [this](QWidget*, bool& cancel) { beforeClose(cancel); });

    // The connection is tried from the event loop, once the window has been painted.
    m_timer.setSingleShot(true);
    m_timer.setInterval(1000);
    // ConnectAndLogin stops this timer itself, so a Switch user that runs before the timer fires
    // does not leave a second start-up attempt pending.
    connect(&m_timer, &QTimer::timeout, this, AbortableSlot([this] { ConnectAndLogin(); }));
    m_timer.start();

    m_fx->Loaded();
}

TClientMainForm::~TClientMainForm()
{
    // Stopping the timer first keeps a start-up attempt from firing during teardown. This also
    // runs after EndProgram, so the session may be disconnected twice.
    m_timer.stop();
    m_dm.session().disconnect();
}

void TClientMainForm::buildMenus()
{
    m_settingsMenu = new QMenu(this);
    m_settingsMenu->setObjectName(u"SettingsMenu"_s);
    m_reportsMenu = new QMenu(this);
    m_reportsMenu->setObjectName(u"ReportsMenu"_s);

    // Each item is added with its English caption and registered in BiMenuItems under its object
    // name; menuItem later finds the action by that same object name.
    auto item = [this](QMenu* menu, const QString& name, const QString& captionA, const QString& captionE) {
        QAction* action = menu->addAction(captionE);
        action->setObjectName(name);
        m_fx->BiMenuItems.Add(name, captionA, captionE);
        return action;
    };
    QAction* valueLists = item(m_settingsMenu, u"mValueLists"_s, u"القوائم"_s, u"Value lists"_s);
    QAction* customFields = item(m_settingsMenu, u"mCustomFields"_s, u"حقول خاصة"_s, u"Custom fields"_s);
    QAction* classes = item(m_settingsMenu, u"mClasses"_s, u"الفئات"_s, u"Classes"_s);
    QAction* barcodes =
        item(m_settingsMenu, u"mBarcodeprinting"_s, u"طباعة الباركود"_s, u"Barcode printing "_s);
    QAction* setupOptions = item(m_settingsMenu, u"mSetupOptions"_s, u"اعدادت عامة"_s, u"Setup options"_s);
    m_settingsMenu->addSeparator();
    QAction* security = item(m_settingsMenu, u"mSecurity"_s, u"الصلاحيات"_s, u"Security"_s);
    QAction* changeUser =
        item(m_settingsMenu, u"mChangeUser"_s, u"تغيير  المستخدم الحالى"_s, u"Switch user"_s);
    QAction* about = item(m_settingsMenu, u"mabout"_s, u"معلومات عن البرنامج"_s, u"About"_s);
    m_settingsMenu->addSeparator();
    QAction* endProgram = item(m_settingsMenu, u"mEndProgram"_s, u"إنهاء البرنامج"_s, u"End program"_s);
    QAction* folderDetails = item(m_reportsMenu, u"mFolderdetails"_s, u"بيانات مجلد"_s, u"Folder details"_s);

    connect(valueLists, &QAction::triggered, this,
            AbortableSlot([this] { ShowSetupValueList(m_dm.session(), m_workspace); }));
    connect(customFields, &QAction::triggered, this,
            AbortableSlot([this] { ShowSetupProperities(m_dm.session(), m_workspace); }));
    connect(classes, &QAction::triggered, this,
            AbortableSlot([this] { ShowSetupClasses(m_dm.session(), m_workspace); }));
    connect(security, &QAction::triggered, this,
            AbortableSlot([this] { ShowGroupSec(m_dm.session(), m_workspace); }));

    // Setup options is the one command that takes the main window rather than the session and the
    // workspace.
    connect(setupOptions, &QAction::triggered, this, AbortableSlot([this] { ShowSetupOptions(this); }));
    connect(barcodes, &QAction::triggered, this,
            AbortableSlot([this] { ShowDocBarcode(m_dm.session(), m_workspace); }));
    connect(folderDetails, &QAction::triggered, this,
            AbortableSlot([this] { ShowRepFolderDetails(m_dm.session(), m_workspace); }));
    connect(changeUser, &QAction::triggered, this, AbortableSlot([this] { switchUser(); }));
    connect(about, &QAction::triggered, this, AbortableSlot([this] { this->about(); }));
    // Alt+X in the window's shortcut context reaches the same confirming handler as the menu item.
    endProgram->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    endProgram->setShortcutContext(Qt::WindowShortcut);
    addAction(endProgram); // the shortcut works while the menu is closed
    connect(endProgram, &QAction::triggered, this, AbortableSlot([this] {
                // The program ends only when Sure returns true for message 1.
                if (Sure(m_fx->GetBiMsg(MsgEndProgram)))
                    EndProgram();
            }));
}

QAction* TClientMainForm::menuItem(const QString& name) const
{
    // findChild searches all descendants by default, and the actions are children of the menus,
    // which are children of this window; an unknown name gives nullptr.
    return findChild<QAction*>(name);
}

TDocAdminForm* TClientMainForm::DocAdminForm() const
{
    // Only the top-level subwindows are checked, and the first whose content is a TDocAdminForm is
    // returned.
    for (QMdiSubWindow* window : m_workspace->subWindowList()) {
        if (auto* form = qobject_cast<TDocAdminForm*>(window->widget()))
            return form;
    }
    return nullptr;
}

void TClientMainForm::openWorkspace()
{
    // A workspace that is still open keeps its window, so a repeated sessionStarted never opens a
    // second one.
    if (DocAdminForm())
        return;
    TDocAdminForm* form = OpenDocAdminForm(m_dm.session());
    // OpenDocAdminForm may give nullptr, and then nothing is added to the workspace.
    if (!form)
        return;
    // The workspace is frameless and maximized, so it fills the whole area. Because it is deleted
    // when it closes, DocAdminForm returns nullptr afterwards.
    QMdiSubWindow* window = m_workspace->addSubWindow(form, Qt::FramelessWindowHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->showMaximized();
}

void TClientMainForm::firstShown()
{
    m_cap1->setText(u' ' + m_fx->GetBiMsg(MsgConnecting));
    // Temporary files are cleared here, as soon as the window opens and before any connection is
    // tried.
    ClearTempFiles();
}

void TClientMainForm::ConnectAndLogin()
{
    // Stopping the timer covers a call from Switch user made while the start-up attempt is still
    // pending, so the attempt does not run a second time.
    m_timer.stop();
    // A call after EndProgram does nothing.
    if (m_state == State::Ended)
        return;
    m_state = State::Connecting;
    // The outer loop repeats until a connection both opens and passes the version check. The inner
    // loop offers the set-up dialog after each failed connect: Cancel ends the program, and OK
    // tries again with the settings the dialog has just saved.
    for (;;) {
        while (!m_dm.ServerConnect()) {
            TSetupConnection setup(m_dm, this);
            if (setup.exec() != QDialog::Accepted) {
                EndProgram();
                return;
            }
        }
        try {
            if (!m_dm.session().versionMatches()) {
                // A version mismatch is not retried; the error is shown and the program ends.
                ShowError(m_fx->GetBiMsg(MsgWrongServerVersion));
                EndProgram();
                return;
            }
            break;
        } catch (const RemoteError& e) {
            // The connection held from an earlier login is gone: connect afresh.
            ShowError(m_dm.Msg.GetBiMsg(1) + u"\r\n"_s + Isolated(e.message()));
            m_dm.session().disconnect();
        }
    }

    m_state = State::LoggingIn;
    m_cap1->setText(m_fx->GetBiMsg(MsgLoggingIn));
    // Cancel, or three wrong attempts in the login dialog, ends the program; there is no return to
    // an earlier user.
    if (!AppLogin(m_dm, this)) {
        EndProgram();
        return;
    }
    m_cap1->clear();
    m_dm.timeFormat = u"hh:mm:ss"_s;
    m_state = State::Working;
    // sessionStarted reaches openWorkspace, which opens the document workspace unless one is still
    // open.
    Q_EMIT sessionStarted();
}

bool TClientMainForm::CloseAll()
{
    // closeAllSubWindows only asks each window to close, and a window may refuse. Processing
    // events and then the posted DeferredDelete events lets closed windows be deleted, so the list
    // below holds only the windows still there.
    m_workspace->closeAllSubWindows();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QMdiSubWindow*> left = m_workspace->subWindowList();
    // A window that is still visible refused to close. An empty workspace gives true.
    return std::none_of(left.begin(), left.end(), [](const QMdiSubWindow* w) { return w->isVisible(); });
}

void TClientMainForm::switchUser()
{
    // When any window stays open, the user is not switched; otherwise the same connect-and-login
    // path runs, and failing it ends the program.
    if (CloseAll())
        ConnectAndLogin();
}

void TClientMainForm::about()
{
    // The server version is fetched through the session's admin proxy each time, before the box is
    // built.
    const QString version = m_dm.session().admin().GetVersion();
    TAboutBox box(version, this);
    box.exec();
}

void TClientMainForm::switchLanguage()
{
    if (m_state == State::Ended)
        return;
    // The notice is shown in the language still in force, before the switch.
    ShowMsg(m_fx->GetBiMsg(MsgRestartForLanguage));
    // The new language is the opposite of the current direction: right-to-left now means English
    // next.
    const bool arabic = !IsRightToLeft();
    SetAppLanguage(arabic);
    // It is saved as 1 for Arabic and 0 for English, the values ApplyLanguageFromSettings reads at
    // the next start.
    SaveSetting(u"Global"_s, u"GUI"_s, qint64(arabic ? 1 : 0));
    // The open windows are not laid out again; the program ends, and the saved choice applies when
    // it is started again.
    EndProgram();
}

void TClientMainForm::beforeClose(bool& cancel)
{
    // After EndProgram the window closes without asking; otherwise a refusal of message 1 keeps it
    // open.
    if (m_state != State::Ended && !Sure(m_fx->GetBiMsg(MsgEndProgram))) {
        cancel = true;
        return;
    }
    // The timer is stopped so that a pending start-up attempt cannot fire while the window closes.
    m_timer.stop();
    try {
        m_dm.session().disconnect();
    } catch (...) {
        // The program is ending; a connection that fails to close has nothing left to tell.
    }
}

void TClientMainForm::EndProgram()
{
    if (m_state == State::Ended)
        return;
    // The state is set before disconnecting, so a second call returns at once.
    m_state = State::Ended;
    m_timer.stop();
    m_dm.session().disconnect();
    // RunClient connects programEnded to QCoreApplication::exit(0).
    Q_EMIT programEnded();
}

bool TClientMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release on the language label is taken. It is consumed, and every other
    // event goes on to the base filter.
    if (watched == m_gui && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The switch runs through RunAbortable, as the menu commands run through AbortableSlot.
        RunAbortable([this] { switchLanguage(); });
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
