/*
 * Runs the scripted administration of groups and users: listing them, adding and removing them,
 * changing a password, showing or setting the three masks, the effective rights per folder, and a
 * user's activity log. Most commands read every principal from the SecUser provider into a
 * ClientDataSet, find the named row with findPrincipal, and run the same Check functions as the
 * window's dialogs. A nonzero refusal number from a check is turned into its message by refuse.
 * The changed rows are then sent by store. Rows with Parent_id 0 are groups; a user row's
 * Parent_id holds its group's User_id. Each command returns an exit code to the table that
 * adminCommands builds, but a failed read of the rows throws RemoteError instead.
 */
#include "AdminCommands.h"

#include "ArchiveFolders.h"
#include "CliCommand.h"
#include "CliCommon.h"
#include "ClientDataSet.h"
#include "PermissionRights.h"
#include "PrincipalRules.h"
#include "UserLogRules.h"

#include <QCommandLineParser>
#include <QStringDecoder>

#include <iterator>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace Cli {

namespace {

// Every group and user, read as the Groups & Users window reads them. Throws RemoteError when the
// rows cannot be read.
void openPrincipals(ClientDataSet& rows)
{
    QString error;
    // The criteria keep only rows with a User_ID above 0, so no listed row has the id 0 that a
    // group's Parent_id holds.
    if (!openProvider(u" Where User_ID>0"_s, rows, error))
        throw RemoteError(error);
}

// The row of a group or user by its name: the exact name first, then one that differs only in case
// (the server keeps names unique without regard to case). -1 when there is none.
int findPrincipal(const ClientDataSet& rows, const QString& name)
{
    // There are two passes, so an exact match wins over one that differs only in case. For
    // example, "ADMIN" finds no row in the first pass and then finds the row "Admin" in the
    // second. Each pass returns the first hit in the rows' current order.
    for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (int r = 0; r < rows.recordCount(); ++r) {
            if (rows.value(r, u"User_name"_s).toString().compare(name, cs) == 0)
                return r;
        }
    }
    // This is also the result when no rows were read.
    return -1;
}

// QVariant::toInt gives 0 for a missing or non-numeric value.
qint32 idOf(const ClientDataSet& rows, int row)
{
    return rows.value(row, u"User_id"_s).toInt();
}

// A group has no parent (Parent_id 0). A user's Parent_id names its group.
bool isGroup(const ClientDataSet& rows, int row)
{
    return rows.value(row, u"Parent_id"_s).toInt() == 0;
}

// This scans every row for one whose parent is groupId. removePrincipal passes the result to
// CheckDeletePrincipal, which decides whether a group with users may go.
bool hasMembers(const ClientDataSet& rows, qint32 groupId)
{
    for (int r = 0; r < rows.recordCount(); ++r) {
        if (rows.value(r, u"Parent_id"_s).toInt() == groupId)
            return true;
    }
    return false;
}

// "name (id)", as the list of principals shows a row.
QString principalLine(const ClientDataSet& rows, int row)
{
    // For example "Editors (7)".
    return rows.value(row, u"User_name"_s).toString() + u" ("_s + QString::number(idOf(rows, row)) + u')';
}

// Features, Folder_perm and Doc_perm are read as whole numbers, as printMasks and permsCommand use
// them.
TzSecMasks masksOf(const ClientDataSet& rows, int row)
{
    return {rows.value(row, u"Features"_s).toInt(), rows.value(row, u"Folder_perm"_s).toInt(),
            rows.value(row, u"Doc_perm"_s).toInt()};
}

int noPrincipal(const QString& name)
{
    // Used where either a group or a user would do, so the message names both.
    return fail(u"There is no group or user '%1'."_s.arg(name));
}

// A refusal of the window or of one of its dialogs, in their words.
int refuse(const TxBiStrings& messages, qint32 number)
{
    // The refusal number selects the text, so the command line reports what the window would show.
    return fail(messages.GetItem(number).trimmed());
}

