/*
 * Serves with a notification-area icon. WantsTray only spots the --tray flag, and RunServerTray
 * does the rest: it checks that a display is configured, builds the QApplication, parses the
 * tray's options and sets the program paths. It then requires a system tray, sets English and
 * widget messages, and runs TServerMainForm until it ends. Each refusal prints to stderr and exits
 * with 2; a form that fails to start exits with 1.
 */
#include "ServerTray.h"

#include "AppLanguage.h"
#include "DesktopText.h"
#include "ProgramPaths.h"
#include "TServerMainForm.h"
#include "TraceLog.h"
#include "WidgetMessageSink.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QStyle>
#include <QSystemTrayIcon>

#include <cstdio>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

// Flushed at once, since the caller returns straight out of the program; 2 keeps refusals apart
// from a failed start (1).
int refuse(const QString& text)
{
    std::fprintf(stderr, "VellumexServer: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
    return 2;
}

// Without any of these Qt has no screen to open and would abort.
bool displayConfigured()
{
    // Any one of the three being non-empty counts, so naming a platform explicitly also passes.
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

bool WantsTray(int argc, char* argv[])
{
    // Index 0 is the program name; only the exact word "--tray" matches, not a form with "=".
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--tray") == 0)
            return true;
    return false;
}

int RunServerTray(int argc, char* argv[])
{
    // Checked before QApplication is constructed, because that construction is what would abort.
    if (!displayConfigured())
        return refuse(u"--tray needs a graphical display, and there is none (DISPLAY and WAYLAND_DISPLAY are "
                      u"not set). Run 'VellumexServer serve' to serve without the notification-area icon."_s);

    QApplication app(argc, argv);
    QApplication::setApplicationName(u"VellumexServer"_s);
    QApplication::setApplicationDisplayName(DesktopText::appTitle());
    // Closing the last window must not end serving; the app quits only through the form's ended
    // signal.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser p;
    p.addOptions({
        {u"tray"_s, u"Serve with the notification-area icon."_s},
        {u"config"_s, u"The settings file (default: beside the program)."_s, u"file"_s},
        {u"listen"_s, u"The address to listen on (default: the settings file's, else 127.0.0.1)."_s,
         u"address"_s},
        {u"delete-future-backups"_s, u"When the clock has gone back since the last backup, delete the "
                                     u"backups dated later and take a new one."_s},
    });
    p.addPositionalArgument(u"serve"_s, u"Optional: the tray always serves."_s);
    QStringList arguments = QApplication::arguments();
    // The full file path replaces argv[0], so the default settings file resolves beside the
    // program itself.
    arguments[0] = QApplication::applicationFilePath();
    if (!p.parse(arguments))
        return refuse(p.errorText());
    // Only the single word "serve" may stand here; anything else, even "serve" twice, is refused.
    if (!p.positionalArguments().isEmpty() && p.positionalArguments() != QStringList{u"serve"_s})
        return refuse(u"--tray serves; it does not go with the command '"_s +
                      p.positionalArguments().join(u' ') + u"'."_s);
    SetProgramPaths(ProgramPaths::forProgram(arguments.value(0), p.value(u"config"_s)));

    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return refuse(
            u"--tray needs a system tray (notification area), and the desktop on "_s +
            QApplication::platformName() +
            u" offers none. Run 'VellumexServer serve' to serve without the notification-area icon."_s);

    // The server's windows are always in English.
    SetAppLanguage(false);
    SetMessageSink(std::make_shared<WidgetMessageSink>());
    QApplication::setWindowIcon(app.style()->standardIcon(QStyle::SP_DriveNetIcon));

    TServerMainForm::Options options;
    options.listenAddress = p.value(u"listen"_s);
    options.deleteFutureBackups = p.isSet(u"delete-future-backups"_s);
    TServerMainForm mainForm(options);
    // Queued, so quit runs from the event loop rather than inside the form's own call that emitted
    // ended.
    QObject::connect(&mainForm, &TServerMainForm::ended, &app, &QApplication::quit, Qt::QueuedConnection);
    if (!mainForm.Start())
        return 1;
    const int code = QApplication::exec();
    LogAdd(u"Shut down"_s);
    return code;
}
