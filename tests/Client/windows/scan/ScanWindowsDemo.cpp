#include "AppLanguage.h"
#include "ProgramPaths.h"
#include "SaneTestBackend.h"
#include "ScannerSettings.h"
#include "TScanForm.h"
#include "TSetupOptions.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTimer>

#include "Tx11SpeedButton.h"

using namespace Qt::Literals::StringLiterals;

// Shows the scan window (scanning a feeder batch from SANE's test backend at once) or the options
// window on a real screen, in Arabic or English: scan_windows_demo scan|options [ar|en].
int main(int argc, char** argv)
{
    UseSaneTestBackend("test-picture \"Color pattern\"\n");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool options = args.size() > 1 && args[1] == u"options"_s;
    SetAppLanguage(args.size() > 2 && args[2] == u"ar"_s);
    QTemporaryDir folder;
    SetProgramPaths(ProgramPaths::inFolder(folder.path(), u"Vellumex"_s));
    ScannerSettings::choose(u"test:0"_s, 0);
    if (options) {
        TSetupOptions window;
        window.show();
        return app.exec();
    }
    TScanForm window;
    window.resize(1000, 700);
    window.cbSource()->setCurrentText(u"Automatic Document Feeder"_s);
    window.cbResolution()->setCurrentText(u"75"_s);
    window.cbPageSize()->setCurrentText(u"A6"_s);
    window.show();
    QTimer::singleShot(300, &window, [&window] { window.btnScan()->click(); });
    return app.exec();
}
