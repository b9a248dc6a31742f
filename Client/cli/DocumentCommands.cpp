/*
 * Implements the document commands of the command-line client and bundles them into one
 * CommandGroup. Each handler checks its argument count and ids with idArgument, looks the document
 * up through the DocList provider, and, before changing anything, checks through
 * changeableDocument and changeableFolder that neither the folder nor the document is locked and
 * that the check-out state fits. Transfers of file content go through DocumentTransfer; every
 * other change is one call on the session's admin client, whose ErrorMessage becomes the failure
 * text. Handlers return 2 for bad arguments, 1 for refused or failed operations and 0 on success,
 * printing one result line through out.
 */
#include "DocumentCommands.h"

#include "CliCommand.h"
#include "CliCommon.h"
#include "ClientDataSet.h"
#include "DocumentTransfer.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace Cli {

// --- what the archive holds, as this user may see it ----------------------------------------------

namespace {

// One document's row from the DocList provider, reduced to what the checks and messages below
// need.
struct DocumentInfo
{
    qint32 id = 0;
    // The folder holding the document; every admin call below that changes the document passes it.
    qint32 folder = 0;
    QString name;
    // True when the row's Status_id is 1.
    bool checkedOut = false;
    bool locked = false;
    QString holder; // who locked it or checked it out
};

// Worded for both cases findDocument cannot tell apart: a document that does not exist and one in
// a folder the user may not see.
QString noDocument(qint32 id)
{
    return u"There is no document %1 that you may see."_s.arg(id);
}

// A document from the document list; none when it does not exist or lies in a folder the user
// may not see.
std::optional<DocumentInfo> findDocument(ClientSession& session, qint32 docId)
{
    // Non-positive ids are answered without a server query.
    if (docId <= 0)
        return std::nullopt;
    ClientDataSet rows(session.connection(), u"DocList"_s);
    QString error;
    // A provider failure is thrown as RemoteError rather than returned, so callers only handle
    // found or not found.
    if (!openProvider(u"(Doc_Store.Doc_id = %1)"_s.arg(docId), rows, error))
        throw RemoteError(error);
    if (rows.recordCount() == 0)
        return std::nullopt;
    DocumentInfo doc;
    doc.id = docId;
    doc.folder = rows.value(0, u"Folder_id"_s).toInt();
    doc.name = rows.value(0, u"Doc_name"_s).toString();
    doc.checkedOut = rows.value(0, u"Status_id"_s).toInt() == 1;
    doc.locked = rows.value(0, u"Locked"_s).toInt() != 0;
    doc.holder = rows.value(0, u"lockUserName"_s).toString();
    return doc;
}

// Whether changeableDocument lets a locked document through; only lock and unlock pass Allow, so
// they can act on a locked document.
enum class DocumentLock
{
    Refuse,
    Allow,
};

std::optional<DocumentInfo> changeableDocument(ClientSession& session, qint32 docId, QString& error,
                                               DocumentLock lock = DocumentLock::Refuse)
{
    // Checks run in a fixed order: the document must be visible, then its folder must not be
    // locked, then the document itself must not be locked unless lock is Allow.
    const std::optional<DocumentInfo> doc = findDocument(session, docId);
    if (!doc) {
        error = noDocument(docId);
        return std::nullopt;
    }
    const std::optional<FolderInfo> folder = findFolder(session, doc->folder);
    // A folder findFolder cannot find does not block the change; only a found, locked folder does.
    if (folder && folder->locked)
        error = u"Document %1 lies in folder %2, which is locked; unlock the folder first."_s.arg(docId).arg(
            doc->folder);
    else if (doc->locked && lock == DocumentLock::Refuse)
        error = u"Document %1 is locked by %2; unlock it first."_s.arg(docId).arg(doc->holder);
    else
        return doc;
    return std::nullopt;
}

QString checkedOutBy(const DocumentInfo& doc)
{
    return u"Document %1 is checked out by %2; check it in or undo the check-out first."_s.arg(doc.id).arg(
        doc.holder);
}

} // namespace

// --- copying out, checking out and in -------------------------------------------------------------