int requireEditPerm(ClientSession& session)
{
    // Returns 0 when the logged-in user may edit permissions, so callers can chain it with the
    // other checks as `if (const int code = ...)`.
    return session.currentUser().secUser.CanEditPerm ? 0 : fail(NoPermissionText());
}

// Sends the rows' changes; the server stores all of them or none.
int store(ClientDataSet& rows)
{
    // All the set's pending changes go to the server in one call.
    if (rows.applyUpdates())
        return 0;
    // The reason is read before the pending changes are dropped, so it reaches the message either
    // way.
    const QString reason = rows.errorText();
    rows.cancelUpdates();
    return fail(reason);
}

// Adds a new group or user with its name (and a user's password) and prints its id.
int storeNewPrincipal(ClientDataSet& rows, QVariantMap row, const QString& name, const QString& password)
{
    // row is taken by value, so the caller's map is left untouched. Groups pass an empty password,
    // so no User_pass column is set for them.
    row.insert(u"User_name"_s, name);
    if (!password.isEmpty())
        row.insert(u"User_pass"_s, password);
    rows.appendRow(row);
    if (const int code = store(rows))
        return code;
    // Prints the User_id in the map the caller built, i.e. the id it reserved, not one read back
    // from the server.
    out(row.value(u"User_id"_s).toString());
    return 0;
}

// The password a command sets: from the variable --password-env names, or typed twice on the
// terminal without echo; never from the command line. The exit code, 0 when there is one to check.
int newPassword(const QCommandLineParser& p, QString& password, QString& confirm)
{
    // With --password-env, both the password and the confirmation get the same value, so the later
    // match check always passes.
    if (p.isSet(u"password-env"_s)) {
        // qEnvironmentVariable takes a char pointer, hence the UTF-8 conversion of the variable's
        // name.
        const QByteArray variable = p.value(u"password-env"_s).toUtf8();
        if (!qEnvironmentVariableIsSet(variable.constData()))
            return usage(u"The environment variable %1 is not set."_s.arg(QString::fromUtf8(variable)));
        password = confirm = qEnvironmentVariable(variable.constData());
        return 0;
    }
    // When input is piped, no prompt is made and the command ends with a usage error rather than
    // reading the password from the stream.
    if (!isatty(STDIN_FILENO))
        return usage(
            u"Type the new password on a terminal, or name a variable holding it with --password-env."_s);
    password = readHiddenLine("New password: ");
    // The two entries are not compared here: CheckUserRow gets both and refuses a mismatch with
    // the dialog's message.
    confirm = readHiddenLine("Confirm: ");
    return 0;
}

int addGroup(ClientSession& session, const QString& name)
{
    // A refusal number of 0 means the right is held. This check comes before the permission check
    // and before any rows are read.
    if (const qint32 refusal = CheckAddOrDeleteRight(session.currentUser()))
        return refuse(GroupsUsersMessages(), refusal);
    if (const int code = requireEditPerm(session))
        return code;
    ClientDataSet rows(session.connection(), u"SecUser"_s);
    openPrincipals(rows);
    // The id is taken from the server before the checks, because CheckGroupRow needs it.
    const qint32 id = session.admin().Get_Next_ID(u"secUsers"_s, u"User_ID"_s, QString());
    if (const qint32 refusal = CheckGroupRow(session.security(), id, name))
        return refuse(GroupDetailsMessages(), refusal);
    // What the group dialog stores for a new group whose boxes are left as they start.
    const TzSecMasks masks = GroupDialogMasks({kNewGroupMask, kNewGroupMask, kNewGroupMask});
    // A parent id of 0 makes the new row a group, and the empty password leaves User_pass unset.
    return storeNewPrincipal(rows, NewPrincipalRow(id, 0, masks), name, {});
}

