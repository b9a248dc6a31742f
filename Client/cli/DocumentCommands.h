#pragma once

#include <QStringList>

class ClientSession;
class QCommandLineParser;

// The commands on documents: copying out, checking out and in, moving, locking (folders too),
// deleting, the stored versions, the properties and the relations.
namespace Cli {

// get DOC_ID DEST copies the current version without checking the document out; the older
// get DOC_ID FOLDER_ID DEST checks it out unless --preview is given, as it always did.
int get(ClientSession& session, const QStringList& args, bool preview);
// checkout DOC_ID DEST: check out and copy into the folder DEST.
int checkOut(ClientSession& session, const QStringList& args);
// checkin DOC_ID FILE, or the older checkin DOC_ID FOLDER_ID FILE.
int checkIn(ClientSession& session, const QStringList& args, const QString& remark);
// undo DOC_ID: undo the check-out.
int undoCheckOut(ClientSession& session, const QStringList& args);
// mv DOC_ID --to FOLDER_ID, or mv --folder ID --to PARENT_ID.
int move(ClientSession& session, const QStringList& args, const QCommandLineParser& p);
// lock DOC_ID or lock --folder ID; unlock the same. Locking what is locked already (or unlocking
// what is not) changes nothing and is not an error.
int setLock(ClientSession& session, const QStringList& args, const QCommandLineParser& p, bool lock);
// rm DOC_ID
int removeDocument(ClientSession& session, const QStringList& args);
// history DOC_ID: the stored versions.
int history(ClientSession& session, const QStringList& args);
// props DOC_ID shows the properties; with --remark, --keywords, --class or --field it sets those
// first and shows the result.
int properties(ClientSession& session, const QStringList& args, const QCommandLineParser& p);
// relate DOC_ID lists the documents DOC_ID is related to; relate DOC_ID OTHER_ID relates them,
// with --remove unrelates them. A relation goes one way: from DOC_ID to OTHER_ID.
int relate(ClientSession& session, const QStringList& args, bool remove);

} // namespace Cli