int get(ClientSession& session, const QStringList& args, bool preview)
{
    // Two forms: "get DOC_ID DEST" copies from the document's own folder with copyOut's flag set
    // to true, while "get DOC_ID FOLDER_ID DEST" takes the folder from the command line and passes
    // the --preview state as that flag; checkOut passes false.
    const qint32 doc = idArgument(args.value(1));
    const bool older = args.size() == 4;
    // The four-argument form also needs a positive folder id; any count other than three or four
    // is a usage error.
    if (doc == 0 || (args.size() != 3 && !older) || (older && idArgument(args.at(2)) == 0))
        return usage(u"get needs DOC_ID and DEST (a folder)."_s);
    const std::optional<DocumentInfo> info = findDocument(session, doc);
    if (!info)
        return fail(noDocument(doc));
    const qint32 folder = older ? idArgument(args.at(2)) : info->folder;
    DocumentTransfer transfer(session);
    QString error;
    const QString written =
        transfer.copyOut(folder, doc, info->name, args.last(), older ? preview : true, &error);
    // An empty result path means the copy failed, and the error is shown as a single line.
    if (written.isEmpty())
        return fail(oneLine(error));
    out(written);
    return 0;
}

int checkOut(ClientSession& session, const QStringList& args)
{
    const qint32 docId = idArgument(args.value(1));
    if (docId == 0 || args.size() != 3)
        return usage(u"checkout needs DOC_ID and DEST (a folder)."_s);
    QString error;
    const std::optional<DocumentInfo> doc = changeableDocument(session, docId, error);
    if (!doc)
        return fail(error);
    // A document already checked out is refused before any file is written.
    if (doc->checkedOut)
        return fail(checkedOutBy(*doc));
    DocumentTransfer transfer(session);
    const QString written = transfer.copyOut(doc->folder, docId, doc->name, args.at(2), false, &error);
    if (written.isEmpty())
        return fail(oneLine(error));
    out(written);
    return 0;
}

int checkIn(ClientSession& session, const QStringList& args, const QString& remark)
{
    const qint32 docId = idArgument(args.value(1));
    QString error;
    qint32 folder = 0;
    // With four arguments the folder comes from the command line and the lookup, lock and
    // check-out checks are skipped; with three, the document must be changeable and checked out.
    if (args.size() == 4) {
        folder = idArgument(args.at(2));
        if (docId == 0 || folder == 0)
            return usage(u"checkin needs DOC_ID and FILE."_s);
    } else {
        if (docId == 0 || args.size() != 3)
            return usage(u"checkin needs DOC_ID and FILE."_s);
        const std::optional<DocumentInfo> doc = changeableDocument(session, docId, error);
        if (!doc)
            return fail(error);
        if (!doc->checkedOut)
            return fail(u"Document %1 is not checked out."_s.arg(docId));
        folder = doc->folder;
    }
    DocumentTransfer transfer(session);
    // FILE is the last argument in both forms; the remark is passed as given, empty when --remark
    // is absent.
    if (!transfer.checkIn(folder, docId, args.last(), remark, &error))
        return fail(oneLine(error));
    out(u"Checked in document %1."_s.arg(docId));
    return 0;
}

int undoCheckOut(ClientSession& session, const QStringList& args)
{
    const qint32 docId = idArgument(args.value(1));
    if (docId == 0 || args.size() != 2)
        return usage(u"undo needs DOC_ID."_s);
    QString error;
    const std::optional<DocumentInfo> doc = changeableDocument(session, docId, error);
    if (!doc)
        return fail(error);
    // A document not checked out is refused before asking the server.
    if (!doc->checkedOut)
        return fail(u"Document %1 is not checked out."_s.arg(docId));
    // The undo is made in the name of the logged-in user.
    if (!session.admin().DocUndoCheckout(doc->folder, docId, session.currentUser().User_id))
        return fail(oneLine(session.admin().ErrorMessage()));
    out(u"Undid the check-out of document %1."_s.arg(docId));
    return 0;
}

// --- moving, locking, deleting ----------------------------------------------------------------------

