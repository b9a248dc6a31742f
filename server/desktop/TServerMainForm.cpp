/*
 * Runs the server's start-up and then its life in the notification area. Start binds the
 * remote-call server, opens and upgrades the archive through openArchive (listening again when
 * another archive was chosen), and starts the daily backup; any failure goes through stopServing
 * and ends in State::Ended. The daily backup reports from its own thread through queued calls,
 * which drive a progress window and m_backupRunning. Menu commands run only while serving and not
 * busy, and updateActions keeps the menu's enabled state in line with m_state, m_busy and
 * m_backupRunning. A shut-down or a restore ends with the ended signal.
 */
#include "TServerMainForm.h"

#include "Abortable.h"
#include "ArchiveBuilder.h"
#include "BiLang.h"
#include "DailyBackup.h"
#include "MaintenanceCommands.h"
#include "Messages.h"
#include "ProgramPaths.h"
#include "ServerConfig.h"
#include "ServerHost.h"
#include "TAboutBox.h"
#include "TArchiveNew.h"
#include "TBackupOptions.h"
#include "TBackupProgress.h"
#include "TDBUpgrade.h"
#include "TRestoreDataBase.h"
#include "TSettingPort.h"
#include "TraceLog.h"
#include "Tx11AdoConnection.h"
#include "Tx11BitBtn.h"
#include "Tx11Form.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

QString bindFailure()
{
    // The exact text ServerHost::start reports for a port in use: listen compares against it, and
    // it is also the English form of bilingual message 2.
    return u"Could not bind socket. Address and port are already in use"_s;
}

// Opens an archive database and runs the upgrade check on it. Empty when the archive is ready;
// otherwise the message to show, or nothing more to show when the upgrade window showed it.
std::optional<QString> openAndUpgrade(const ConnectionParams& database)
{
    Tx11AdoConnection connection(database);
    if (!connection.Open())
        return connection.ErrorMessage();
    if (QString notArchive = CheckIsArchive(connection); !notArchive.isEmpty())
        return notArchive;
    if (!TDBUpgrade::Check(connection))
        return QString();
    return std::nullopt;
}

} // namespace

TServerMainForm::TServerMainForm(TrayOptions options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options))
{
    setObjectName(u"TServerMainForm"_s);
    m_form = new Tx11Form(this);
    m_form->setCaption_a(u"Vellumex Server"_s);
    m_form->setCaption_e(u"Vellumex Server"_s);
    m_form->setOptions({});

    m_menu = new QMenu(this);
    m_menu->setObjectName(u"pmTray"_s);
    m_actShutDown = m_menu->addAction(u"Shut down"_s);
    m_actShutDown->setObjectName(u"mnuShutDown"_s);
    m_menu->addSeparator();
    m_actOptions = m_menu->addAction(u"Options"_s);
    m_actOptions->setObjectName(u"mnuOptions"_s);
    m_actRestore = m_menu->addAction(u"Restore DB"_s);
    m_actRestore->setObjectName(u"mnuRestore"_s);
    m_actAbout = m_menu->addAction(u"About ..."_s);
    m_actAbout->setObjectName(u"mnuAbout"_s);
    // The keys match the object names given to the actions above.
    m_form->BiMenuItems.Add(u"mnuShutDown"_s, u"إنهاء"_s, u"Shut down"_s);
    m_form->BiMenuItems.Add(u"mnuOptions"_s, u"الخيارات"_s, u"Options"_s);
    m_form->BiMenuItems.Add(u"mnuRestore"_s, u"استعادة قاعدة البيانات"_s, u"Restore DB"_s);
    m_form->BiMenuItems.Add(u"mnuAbout"_s, u"معلومات ..."_s, u"About ..."_s);
    m_form->BiStrings.Add(1, u"سيتم إنهاء العمل ببرنامج Vellumex Server."_s,
                          u"Attempt to shut down Vellumex Server."_s);
    m_form->BiStrings.Add(2, u"المنفذ الخاص بالخادم مستخدم بالفعل"_s, bindFailure());
    connect(m_actShutDown, &QAction::triggered, this, AbortableSlot([this] { ShutDown(); }));
    connect(m_actOptions, &QAction::triggered, this, AbortableSlot([this] { ShowOptions(); }));
    connect(m_actRestore, &QAction::triggered, this, AbortableSlot([this] { ShowRestore(); }));
    connect(m_actAbout, &QAction::triggered, this, AbortableSlot([this] { ShowAbout(); }));

    m_trayIcon = new QSystemTrayIcon(QApplication::windowIcon(), this);
    m_trayIcon->setToolTip(u"Vellumex Server"_s);
    m_trayIcon->setContextMenu(m_menu);
    m_form->Loaded();
    // The state is still Starting, so every command starts disabled until Start reaches Serving.
    updateActions();
}

