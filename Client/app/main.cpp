// Vellumex: the desktop client of the archive.
#include "ClientStartup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    return RunClient(app);
}