int move(ClientSession& session, const QStringList& args, const QCommandLineParser& p)
{
    const qint32 to = idArgument(p.value(u"to"_s));
    const bool ofFolder = p.isSet(u"folder"_s);
    const qint32 id = idArgument(ofFolder ? p.value(u"folder"_s) : args.value(1));
    // With --folder the id comes from the option and no positional argument may follow the command
    // name; without it DOC_ID is the only one. --to is required in both forms.
    if (to == 0 || id == 0 || args.size() != (ofFolder ? 1 : 2))
        return usage(u"mv needs DOC_ID (or --folder ID) and --to FOLDER_ID."_s);
    QString error;
    // The destination must exist and be unlocked whether a folder or a document is moved.
    const std::optional<FolderInfo> target = changeableFolder(session, to, error);
    if (!target)
        return fail(error);
    const qint32 user = session.currentUser().User_id;
    if (ofFolder) {
        const std::optional<FolderInfo> folder = changeableFolder(session, id, error);
        if (!folder)
            return fail(error);
        // The folder's current parent is passed along with the new one.
        if (!session.admin().FolderMove(id, to, folder->parent, user))
            return fail(oneLine(session.admin().ErrorMessage()));
        out(u"Moved folder %1 into folder %2."_s.arg(id).arg(to));
        return 0;
    }
    const std::optional<DocumentInfo> doc = changeableDocument(session, id, error);
    if (!doc)
        return fail(error);
    // Moving into the current folder is refused rather than sent to the server.
    if (doc->folder == to)
        return fail(u"Document %1 is in folder %2 already."_s.arg(id).arg(to));
    if (!session.admin().DocMove(id, doc->folder, to, user))
        return fail(oneLine(session.admin().ErrorMessage()));
    out(u"Moved document %1 into folder %2."_s.arg(id).arg(to));
    return 0;
}

int setLock(ClientSession& session, const QStringList& args, const QCommandLineParser& p, bool lock)
{
    const QString verb = lock ? u"lock"_s : u"unlock"_s;
    // Same argument rule as move: --folder ID alone, or DOC_ID alone.
    const bool ofFolder = p.isSet(u"folder"_s);
    const qint32 id = idArgument(ofFolder ? p.value(u"folder"_s) : args.value(1));
    if (id == 0 || args.size() != (ofFolder ? 1 : 2))
        return usage(u"%1 needs DOC_ID or --folder ID."_s.arg(verb));
    const qint32 user = session.currentUser().User_id;
    TdocAdminClient& admin = session.admin();
    if (ofFolder) {
        // findFolder rather than changeableFolder, so a locked folder can still be found and
        // unlocked.
        const std::optional<FolderInfo> folder = findFolder(session, id);
        if (!folder)
            return fail(noFolder(id));
        // Asking for the state a folder already has prints a note and exits with 0 without calling
        // the server.
        if (folder->locked == lock) {
            out(u"Folder %1 is %2 already."_s.arg(id).arg(lock ? u"locked"_s : u"unlocked"_s));
            return 0;
        }
        if (!(lock ? admin.FolderLock(id, user) : admin.FolderUnlock(id, user)))
            return fail(oneLine(admin.ErrorMessage()));
        out(u"%1 folder %2."_s.arg(lock ? u"Locked"_s : u"Unlocked"_s).arg(id));
        return 0;
    }
    QString error;
    // Allow lets a locked document through so it can be unlocked, but a document in a locked
    // folder is still refused.
    const std::optional<DocumentInfo> doc = changeableDocument(session, id, error, DocumentLock::Allow);
    if (!doc)
        return fail(error);
    if (doc->locked == lock) {
        out(u"Document %1 is %2 already."_s.arg(id).arg(lock ? u"locked"_s : u"unlocked"_s));
        return 0;
    }
    // Only locking is refused for a checked-out document; unlocking one is allowed.
    if (lock && doc->checkedOut)
        return fail(checkedOutBy(*doc));
    if (!(lock ? admin.DocLock(doc->folder, id, user) : admin.DocUnLock(doc->folder, id, user)))
        return fail(oneLine(admin.ErrorMessage()));
    out(u"%1 document %2."_s.arg(lock ? u"Locked"_s : u"Unlocked"_s).arg(id));
    return 0;
}

