#pragma once

#include <QStringList>

class ClientSession;
class QCommandLineParser;

// The administration an operator scripts: groups and users, their masks, their effective
// permissions and their activity log, through the same providers, methods and rules as the
// Groups & Users window and its dialogs. Principals are named as the window's tree names them.
namespace Cli {

// users: the groups, each with its users.
int listPrincipals(ClientSession& session);
// group add NAME | group rm NAME
int groupCommand(ClientSession& session, const QStringList& args);
// user add NAME --group GROUP | user passwd NAME | user rm NAME
int userCommand(ClientSession& session, const QStringList& args, const QCommandLineParser& p);
// perms NAME [--features N] [--folder N] [--doc N]: shows the masks, or sets those given.
int permsCommand(ClientSession& session, const QStringList& args, const QCommandLineParser& p);
// effective NAME [--folder ID]
int effectiveCommand(ClientSession& session, const QStringList& args, const QCommandLineParser& p);
// log NAME [--from D] [--to D] [--csv] | log NAME --clear --from D --to D
int logCommand(ClientSession& session, const QStringList& args, const QCommandLineParser& p);

} // namespace Cli