TServerMainForm::~TServerMainForm()
{
    // The daily backup's thread reports to this window: it ends before the window does.
    stopServing();
}

bool TServerMainForm::Start()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_trayIcon->show();
    // Every early return of the start-up goes through here, so a half-started server is stopped
    // before the state becomes Ended.
    auto giveUp = [this] {
        stopServing();
        m_state = State::Ended;
        updateActions();
        return false;
    };

    const ServerConfig config = ServerConfig::read();
    int port = config.tcpPort;
    // A port of 0 means none is set; cancelling the port dialog ends the start-up.
    if (port == 0) {
        TSettingPort dialog;
        if (dialog.exec() != QDialog::Accepted)
            return giveUp();
        port = dialog.tcpPort();
    }

    // The server first listens for the database named in the settings file, before it is known
    // whether that archive opens.
    if (!listen(config.database, config, port))
        return giveUp();
    bool chosen = false;
    if (!openArchive(config, chosen))
        return giveUp();
    if (chosen) {
        // Sessions are made for the database the server was started with; a server that listened
        // before the archive was chosen listens again, on the same port, for the chosen one.
        const int bound = m_host->port();
        // With a zero wait the first server stops at once, and the new one takes the port the
        // first had actually bound.
        m_host->shutdown(std::chrono::milliseconds(0));
        m_host.reset();
        if (!listen(m_archive, config, bound))
            return giveUp();
    }
    // Only now does the state become Serving, which enables the menu.
    startDailyBackup();
    m_state = State::Serving;
    updateActions();
    return true;
}

bool TServerMainForm::listen(const ConnectionParams& database, const ServerConfig& config, int port)
{
    m_host = std::make_unique<ServerHost>(database, ServerEnvironment{CurrentProgramPaths().ProgPath});
    const QString address =
        m_options.listenAddress.isEmpty() ? config.listenAddress : m_options.listenAddress;
    QString error;
    if (!m_host->start(address, port, config.tlsCertificate, config.tlsKey, &error)) {
        // Reset on failure so that host() stays null for a server that did not start.
        m_host.reset();
        // A port in use is recognised by comparing the error text with bindFailure and is shown as
        // a bilingual message; any other failure is shown as it came.
        if (error == bindFailure())
            ShowMsg(m_form->GetBiMsg(2));
        else
            ShowError(error);
        return false;
    }
    LogAdd(u"Serving on "_s + address + u':' + QString::number(m_host->port()));
    return true;
}

bool TServerMainForm::openArchive(const ServerConfig& config, bool& chosen)
{
    std::optional<ConnectionParams> candidate;
    if (config.archiveConfigured)
        candidate = config.database;
    // Loops until an archive opens and passes the upgrade check, or until the new-archive dialog
    // is cancelled. Example: a configured archive that cannot be opened shows its error and is
    // dropped, and the next pass offers the dialog and sets chosen.
    for (;;) {
        if (!candidate) {
            TArchiveNew dialog(CurrentProgramPaths().ProgPath);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            candidate = dialog.database();
            chosen = true;
        }
        const std::optional<QString> problem = openAndUpgrade(*candidate);
        if (!problem) {
            m_archive = *candidate;
            return true;
        }
        if (!problem->isEmpty())
            ShowError(*problem);
        candidate.reset();
    }
}

void TServerMainForm::startDailyBackup()
{
    ServingMaintenance::Observer observer;
    // The observer is called from the backup's thread; queued calls carry each step and a copy of
    // the report over to this window's thread.
    observer.progress = [this](int step) {
        QMetaObject::invokeMethod(
            this, [this, step] { dailyBackupStep(step); }, Qt::QueuedConnection);
    };
    observer.finished = [this](const DailyBackupReport& report) {
        QMetaObject::invokeMethod(
            this, [this, report] { dailyBackupFinished(report); }, Qt::QueuedConnection);
    };
    m_maintenance = std::make_unique<ServingMaintenance>(ServerConfig::read(), m_options.deleteFutureBackups,
                                                         std::move(observer));
    // Counts as running only when the maintenance holds its lock; otherwise no progress window is
    // made and Restore stays enabled.
    m_backupRunning = m_maintenance->holdsLock();
}

