#pragma once

#include "DbTypes.h"

#include <QWidget>

#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;
class ServerHost;
class ServingMaintenance;
class TBackupProgress;
class Tx11Form;
struct DailyBackupReport;
struct ServerConfig;

// How the tray was started.
struct TrayOptions
{
    QString listenAddress;            // empty: the settings file's
    bool deleteFutureBackups = false; // answer Yes when the clock has gone back
};

// The server's hidden main window: it runs the start-up (ports, the remote-call server, the
// archive with its upgrade check, the daily backup), owns the notification-area icon and its menu,
// and opens the maintenance dialogs from it while the remote-call server goes on serving.
class TServerMainForm final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TServerMainForm)

public:
    enum class State
    {
        Starting, // the start-up has not finished
        Serving,
        Ended, // shut down, or the start-up gave up
    };

    using Options = TrayOptions;

    TServerMainForm() : TServerMainForm(TrayOptions()) {}
    explicit TServerMainForm(TrayOptions options, QWidget* parent = nullptr);
    ~TServerMainForm() override;

    // The start-up: asks for the ports when none are set, starts the remote-call server, opens
    // the archive (offering the new-archive dialog when there is none or it cannot be opened),
    // runs the upgrade check and starts the daily backup. False when the program should end.
    bool Start();

    State state() const { return m_state; }
    // The remote-call server, once started.
    ServerHost* host() const { return m_host.get(); }
    const ConnectionParams& archive() const { return m_archive; }
    bool dailyBackupRunning() const { return m_backupRunning; }
    // Waits for the daily backup started by Start() to end (tests).
    void waitForDailyBackup();

    QMenu* trayMenu() const { return m_menu; }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    QAction* actShutDown() const { return m_actShutDown; }
    QAction* actOptions() const { return m_actOptions; }
    QAction* actRestore() const { return m_actRestore; }
    QAction* actAbout() const { return m_actAbout; }
    Tx11Form* form() const { return m_form; }

    // The menu commands.
    // Asks whether to shut down; on Yes stops serving and ends the program. True when it ended.
    bool ShutDown();
    void ShowOptions();
    // Ends the program after a restore.
    void ShowRestore();
    void ShowAbout();

Q_SIGNALS:
    // The server has stopped serving; the program should end.
    void ended();

private:
    // `chosen` tells whether the archive is another than the settings file named at start.
    bool openArchive(const ServerConfig& config, bool& chosen);
    bool listen(const ConnectionParams& database, const ServerConfig& config, int port);
    void startDailyBackup();
    void dailyBackupStep(int step);
    void dailyBackupFinished(const DailyBackupReport& report);
    void stopServing();
    void setBusy(bool busy);
    void updateActions();

    Options m_options;
    State m_state = State::Starting;
    bool m_busy = false; // a dialog of the menu is open
    bool m_backupRunning = false;
    ConnectionParams m_archive;
    std::unique_ptr<ServerHost> m_host;
    std::unique_ptr<ServingMaintenance> m_maintenance;
    std::unique_ptr<TBackupProgress> m_backupProgress; // made when the first backup step is told

    Tx11Form* m_form;
    QMenu* m_menu;
    QSystemTrayIcon* m_trayIcon;
    QAction* m_actShutDown;
    QAction* m_actOptions;
    QAction* m_actRestore;
    QAction* m_actAbout;
};
