// VellumexServer: the archive server.

#include "ServerCommands.h"
#include "ServerTray.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    // Only the tray loads Qt's windows; every console command runs without them.
    if (WantsTray(argc, argv))
        return RunServerTray(argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VellumexServer"));
    QStringList arguments = QCoreApplication::arguments();
    arguments[0] = QCoreApplication::applicationFilePath();
    return RunServerCommand(arguments);
}