int addUser(ClientSession& session, const QString& name, const QCommandLineParser& p)
{
    // Checked before any server call, so a missing --group costs no round trip.
    if (!p.isSet(u"group"_s))
        return usage(u"user add needs --group GROUP."_s);
    if (const qint32 refusal = CheckAddOrDeleteRight(session.currentUser()))
        return refuse(GroupsUsersMessages(), refusal);
    ClientDataSet rows(session.connection(), u"SecUser"_s);
    openPrincipals(rows);
    const QString groupName = p.value(u"group"_s);
    const int group = findPrincipal(rows, groupName);
    // The row must be a group: a user whose name matches is reported as no group.
    if (group < 0 || !isGroup(rows, group))
        return fail(u"There is no group '%1'."_s.arg(groupName));
    if (const int code = requireEditPerm(session))
        return code;
    QString password;
    QString confirm;
    if (const int code = newPassword(p, password, confirm))
        return code;
    // As for a group, the id is fetched before the row check that uses it.
    const qint32 id = session.admin().Get_Next_ID(u"secUsers"_s, u"User_ID"_s, QString());
    bool passwordChanged = false;
    if (const qint32 refusal =
            CheckUserRow(session.security(), id, true, name, password, confirm, &passwordChanged))
        return refuse(UserDetailsMessages(), refusal);
    // A new user starts with its group's masks.
    return storeNewPrincipal(rows, NewPrincipalRow(id, idOf(rows, group), masksOf(rows, group)), name,
                             password);
}

int changePassword(ClientSession& session, const QString& name, const QCommandLineParser& p)
{
    // Unlike adding, no add-or-delete right is checked here; only the edit-permission right is. A
    // missing user is reported before a missing right.
    ClientDataSet rows(session.connection(), u"SecUser"_s);
    openPrincipals(rows);
    const int row = findPrincipal(rows, name);
    if (row < 0 || isGroup(rows, row))
        return fail(u"There is no user '%1'."_s.arg(name));
    if (const int code = requireEditPerm(session))
        return code;
    QString password;
    QString confirm;
    if (const int code = newPassword(p, password, confirm))
        return code;
    // Here the password is the change itself, so an empty one is refused as for a new user.
    if (const qint32 refusal =
            CheckUserRow(session.security(), idOf(rows, row), true,
                         rows.value(row, u"User_name"_s).toString(), password, confirm, nullptr))
        return refuse(UserDetailsMessages(), refusal);
    // Only User_pass changes, so store sends just that one change.
    rows.setValue(row, u"User_pass"_s, password);
    if (const int code = store(rows))
        return code;
    // The name printed is the stored spelling, which may differ in case from the one typed.
    out(u"The password of "_s + rows.value(row, u"User_name"_s).toString() + u" is changed."_s);
    return 0;
}

// Deletes a group or a user as the window's Delete does, without its question: the checks in their
// order, then the permission rows, then the row.
int removePrincipal(ClientSession& session, const QString& name, bool group)
{
    ClientDataSet rows(session.connection(), u"SecUser"_s);
    openPrincipals(rows);
    const int row = findPrincipal(rows, name);
    // Comparing isGroup with group makes "user rm" of a group's name, or "group rm" of a user's
    // name, report that there is no such principal.
    if (row < 0 || isGroup(rows, row) != group)
        return fail((group ? u"There is no group '%1'."_s : u"There is no user '%1'."_s).arg(name));
    const qint32 id = idOf(rows, row);
    // hasMembers is only evaluated for a group, because && short-circuits.
    if (const qint32 refusal = CheckDeletePrincipal(session.security(), session.currentUser(), id, group,
                                                    group && hasMembers(rows, id)))
        return refuse(GroupsUsersMessages(), refusal);
    QString reason;
    // The permission rows go first. If removing them fails, the principal's row is not touched.
    if (!RemovePrincipalPermissionRows(session.security(), id, &reason))
        return fail(reason);
    // The name is read before deleteRow, after which the row is no longer there to read.
    const QString shownName = rows.value(row, u"User_name"_s).toString();
    rows.deleteRow(row);
    if (const int code = store(rows))
        return code;
    out(u"Deleted "_s + shownName + u'.');
    return 0;
}

