// VellumexServer: the archive server.

#include "ServerCommands.h"
#include "ServerTray.h"
#include "TextExtractor.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    // Reading scans in the background needs one OCR thread per worker, which Tesseract's runtime
    // takes only from the environment the program started with.
    RestartWithOcrThreadLimit(argv);
    // Only the tray loads Qt's windows; every console command runs without them.
    if (WantsTray(argc, argv))
        return RunServerTray(argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VellumexServer"));
    QStringList arguments = QCoreApplication::arguments();
    arguments[0] = QCoreApplication::applicationFilePath();
    return RunServerCommand(arguments);
}
