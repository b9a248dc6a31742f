#pragma once

#include <QStringList>

class ClientSession;
class QCommandLineParser;
struct Credentials;

// The commands on folders and on what goes into them: the tree, a folder's documents, making and
// removing folders, adding files and importing directories.
namespace Cli {

// folders: the folder tree with ids, as far as the user may see it.
int folders(ClientSession& session);
// ls FOLDER_ID: the documents of a folder.
int list(ClientSession& session, const QString& folder);
// mkdir PARENT_ID NAME: prints the new folder's id.
int makeFolder(ClientSession& session, const QStringList& args);
// rmdir FOLDER_ID: an empty folder without sub-folders.
int removeFolder(ClientSession& session, const QStringList& args);
// add FILE... --folder ID, or the older add FOLDER_ID FILE...
int add(ClientSession& session, const QStringList& args, const QCommandLineParser& p);
// import DIRECTORY --folder ID [--jobs N], or the older import FOLDER_ID DIRECTORY.
int importTree(ClientSession& session, const QStringList& args, const QCommandLineParser& p,
               const Credentials& credentials);

} // namespace Cli