// Prints a heading line, then one tab-separated line per mask: its column name, its number and
// RightNames for its area.
void printMasks(const ClientDataSet& rows, int row)
{
    const TzSecMasks masks = masksOf(rows, row);
    const qint32 parent = rows.value(row, u"Parent_id"_s).toInt();
    QString kind = u"group"_s;
    // The kind stays "user" when no row has the parent's id. For example: "Ann (user of Editors,
    // id 12)".
    if (parent != 0) {
        kind = u"user"_s;
        for (int r = 0; r < rows.recordCount(); ++r) {
            if (idOf(rows, r) == parent)
                kind += u" of "_s + rows.value(r, u"User_name"_s).toString();
        }
    }
    out(rows.value(row, u"User_name"_s).toString() + u" ("_s + kind + u", id "_s +
        QString::number(idOf(rows, row)) + u')');
    // lines and areas are parallel arrays: Features pairs with Administration, Folder_perm with
    // Folder, Doc_perm with Document.
    const std::pair<const char16_t*, qint32> lines[] = {
        {u"Features", masks.Features}, {u"Folder_perm", masks.Folder_perm}, {u"Doc_perm", masks.Doc_perm}};
    const RightArea areas[] = {RightArea::Administration, RightArea::Folder, RightArea::Document};
    for (size_t i = 0; i < std::size(lines); ++i) {
        out(QStringList{QString::fromUtf16(lines[i].first), QString::number(lines[i].second),
                        RightNames(areas[i], lines[i].second)}
                .join(u'\t'));
    }
}

// A mask given with --NAME: 0 when it reads as a whole number from 0 up (or is not given), else
// the exit code.
int maskOption(const QCommandLineParser& p, const QString& name, qint32& mask)
{
    // An option that is not given leaves mask as the caller set it, which is the stored value in
    // permsCommand.
    if (!p.isSet(name))
        return 0;
    bool ok = false;
    const int value = p.value(name).toInt(&ok);
    // "12" is taken, while "-1" or "abc" ends with a usage error and leaves mask unchanged.
    if (!ok || value < 0)
        return usage(u"--%1 takes a mask, a whole number from 0 up."_s.arg(name));
    mask = value;
    return 0;
}

} // namespace

int listPrincipals(ClientSession& session)
{
    ClientDataSet rows(session.connection(), u"SecUser"_s);
    openPrincipals(rows);
    // Sorting by id orders the groups, and the users under each of them, by id.
    rows.sortBy(u"User_id"_s);
    // Tells whether an id belongs to a group row. It is used to find users whose parent is not a
    // group among the rows.
    auto isListedGroup = [&](qint32 id) {
        for (int r = 0; r < rows.recordCount(); ++r) {
            if (idOf(rows, r) == id)
                return isGroup(rows, r);
        }
        return false;
    };
    // Each group is followed by its users, indented by two spaces.
    for (int g = 0; g < rows.recordCount(); ++g) {
        if (!isGroup(rows, g))
            continue;
        out(principalLine(rows, g));
        for (int u = 0; u < rows.recordCount(); ++u) {
            if (rows.value(u, u"Parent_id"_s).toInt() == idOf(rows, g))
                out(u"  "_s + principalLine(rows, u));
        }
    }
    // Users whose group row is gone stay visible at the top level.
    for (int u = 0; u < rows.recordCount(); ++u) {
        // These come after all the groups, without indent. A user whose Parent_id names a user row
        // also lands here.
        if (!isGroup(rows, u) && !isListedGroup(rows.value(u, u"Parent_id"_s).toInt()))
            out(principalLine(rows, u));
    }
    // Always 0: a failed read throws from openPrincipals instead.
    return 0;
}