int removeDocument(ClientSession& session, const QStringList& args)
{
    const qint32 docId = idArgument(args.value(1));
    if (docId == 0 || args.size() != 2)
        return usage(u"rm needs DOC_ID."_s);
    QString error;
    const std::optional<DocumentInfo> doc = changeableDocument(session, docId, error);
    if (!doc)
        return fail(error);
    // A checked-out document cannot be deleted; it has to be checked in or its check-out undone
    // first.
    if (doc->checkedOut)
        return fail(checkedOutBy(*doc));
    if (!session.admin().DocDelete(docId, doc->folder, session.currentUser().User_id))
        return fail(oneLine(session.admin().ErrorMessage()));
    out(u"Deleted document %1."_s.arg(docId));
    return 0;
}

// --- history, properties, relations ---------------------------------------------------------------

namespace {

// yyyymmdd as yyyy-mm-dd, hhmm as hh:mm.
QString shownDate(const QVariant& v)
{
    const QString digits = v.toString();
    // Only an eight-character value is split, e.g. "yyyymmdd" becomes "yyyy-mm-dd"; any other
    // length is shown unchanged.
    return digits.size() == 8 ? digits.left(4) + u'-' + digits.mid(4, 2) + u'-' + digits.right(2) : digits;
}

QString shownTime(const QVariant& v)
{
    bool ok = false;
    const int hhmm = v.toInt(&ok);
    // hhmm is split by 100 and zero-padded: 930 gives "09:30", 1405 gives "14:05"; a value that is
    // not a number gives an empty string.
    return ok ? u"%1:%2"_s.arg(hhmm / 100, 2, 10, QChar(u'0')).arg(hhmm % 100, 2, 10, QChar(u'0'))
              : QString();
}

} // namespace

int history(ClientSession& session, const QStringList& args)
{
    const qint32 docId = idArgument(args.value(1));
    if (docId == 0 || args.size() != 2)
        return usage(u"history needs DOC_ID."_s);
    // Visibility is checked first, so history of a document the user may not see fails like a
    // missing one.
    if (!findDocument(session, docId))
        return fail(noDocument(docId));
    ClientDataSet rows(session.connection(), u"Doc_His"_s);
    QString error;
    if (!openProvider(u" [Doc_Ver].[Doc_id] =%1"_s.arg(docId), rows, error))
        return fail(error);
    // Row indexes are sorted by Doc_ver instead of relying on the provider's order, so versions
    // print oldest first.
    std::vector<int> order(size_t(rows.recordCount()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return rows.value(a, u"Doc_ver"_s).toInt() < rows.value(b, u"Doc_ver"_s).toInt();
    });
    out(u"Ver\tDate\tTime\tSize\tUser\tRemark"_s);
    for (const int r : order) {
        out(u"%1\t%2\t%3\t%4\t%5\t%6"_s.arg(
            rows.value(r, u"Doc_ver"_s).toString(), shownDate(rows.value(r, u"Date_in"_s)),
            shownTime(rows.value(r, u"Time_In"_s)), rows.value(r, u"Doc_size"_s).toString(),
            rows.value(r, u"User_name"_s).toString(), rows.value(r, u"Remarks"_s).toString()));
    }
    return 0;
}

