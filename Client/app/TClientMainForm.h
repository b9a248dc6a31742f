#pragma once

#include <QMainWindow>
#include <QTimer>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class TDM;
class TDocAdminForm;
class Tx11Form;
class Tx11SpeedButton;

// The client's main window: the tool bar with the "Settings" and "Reports" menus, the language
// label and the close picture, the status label, and the area that holds the windows of the
// working session. Once it is on screen it connects to the server (offering the connection set-up
// until a connection works), checks the server's version and lets a user log in; any of these
// failing ends the program.
class TClientMainForm final : public QMainWindow
{
    Q_OBJECT

public:
    // Where a run of the client stands.
    enum class State
    {
        Starting,   // the window is shown, nothing is connected
        Connecting, // connecting, or the set-up dialog is open
        LoggingIn,  // the server's version is right; the login dialog is open
        Working,    // a user is logged in
        Ended,      // the program is ending
    };

    // Puts the language of the settings file into effect for the whole application first, so
    // that the window and everything after it is laid out in it.
    explicit TClientMainForm(TDM& dm, QWidget* parent = nullptr);
    ~TClientMainForm() override;

    State state() const { return m_state; }
    Tx11Form* Fx() const { return m_fx; }
    QTimer* StartTimer() { return &m_timer; }
    QLabel* Cap1() const { return m_cap1; }
    QLabel* GUI() const { return m_gui; }
    Tx11SpeedButton* btnSettings() const { return m_btnSettings; }
    Tx11SpeedButton* btnReports() const { return m_btnReports; }
    Tx11SpeedButton* imgClose() const { return m_imgClose; }
    QMenu* SettingsMenu() const { return m_settingsMenu; }
    QMenu* ReportsMenu() const { return m_reportsMenu; }
    // The area that holds the windows of the working session (the document workspace and the
    // windows opened from the menus).
    QMdiArea* Workspace() const { return m_workspace; }
    // A menu command by its name ("mValueLists", "mChangeUser", "mEndProgram" ...).
    QAction* menuItem(const QString& name) const;
    // The document workspace of the working session; nullptr before a login and after it closed.
    TDocAdminForm* DocAdminForm() const;

    // Connects, checks the server's version and logs in; ends the program when any of these
    // does not come about. Runs once from the start-up timer and again for "Switch user".
    void ConnectAndLogin();
    // Asks every window inside the main window to close and lets them go; true when none is left.
    bool CloseAll();
    // Ends the program at once, without questions: closes the connection and tells the program,
    // through programEnded, to leave its event loop.
    void EndProgram();

Q_SIGNALS:
    // A user has logged in; the working session's windows open in Workspace().
    void sessionStarted();
    void programEnded();

private:
    void buildMenus();
    void openWorkspace();
    void firstShown();
    void beforeClose(bool& cancel);
    void switchLanguage();
    void switchUser();
    void about();

    bool eventFilter(QObject* watched, QEvent* event) override;

    TDM& m_dm;
    Tx11Form* m_fx = nullptr;
    QTimer m_timer;
    State m_state = State::Starting;
    QLabel* m_cap1 = nullptr;
    QLabel* m_gui = nullptr;
    Tx11SpeedButton* m_btnSettings = nullptr;
    Tx11SpeedButton* m_btnReports = nullptr;
    Tx11SpeedButton* m_imgClose = nullptr;
    QMenu* m_settingsMenu = nullptr;
    QMenu* m_reportsMenu = nullptr;
    QMdiArea* m_workspace = nullptr;
};
