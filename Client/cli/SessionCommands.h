#pragma once

#include <QStringList>

class ClientSession;
class QCommandLineParser;

// The commands about the server and the session, and those that read the archive at large.
namespace Cli {

// version: the server's version; needs no login.
int version(ClientSession& session, const QCommandLineParser& p);
// whoami: the user logged in, with the user's rights.
int whoami(ClientSession& session);
int search(ClientSession& session, const QCommandLineParser& p);
// call METHOD [ARG...]: any remote method by name, its result and out values printed.
int call(ClientSession& session, const QStringList& args);

} // namespace Cli
