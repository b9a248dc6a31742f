/*
 * Starts the client: sets the application name and the program paths, routes messages to dialogs,
 * then builds the data module and the main window and runs the event loop until the main window
 * reports the program's end.
 */
#include "ClientStartup.h"

#include "AppLanguage.h"
#include "ProgramPaths.h"
#include "Settings.h"
#include "TClientMainForm.h"
#include "TDM.h"
#include "WidgetMessageSink.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;

void ApplyLanguageFromSettings()
{
    SetAppLanguage(ReadIntSetting(u"Global"_s, u"GUI"_s, 0) == 1);
}

int RunClient(QApplication& app)
{
    QApplication::setApplicationName(u"Vellumex"_s);
    SetProgramPaths(ProgramPaths::forProgram(QApplication::applicationFilePath()));
    SetMessageSink(std::make_shared<WidgetMessageSink>());
    // dm is declared before mainForm, so it is destroyed after it; the main window's destructor
    // still disconnects dm's session.
    TDM dm;
    TClientMainForm mainForm(dm);
    // EndProgram emits programEnded after closing the connection, and this turns it into
    // app.exec() returning 0.
    QObject::connect(&mainForm, &TClientMainForm::programEnded, &app, [] { QCoreApplication::exit(0); });
    mainForm.show();
    return app.exec();
}