namespace {

// Class field values as the archive exchanges them: "id;value|id;value".
std::map<qint32, QString> parseFieldData(const QString& text)
{
    std::map<qint32, QString> values;
    // Empty entries are skipped; each entry splits at its first ';', e.g. "3;red|7;blue" gives {3:
    // "red", 7: "blue"}.
    for (const QString& entry : text.split(u'|', Qt::SkipEmptyParts)) {
        const qsizetype semicolon = entry.indexOf(u';');
        // An entry without ';' takes its whole text as the id with an empty value, and a
        // non-numeric id reads as 0; a repeated id keeps the later value.
        values[entry.left(semicolon).trimmed().toInt()] =
            semicolon < 0 ? QString() : entry.mid(semicolon + 1);
    }
    return values;
}

// The inverse of parseFieldData; std::map order means entries come out by ascending field id.
QString fieldDataText(const std::map<qint32, QString>& values)
{
    QStringList entries;
    for (const auto& [field, value] : values)
        entries.append(QString::number(field) + u';' + value);
    return entries.join(u'|');
}

// The custom fields' names by id (the archive's names may end in a blank; shown trimmed).
std::map<qint32, QString> fieldNames(ClientSession& session)
{
    ClientDataSet rows(session.connection(), u"Custom_Fields"_s);
    QString error;
    if (!openProvider(QString(), rows, error))
        throw RemoteError(error);
    std::map<qint32, QString> names;
    for (int r = 0; r < rows.recordCount(); ++r)
        names[rows.value(r, u"Field_id"_s).toInt()] = rows.value(r, u"Field_name"_s).toString().trimmed();
    return names;
}

// A field named on the command line, by its id or its name; 0 with the reason when that names no
// single field.
qint32 fieldId(const std::map<qint32, QString>& names, const QString& given, QString& error)
{
    // An id wins over a name: a given text that is a known field id is taken as that id even if
    // some field is named like it.
    if (const qint32 id = idArgument(given); id > 0 && names.contains(id))
        return id;
    std::vector<qint32> matches;
    for (const auto& [id, name] : names) {
        // Names match case-insensitively and in full; two fields with the same name are ambiguous
        // and make the caller give an id.
        if (name.compare(given.trimmed(), Qt::CaseInsensitive) == 0)
            matches.push_back(id);
    }
    if (matches.size() == 1)
        return matches.front();
    if (matches.empty()) {
        error = u"There is no class field '%1'."_s.arg(given);
    } else {
        QStringList ids;
        for (const qint32 id : matches)
            ids.append(QString::number(id));
        error = u"Fields %1 are all named '%2'; give the field's id."_s.arg(ids.join(u", "_s), given);
    }
    return 0;
}

// The editable properties as GetFolderDocProp returns them and UpdateFolderDocProp takes them
// back.
struct Properties
{
    qint32 folder = 0;
    QString remark;
    qint32 classId = 0;
    QString className;
    QString keywords;
    // Field values in the "id;value|id;value" text form parseFieldData reads.
    QString classData;
};

std::optional<Properties> readProperties(ClientSession& session, const DocumentInfo& doc)
{
    Properties props;
    qint32 folderClass = 0;
    QString folderClassName, folderClassData;
    // The folder's own class, class name and field data are fetched because the call returns them,
    // but they are discarded.
    if (!session.admin().GetFolderDocProp(doc.folder, doc.id, session.currentUser().User_id, props.folder,
                                          props.remark, props.classId, props.className, folderClass,
                                          folderClassName, props.keywords, props.classData, folderClassData))
        return std::nullopt;
    return props;
}

} // namespace

