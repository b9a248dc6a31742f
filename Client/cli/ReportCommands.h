#pragma once

#include "ClientSession.h"

#include <QStringList>

class QCommandLineParser;

// The printing commands: labels with the running serial, and the folder, history and activity-log
// reports, each written to a PDF file through the same definitions as the desktop client.
namespace Cli {

// label --serial N [--count K] [--title T] [--date D] [--attachments A] [--logo FILE] --pdf OUT
int printLabels(ClientSession& session, const QCommandLineParser& p);
// report folder ID [--subfolders] | history DOC | log USER [--from D --to D]; [--lang ar|en] --pdf OUT
int printReport(ClientSession& session, const QStringList& args, const QCommandLineParser& p);

} // namespace Cli
