// vellumex-cli: the command-line client. The commands live in the client_cli library; this
// program runs one command line on the standard output and error.

#include "Cli.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

int main(int argc, char* argv[])
{
    // Printing paints text and pictures, which needs a GUI application; without a display it runs
    // on the offscreen platform. Every other command stays a plain console program.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const bool painting = Cli::needsGuiApplication(arguments);
    if (painting && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app(painting ? new QGuiApplication(argc, argv)
                                                         : new QCoreApplication(argc, argv));
    Cli::StandardOutput output;
    return Cli::run(app->arguments().mid(1), output, QCoreApplication::applicationFilePath());
}