int properties(ClientSession& session, const QStringList& args, const QCommandLineParser& p)
{
    const qint32 docId = idArgument(args.value(1));
    if (docId == 0 || args.size() != 2)
        return usage(u"props needs DOC_ID."_s);
    // Any of the four options turns the read into a change, which needs a changeable document;
    // without them a visible document is enough.
    const bool change =
        p.isSet(u"remark"_s) || p.isSet(u"keywords"_s) || p.isSet(u"class"_s) || p.isSet(u"field"_s);
    QString error;
    const std::optional<DocumentInfo> doc =
        change ? changeableDocument(session, docId, error) : findDocument(session, docId);
    if (!doc)
        return fail(error.isEmpty() ? noDocument(docId) : error);
    std::optional<Properties> props = readProperties(session, *doc);
    if (!props)
        return fail(oneLine(session.admin().ErrorMessage()));
    // Fetched before the change so --field names can be resolved, and reused when printing.
    const std::map<qint32, QString> names = fieldNames(session);
    if (change) {
        // Unchanged properties are copied from the current ones, so options not given keep their
        // values.
        Properties next = *props;
        if (p.isSet(u"remark"_s))
            next.remark = p.value(u"remark"_s);
        if (p.isSet(u"keywords"_s)) {
            // The archive keeps keywords blank-separated; ";" separates them here too.
            static const QRegularExpression separators(u"[;\\s]+"_s);
            // Blanks and ';' both separate keywords, e.g. "a; b  c" is stored as "a b c".
            next.keywords = p.value(u"keywords"_s).split(separators, Qt::SkipEmptyParts).join(u' ');
        }
        if (p.isSet(u"class"_s)) {
            bool ok = false;
            next.classId = p.value(u"class"_s).toInt(&ok);
            // Zero is accepted and clears the class; a negative or non-numeric value is a usage
            // error.
            if (!ok || next.classId < 0)
                return usage(u"--class takes a class id (0 for none)."_s);
        }
        // Starts from the stored field values, so --field changes only the fields it names.
        std::map<qint32, QString> values = parseFieldData(props->classData);
        for (const QString& setting : p.values(u"field"_s)) {
            const qsizetype equals = setting.indexOf(u'=');
            // Zero or less means there is no '=' or the name before it is empty.
            if (equals <= 0)
                return usage(u"--field takes NAME=VALUE."_s);
            const QString value = setting.mid(equals + 1);
            // These characters separate entries and ids in the stored form, so a value holding
            // them would corrupt it.
            if (value.contains(u'|') || value.contains(u';'))
                return usage(u"A field's value cannot hold '|' or ';'."_s);
            const qint32 field = fieldId(names, setting.left(equals), error);
            if (field == 0)
                return usage(error);
            // An empty value, as in "--field NAME=", removes that field.
            if (value.isEmpty())
                values.erase(field);
            else
                values[field] = value;
        }
        next.classData = fieldDataText(values);
        if (!session.admin().UpdateFolderDocProp(docId, doc->folder, next.remark, next.keywords,
                                                 next.classData, next.classId, session.currentUser().User_id))
            return fail(oneLine(session.admin().ErrorMessage()));
        // Read back after the update, so the printout shows what the server stored rather than
        // what was sent.
        props = readProperties(session, *doc);
        if (!props)
            return fail(oneLine(session.admin().ErrorMessage()));
    }
    out(u"Document: %1 %2"_s.arg(docId).arg(doc->name));
    out(u"Remark: "_s + props->remark);
    out(u"Class: "_s +
        (props->classId > 0 ? u"%1 (%2)"_s.arg(props->className).arg(props->classId) : u"none"_s));
    out(u"Keywords: "_s + props->keywords);
    for (const auto& [field, value] : parseFieldData(props->classData)) {
        const auto name = names.find(field);
        // A field id with no known name is printed with an empty name.
        out(u"Field %1 (%2): %3"_s.arg(name == names.end() ? QString() : name->second).arg(field).arg(value));
    }
    return 0;
}

int relate(ClientSession& session, const QStringList& args, bool remove)
{
    const qint32 docId = idArgument(args.value(1));
    // Two arguments list the relations, three add one; --remove requires three.
    if (docId == 0 || (args.size() != 2 && args.size() != 3) || (remove && args.size() != 3))
        return usage(u"relate needs DOC_ID and OTHER_ID (or DOC_ID alone to list)."_s);
    if (args.size() == 2) {
        if (!findDocument(session, docId))
            return fail(noDocument(docId));
        ClientDataSet rows(session.connection(), u"Doc_Relationship"_s);
        QString error;
        if (!openProvider(u" where ([Doc_RelationShips].[Doc_id]=%1)"_s.arg(docId), rows, error))
            return fail(error);
        std::map<qint32, QString> related;
        // Keyed by the related id, so the listing is sorted by id and a repeated id is printed
        // once, with the name of its first row.
        for (int r = 0; r < rows.recordCount(); ++r)
            related.emplace(rows.value(r, u"Rel_Doc_ID"_s).toInt(), rows.value(r, u"Doc_name"_s).toString());
        out(u"Doc_id\tName"_s);
        for (const auto& [id, name] : related)
            out(u"%1\t%2"_s.arg(id).arg(name));
        out(u"%1 related document(s)"_s.arg(related.size()));
        return 0;
    }
    const qint32 otherId = idArgument(args.at(2));
    // A document cannot be related to itself.
    if (otherId == 0 || otherId == docId)
        return usage(u"relate needs a second document, other than the first."_s);
    QString error;
    // Only the first document must be changeable; the second needs only to be visible.
    const std::optional<DocumentInfo> doc = changeableDocument(session, docId, error);
    if (!doc)
        return fail(error);
    if (!findDocument(session, otherId))
        return fail(noDocument(otherId));
    TdocAdminClient& admin = session.admin();
    const qint32 user = session.currentUser().User_id;
    if (remove) {
        // Removing a relation that does not exist is refused with a clear message before the
        // delete call.
        if (!admin.ISDocRelated(docId, otherId, user))
            return fail(u"Document %1 is not related to document %2."_s.arg(docId).arg(otherId));
        if (!admin.DeleteRelatedDoc(docId, otherId, doc->folder, user))
            return fail(oneLine(admin.ErrorMessage()));
        out(u"Document %1 is no longer related to document %2."_s.arg(docId).arg(otherId));
        return 0;
    }
    if (!admin.AddDocRelationShip(docId, otherId, doc->folder, user))
        return fail(oneLine(admin.ErrorMessage()));
    out(u"Document %1 is now related to document %2."_s.arg(docId).arg(otherId));
    return 0;
}