int groupCommand(ClientSession& session, const QStringList& args)
{
    // args.at(0) is the command's own name. value(1) gives an empty string when it is missing, so
    // nothing reads past the end.
    const QString action = args.value(1);
    // Exactly three words are needed, e.g. "group add Editors".
    if (args.size() != 3 || (action != u"add"_s && action != u"rm"_s))
        return usage(u"group takes add NAME or rm NAME."_s);
    return action == u"add"_s ? addGroup(session, args.at(2)) : removePrincipal(session, args.at(2), true);
}

int userCommand(ClientSession& session, const QStringList& args, const QCommandLineParser& p)
{
    const QString action = args.value(1);
    // The same form as group: the verb and one name, with any further values passed as options.
    if (args.size() != 3 || (action != u"add"_s && action != u"passwd"_s && action != u"rm"_s))
        return usage(u"user takes add NAME --group GROUP, passwd NAME or rm NAME."_s);
    if (action == u"add"_s)
        return addUser(session, args.at(2), p);
    if (action == u"passwd"_s)
        return changePassword(session, args.at(2), p);
    return removePrincipal(session, args.at(2), false);
}

int permsCommand(ClientSession& session, const QStringList& args, const QCommandLineParser& p)
{
    // Only the name is positional; the masks come from --features, --folder and --doc.
    if (args.size() != 2)
        return usage(u"perms needs NAME."_s);
    ClientDataSet rows(session.connection(), u"SecUser"_s);
    openPrincipals(rows);
    const int row = findPrincipal(rows, args.at(1));
    if (row < 0)
        return noPrincipal(args.at(1));
    // With no mask option the command only shows the masks, which needs no edit right.
    const bool setting = p.isSet(u"features"_s) || p.isSet(u"folder"_s) || p.isSet(u"doc"_s);
    if (!setting) {
        printMasks(rows, row);
        return 0;
    }
    const bool group = isGroup(rows, row);
    const qint32 id = idOf(rows, row);
    const QString name = rows.value(row, u"User_name"_s).toString();
    // Checked before the edit right, so a misuse is reported as usage whoever runs it.
    if (!group && p.isSet(u"features"_s))
        return usage(u"A user keeps the administration rights of its group: set --features on the group."_s);
    if (const int code = requireEditPerm(session))
        return code;
    // Starting from the stored masks keeps those not given unchanged.
    TzSecMasks given = masksOf(rows, row);
    if (const int code = maskOption(p, u"features"_s, given.Features))
        return code;
    if (const int code = maskOption(p, u"folder"_s, given.Folder_perm))
        return code;
    if (const int code = maskOption(p, u"doc"_s, given.Doc_perm))
        return code;
    // The masks as the dialogs' boxes store them, after the dialogs' checks of the row.
    TzSecMasks masks;
    if (group) {
        masks = GroupDialogMasks(given);
        if (const qint32 refusal = CheckGroupRow(session.security(), id, name))
            return refuse(GroupDetailsMessages(), refusal);
    } else {
        // A user's masks are computed from both its stored masks and the given ones.
        masks = UserDialogMasks(masksOf(rows, row), given);
        // false and the empty passwords check the existing row without a password change.
        if (const qint32 refusal = CheckUserRow(session.security(), id, false, name, {}, {}, nullptr))
            return refuse(UserDetailsMessages(), refusal);
    }
    // All three masks are written, even when only one was given.
    rows.setValue(row, u"Features"_s, masks.Features);
    rows.setValue(row, u"Folder_perm"_s, masks.Folder_perm);
    rows.setValue(row, u"Doc_perm"_s, masks.Doc_perm);
    if (const int code = store(rows))
        return code;
    // Like the group dialog: the group's users, and their folder rows, take the group's masks.
    if (group && !session.security().OverrideChildrenPremissions(id, 0, 0, 0))
        return fail(session.security().ErrorMessage());
    // A fresh read shows what the server now holds. The row is found again by its stored name, and
    // nothing is printed if it is not found.
    ClientDataSet stored(session.connection(), u"SecUser"_s);
    openPrincipals(stored);
    const int again = findPrincipal(stored, name);
    if (again >= 0)
        printMasks(stored, again);
    return 0;
}