void TServerMainForm::dailyBackupStep(int step)
{
    // Steps still queued after a stop or after the backup finished arrive late and are dropped
    // here.
    if (!m_backupRunning)
        return;
    // Made on the first step and then kept; its Cancel button asks the maintenance, if it still
    // exists, to stop.
    if (!m_backupProgress) {
        m_backupProgress = std::make_unique<TBackupProgress>();
        connect(m_backupProgress->btnCancel(), &QPushButton::clicked, this, [this] {
            if (m_maintenance)
                m_maintenance->cancel();
        });
        m_backupProgress->Start(TBackupProgress::backupCaption(), true);
    }
    m_backupProgress->Step(step);
}

void TServerMainForm::dailyBackupFinished(const DailyBackupReport& report)
{
    m_backupRunning = false;
    if (m_backupProgress)
        m_backupProgress->Finish();
    updateActions();
    using Outcome = DailyBackupReport::Outcome;
    // An outcome other than Failed, with no zip or clean-up errors, shows nothing.
    if (report.outcome == Outcome::Failed || !report.zipError.isEmpty() || !report.cleanupErrors.isEmpty())
        ShowError(report.lines().join(u'\n'));
}

void TServerMainForm::waitForDailyBackup()
{
    if (m_maintenance)
        m_maintenance->wait();
    // Delivers the calls the backup has already queued for this window, so their effects can be
    // seen when this returns.
    QCoreApplication::sendPostedEvents(this);
}

void TServerMainForm::stopServing()
{
    // The backup is cancelled and destroyed before the server shuts down; the maintenance and host
    // parts are skipped once they are gone, so a later call, as from the destructor, does less.
    if (m_maintenance) {
        m_maintenance->cancel();
        m_maintenance.reset();
    }
    // Cleared so that steps still queued are ignored.
    m_backupRunning = false;
    if (m_backupProgress)
        m_backupProgress->Finish();
    if (m_host) {
        m_host->shutdown();
        m_host.reset();
    }
}

bool TServerMainForm::ShutDown()
{
    // Only a serving server asks; a No keeps it serving.
    if (m_state != State::Serving || !Sure(m_form->GetBiMsg(1)))
        return false;
    stopServing();
    m_state = State::Ended;
    updateActions();
    m_trayIcon->hide();
    Q_EMIT ended();
    return true;
}

void TServerMainForm::ShowOptions()
{
    // m_busy stops a second menu dialog from opening while one is still modal.
    if (m_state != State::Serving || m_busy)
        return;
    setBusy(true);
    TBackupOptions dialog(m_archive, CurrentProgramPaths().ProgPath);
    if (dialog.loadError().isEmpty())
        dialog.exec();
    else
        ShowError(dialog.loadError());
    setBusy(false);
}

void TServerMainForm::ShowRestore()
{
    // Also refused while the daily backup runs, matching the disabled Restore action.
    if (m_state != State::Serving || m_busy || m_backupRunning)
        return;
    setBusy(true);
    TRestoreDataBase dialog(m_archive, CurrentProgramPaths().ProgPath, [this] {
        // Whatever works on the archive lets go of it; the lock that keeps other restores and
        // servers away stays held.
        if (m_maintenance) {
            // Cancelled and waited for, so the backup has let go of the archive when the restore
            // starts; the host keeps listening and only its sessions end.
            m_maintenance->cancel();
            m_maintenance->wait();
        }
        if (m_host)
            m_host->sessions().endAll();
    });
    bool restored = false;
    if (dialog.loadError().isEmpty())
        restored = dialog.exec() == QDialog::Accepted;
    else
        ShowError(dialog.loadError());
    setBusy(false);
    if (!restored)
        return;
    // The restored database is opened, and upgraded when older, by the next start.
    stopServing();
    m_state = State::Ended;
    updateActions();
    m_trayIcon->hide();
    Q_EMIT ended();
}

void TServerMainForm::ShowAbout()
{
    if (m_state != State::Serving || m_busy)
        return;
    setBusy(true);
    QString version;
    Tx11AdoConnection connection(m_archive);
    if (connection.Open()) {
        try {
            // Setting 1 is read with an empty second argument; a read error's message or the open
            // failure is shown in the About box in place of the version.
            version = connection.ReadSetting(1, QString()).toString();
        } catch (const DbError& e) {
            version = e.message();
        }
    } else {
        version = connection.ErrorMessage();
    }
    TAboutBox box(version);
    box.exec();
    setBusy(false);
}

void TServerMainForm::setBusy(bool busy)
{
    m_busy = busy;
    updateActions();
}

void TServerMainForm::updateActions()
{
    // Restore also waits for the daily backup to end; the other commands need only a serving, idle
    // window.
    const bool ready = m_state == State::Serving && !m_busy;
    m_actShutDown->setEnabled(ready);
    m_actOptions->setEnabled(ready);
    m_actRestore->setEnabled(ready && !m_backupRunning);
    m_actAbout->setEnabled(ready);
}