CommandGroup documentCommands()
{
    // Every command needs a login; the group's option list is empty, so every option its handlers
    // read must be declared elsewhere for the parser to accept it.
    return {
        u"Documents"_s,
        {
            {u"get"_s, u"get DOC_ID DEST"_s,
             u"a copy into the folder DEST, not checked out\n"
             u"(also: get DOC_ID FOLDER_ID DEST, checking out)"_s,
             true,
             [](const Invocation& c) {
                 return get(c.session, c.args, c.options.isSet(u"preview"_s));
             }},
            {u"checkout"_s, u"checkout DOC_ID DEST"_s, u"check out and copy into the folder DEST"_s, true,
             [](const Invocation& c) {
                 return checkOut(c.session, c.args);
             }},
            {u"checkin"_s, u"checkin DOC_ID FILE [--remark TEXT]"_s,
             u"(also: checkin DOC_ID FOLDER_ID FILE)"_s, true,
             [](const Invocation& c) {
                 return checkIn(c.session, c.args, c.options.value(u"remark"_s));
             }},
            {u"undo"_s, u"undo DOC_ID"_s, u"undo the check-out"_s, true,
             [](const Invocation& c) {
                 return undoCheckOut(c.session, c.args);
             }},
            {u"mv"_s, u"mv DOC_ID --to FOLDER_ID"_s, u"(a folder: mv --folder ID --to PARENT_ID)"_s, true,
             [](const Invocation& c) {
                 return move(c.session, c.args, c.options);
             }},
            {u"lock"_s, u"lock DOC_ID"_s, u"(a folder: lock --folder ID)"_s, true,
             [](const Invocation& c) {
                 return setLock(c.session, c.args, c.options, true);
             }},
            {u"unlock"_s, u"unlock DOC_ID"_s, u"(a folder: unlock --folder ID)"_s, true,
             [](const Invocation& c) {
                 return setLock(c.session, c.args, c.options, false);
             }},
            {u"rm"_s, u"rm DOC_ID"_s, QString(), true,
             [](const Invocation& c) {
                 return removeDocument(c.session, c.args);
             }},
            {u"history"_s, u"history DOC_ID"_s, u"the stored versions"_s, true,
             [](const Invocation& c) {
                 return history(c.session, c.args);
             }},
            {u"props"_s,
             u"props DOC_ID [--remark TEXT] [--keywords \"a;b\"] [--class ID] [--field NAME=VALUE]..."_s,
             QString(), true,
             [](const Invocation& c) {
                 return properties(c.session, c.args, c.options);
             }},
            {u"relate"_s, u"relate DOC_ID [OTHER_ID [--remove]]"_s, u"list, add or remove relations"_s, true,
             [](const Invocation& c) {
                 return relate(c.session, c.args, c.options.isSet(u"remove"_s));
             }},
        },
        {}};
}

} // namespace Cli