int effectiveCommand(ClientSession& session, const QStringList& args, const QCommandLineParser& p)
{
    if (args.size() != 2)
        return usage(u"effective needs NAME."_s);
    qint32 folder = 0;
    // folder stays 0 unless folderOption sets it, and 0 is passed to the server as it is.
    if (const int code = folderOption(p, folder))
        return code;
    ClientDataSet rows(session.connection(), u"SecUser"_s);
    openPrincipals(rows);
    const int row = findPrincipal(rows, args.at(1));
    if (row < 0)
        return noPrincipal(args.at(1));
    const qint32 id = idOf(rows, row);
    // This needs the principal's id, so it comes after the lookup.
    if (!MaySeeEffectivePermissions(session.currentUser(), id))
        return fail(NoPermissionText());
    const QString answer = session.security().GetEffectivePermissions(id, folder);
    const std::vector<EffectiveFolderRights> rights = ParseEffectivePermissions(answer);
    // An empty answer is only an error when the service reports one, or when a folder was named.
    // Otherwise just the header is printed.
    if (rights.empty()) {
        const QString reason = session.security().ErrorMessage();
        if (!reason.isEmpty())
            return fail(reason);
        if (folder != 0)
            return fail(noFolder(folder));
    }
    // A folder id missing from this map leaves the Folder column empty.
    const std::map<qint32, FolderInfo> folders = allFolders(session);
    out(u"Folder_id\tFolder\tSource\tVisible\tFolder_perm\tDoc_perm\tFolder rights\tDocument rights"_s);
    for (const EffectiveFolderRights& r : rights) {
        const auto f = folders.find(r.folder);
        out(QStringList{QString::number(r.folder), f != folders.end() ? f->second.caption : QString(),
                        EffectiveSourceName(r.source), r.visible ? u"yes"_s : u"no"_s,
                        QString::number(r.folderPerm), QString::number(r.docPerm),
                        RightNames(RightArea::Folder, r.folderPerm),
                        RightNames(RightArea::Document, r.docPerm)}
                .join(u'\t'));
    }
    return 0;
}

int logCommand(ClientSession& session, const QStringList& args, const QCommandLineParser& p)
{
    if (args.size() != 2)
        return usage(u"log needs NAME."_s);
    const bool clear = p.isSet(u"clear"_s);
    // All the option checks come before any server call.
    if (clear && (!p.isSet(u"from"_s) || !p.isSet(u"to"_s)))
        return usage(u"log --clear needs --from and --to."_s);
    if (clear && p.isSet(u"csv"_s))
        return usage(u"log --clear prints no rows: leave out --csv."_s);
    qint32 from = 0;
    qint32 to = 0;
    if (const int code = dateRange(p, from, to))
        return code;
    // The dates are compared only when both are nonzero, so an open end is never checked against
    // the other.
    if (from != 0 && to != 0 && from > to)
        return usage(u"--from is after --to."_s);
    // The window offers the log only to holders of CanViewUserLog.
    if (!session.currentUser().secUser.CanViewUserLog)
        return fail(NoPermissionText());
    ClientDataSet rows(session.connection(), u"SecUser"_s);
    openPrincipals(rows);
    const int row = findPrincipal(rows, args.at(1));
    if (row < 0)
        return noPrincipal(args.at(1));
    // Only users keep a log, so a group's name is a usage error rather than an empty list.
    if (isGroup(rows, row))
        return usage(u"'%1' is a group; the log is kept for users."_s.arg(args.at(1)));
    const qint32 id = idOf(rows, row);
    if (clear) {
        // Deletes the rows from --from to --to, after the same CanViewUserLog check as listing.
        if (!session.security().CLearUserLog(id, from, to))
            return fail(session.security().ErrorMessage());
        out(u"Cleared the log of "_s + rows.value(row, u"User_name"_s).toString() + u" from "_s +
            LogDateText(from) + u" to "_s + LogDateText(to) + u'.');
        return 0;
    }
    ClientDataSet log(session.connection(), u"User_log"_s);
    QString error;
    // UserLogCriteria restricts the provider to this user and the given range.
    if (!openProvider(UserLogCriteria(id, from, to), log, error))
        return fail(error);
    const std::vector<UserLogRow> listed = UserLogExportRows(log);
    if (p.isSet(u"csv"_s)) {
        // The byte-order mark stays: it is what tells a spreadsheet program the text is UTF-8.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        outText(utf8(UserLogCsv(UserLogCsvHeader(), listed)));
        return 0;
    }
    out(u"Date\tTime\tOperation\tRemark"_s);
    for (const UserLogRow& r : listed) {
        out(QStringList{LogDateText(r.date), LogTimeText(r.time), r.operation.trimmed(), r.remark}.join(
            u'\t'));
    }
    // The count follows the rows, e.g. "0 row(s)" when the range holds none.
    out(u"%1 row(s)"_s.arg(listed.size()));
    return 0;
}

CommandGroup adminCommands()
{
    // Each entry gives the command's name, its form and its description, whose lines description()
    // splits on '\n'. The options listed after the commands are added to the parser alongside
    // those of commonOptions; --folder, --from, --to and --password-env come from there. Only the
    // user entry has values after its handler.
    return {u"Administration (groups and users, as the Groups & Users window)"_s,
            {
                {u"users"_s, u"users"_s, u"the groups, each with its users (ids in brackets)"_s, true,
                 [](const Invocation& c) {
                     return listPrincipals(c.session);
                 }},
                {u"group"_s, u"group add NAME | group rm NAME"_s,
                 u"a new group (every right; prints its id), or delete\n"
                 u"an empty group"_s,
                 true,
                 [](const Invocation& c) {
                     return groupCommand(c.session, c.args);
                 }},
                {u"user"_s, u"user add NAME --group GROUP | user passwd NAME | user rm NAME"_s,
                 u"a new user with its group's rights (prints its id),\n"
                 u"a new password, or delete a user; the password is\n"
                 u"typed twice, or read from the variable --password-env\n"
                 u"names (the login's then from VELLUMEX_PASSWORD)"_s,
                 true, [](const Invocation& c) { return userCommand(c.session, c.args, c.options); }, false,
                 true},
                {u"perms"_s, u"perms NAME [--features N] [--folder N] [--doc N]"_s,
                 u"the three masks, or set those given; a group's\n"
                 u"users (and their folder rows) take the group's masks"_s,
                 true,
                 [](const Invocation& c) {
                     return permsCommand(c.session, c.args, c.options);
                 }},
                {u"effective"_s, u"effective NAME [--folder ID]"_s,
                 u"the rights that apply on each folder, and whence"_s, true,
                 [](const Invocation& c) {
                     return effectiveCommand(c.session, c.args, c.options);
                 }},
                {u"log"_s, u"log NAME [--from D] [--to D] [--csv]"_s,
                 u"a user's activity (dates as yyyy-mm-dd); --csv: UTF-8\n"
                 u"with BOM, as the window exports it\n"
                 u"also: log NAME --clear --from D --to D"_s,
                 true,
                 [](const Invocation& c) {
                     return logCommand(c.session, c.args, c.options);
                 }},
            },
            {
                {u"group"_s, u"user add: the group of the new user."_s, u"name"_s},
                {u"features"_s, u"perms: the administration mask (Features)."_s, u"n"_s},
                {u"doc"_s, u"perms: the document mask (Doc_perm)."_s, u"n"_s},
                {u"csv"_s, u"log: the rows as CSV."_s},
                {u"clear"_s, u"log: delete the user's rows from --from to --to."_s},
            }};
}

} // namespace Cli
