// The administration commands of vellumex-cli, run as a process against an archive served on
// loopback: groups and users made, changed and deleted with the window's rules, masks pushed to a
// group's users, effective permissions, and a user's log listed, exported and cleared.

#include "PermissionRights.h"
#include "RemoteFixture.h"

#include <QProcess>

using namespace Qt::Literals::StringLiterals;

namespace {

// Result of one vellumex-cli run. code is -1 when the process did not exit normally, for instance
// when it was killed after the timeout. rawOut keeps the undecoded bytes so a test can check a
// byte-order mark that QString::fromUtf8 would strip.
struct Finished
{
    int code = -1;
    QString out;
    QString err;
    QByteArray rawOut;
};

class AdminCommands : public RemoteArchive
{
protected:
    // vellumex-cli as `user` (whose password is VELLUMEX_PASSWORD), with extra environment.
    Finished cliAs(const QString& user, const QString& password, const QStringList& args,
                   const QStringList& env = {})
    {
        // The child gets the test's own environment plus the password variable, so the password
        // never appears in the argument list.
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(u"VELLUMEX_PASSWORD"_s, password);
        // Each extra entry is "NAME=value", split at its first '='. The value may be empty or hold
        // further '=' signs: "SAM_PW=a=b" sets SAM_PW to "a=b".
        for (const QString& pair : env)
            e.insert(pair.section(u'=', 0, 0), pair.mid(pair.indexOf(u'=') + 1));
        QProcess p;
        p.setProcessEnvironment(e);
        // The fixed options come first and the test's arguments after them. They are the fixture's
        // config file, loopback, the fixture server's port and the user.
        p.start(QStringLiteral(VELLUMEX_CLI_BIN),
                QStringList{u"--config"_s, m_dir.filePath(u"cli.ini"_s), u"--host"_s, u"127.0.0.1"_s,
                            u"--port"_s, QString::number(m_host->port()), u"--user"_s, user} +
                    args);
        // Closing standard input gives a command that reads from it end-of-input at once, instead
        // of a wait until the 60-second limit.
        p.closeWriteChannel();
        // A hung process is killed; its crash exit status turns the code into -1 below.
        if (!p.waitForFinished(60'000))
            p.kill();
        const QByteArray out = p.readAllStandardOutput();
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(out),
                QString::fromUtf8(p.readAllStandardError()), out};
    }
    // The administrator seeded by the fixture, with its password.
    Finished admin(const QStringList& args, const QStringList& env = {})
    {
        return cliAs(u"admin"_s, u"s3cret!"_s, args, env);
    }

    // Returns the first column of the first row, or a null QVariant when there are no rows.
    // toInt() turns that null into 0, which is how idOf reports a name that is gone.
    QVariant lookup(const QString& sql, const QVariantList& params = {})
    {
        const DbResult r = m_direct->query(sql, params);
        return r.rows.empty() ? QVariant() : r.rows.front().value(0);
    }
    qint32 idOf(const QString& name)
    {
        return lookup(u"SELECT User_id FROM secUsers WHERE User_name = ?"_s, {name}).toInt();
    }
    // Features, Folder_perm and Doc_perm of a principal.
    TzSecMasks masks(qint32 id)
    {
        // Reads the principal's row straight from the database, not through the CLI, so the test
        // sees what was actually stored.
        const DbResult r = m_direct->query(
            u"SELECT Features, Folder_perm, Doc_perm FROM secUsers WHERE User_id = ?"_s, {id});
        // A missing principal gives -1/-1/-1, so comparing it with any real masks fails instead of
        // passing.
        if (r.rows.empty())
            return {-1, -1, -1};
        return {r.rows.front().value(0).toInt(), r.rows.front().value(1).toInt(),
                r.rows.front().value(2).toInt()};
    }
    // A failing ASSERT here only returns from this helper, so the calling test carries on after
    // the failure is recorded.
    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(m_direct->Exec(sql, params)) << m_direct->ErrorMessage().toStdString();
    }
};

VELLUMEX_ON_BOTH_BACKENDS(AdminCommands);

} // namespace

// Masks in a failure message as Features/Folder_perm/Doc_perm.
static std::ostream& operator<<(std::ostream& os, const TzSecMasks& m)
{
    // Lets EXPECT_EQ on masks print the three values in a readable form.
    return os << m.Features << '/' << m.Folder_perm << '/' << m.Doc_perm;
}

TEST_P(AdminCommands, GroupsAndUsersFromMadeToDeleted)
{
    // The seeded tree is listed as each group with its id in parentheses, followed by its users
    // indented by two spaces.
    const Finished tree = admin({u"users"_s});
    ASSERT_EQ(tree.code, 0) << tree.err.toStdString();
    EXPECT_EQ(tree.out, u"Admins (1)\n  admin (2)\nClerks (4)\n  clerk (3)\n"_s);

    // A new group has every known right, not the 4095 it starts with.
    const Finished group = admin({u"group"_s, u"add"_s, u"Scanners"_s});
    ASSERT_EQ(group.code, 0) << group.err.toStdString();
    // group add prints only the new id, so the trimmed output parses as an integer.
    const qint32 groupId = group.out.trimmed().toInt();
    EXPECT_EQ(groupId, idOf(u"Scanners"_s));
    // The masks are compared in the order Features, Folder_perm, Doc_perm.
    EXPECT_EQ(masks(groupId), (TzSecMasks{63, 31, 255}));
    // A group made this way sits at the top of the tree, with Parent_id 0.
    EXPECT_EQ(lookup(u"SELECT Parent_id FROM secUsers WHERE User_id = ?"_s, {groupId}).toInt(), 0);

    // A password of any characters, never on the command line; the user starts with its group's masks.
    const QString first = u"سر المستخدم; 'x' | ✓"_s;
    // The password mixes Arabic, a semicolon, quotes, a pipe and a check mark. It reaches the CLI
    // only through SAM_PW, whose name is what the command line carries.
    const Finished user =
        admin({u"user"_s, u"add"_s, u"sam"_s, u"--group"_s, u"Scanners"_s, u"--password-env"_s, u"SAM_PW"_s},
              {u"SAM_PW="_s + first});
    ASSERT_EQ(user.code, 0) << user.err.toStdString();
    const qint32 sam = user.out.trimmed().toInt();
    EXPECT_EQ(sam, idOf(u"sam"_s));
    EXPECT_EQ(lookup(u"SELECT Parent_id FROM secUsers WHERE User_id = ?"_s, {sam}).toInt(), groupId);
    EXPECT_EQ(masks(sam), (TzSecMasks{63, 31, 255}));
    // Logging in as sam with that password proves it was stored unchanged.
    EXPECT_EQ(cliAs(u"sam"_s, first, {u"login"_s}).code, 0);

    const Finished passwd =
        admin({u"user"_s, u"passwd"_s, u"sam"_s, u"--password-env"_s, u"SAM_PW"_s}, {u"SAM_PW=second"_s});
    ASSERT_EQ(passwd.code, 0) << passwd.err.toStdString();
    EXPECT_EQ(cliAs(u"sam"_s, u"second"_s, {u"login"_s}).code, 0);
    // Once the password has changed, the old one is refused with exit code 1.
    EXPECT_EQ(cliAs(u"sam"_s, first, {u"login"_s}).code, 1);

    // Setting a group's masks pushes them to its users, and resets their folder rows.
    exec(
        u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID, Folder_perm, Doc_perm) VALUES (?, 5, 0, 1, 1)"_s,
        {sam});
    // Doc 4099 is stored as 3, as the next lines show; the lower 3 of 4099 = 4096 + 3 is kept.
    // Features stays 63 because it is not given.
    const Finished groupPerms =
        admin({u"perms"_s, u"Scanners"_s, u"--folder"_s, u"3"_s, u"--doc"_s, u"4099"_s});
    ASSERT_EQ(groupPerms.code, 0) << groupPerms.err.toStdString();
    EXPECT_EQ(masks(groupId), (TzSecMasks{63, 3, 3}));
    EXPECT_EQ(masks(sam), (TzSecMasks{63, 3, 3}));
    // Both masks are packed into one number as Folder_perm * 1000 + Doc_perm. The row went from
    // 1/1 (1001) to the group's 3/3, which is 3003.
    EXPECT_EQ(
        lookup(
            u"SELECT Folder_perm * 1000 + Doc_perm FROM SecFolderDoc WHERE User_id = ? AND Folder_ID = 5"_s,
            {sam})
            .toInt(),
        3003);
    // Each mask line is tab-separated: the mask's name, its value, and the names of its set rights
    // joined by ", ".
    EXPECT_TRUE(groupPerms.out.contains(u"Folder_perm\t3\tAdd/edit folder, Delete folder\n"_s))
        << groupPerms.out.toStdString();

    // A user's own masks change alone; its administration rights stay its group's.
    const Finished userPerms = admin({u"perms"_s, u"sam"_s, u"--doc"_s, u"64"_s});
    ASSERT_EQ(userPerms.code, 0) << userPerms.err.toStdString();
    EXPECT_EQ(masks(sam), (TzSecMasks{63, 3, 64}));
    EXPECT_EQ(masks(groupId), (TzSecMasks{63, 3, 3}));
    const Finished shown = admin({u"perms"_s, u"sam"_s});
    // The Features line is built with RightNames, so the expected text follows the library's names
    // for those rights.
    EXPECT_EQ(shown.out,
              u"sam (user of Scanners, id %1)\nFeatures\t63\t"_s.arg(sam) +
                  RightNames(RightArea::Administration, 63) +
                  u"\nFolder_perm\t3\tAdd/edit folder, Delete folder\nDoc_perm\t64\tEdit properties\n"_s);

    // The permission rows go with the principal.
    const Finished userGone = admin({u"user"_s, u"rm"_s, u"sam"_s});
    ASSERT_EQ(userGone.code, 0) << userGone.err.toStdString();
    // idOf gives 0 once no row carries the name.
    EXPECT_EQ(idOf(u"sam"_s), 0);
    // Deleting the user also removed the SecFolderDoc row added above.
    EXPECT_EQ(lookup(u"SELECT COUNT(*) FROM SecFolderDoc WHERE User_id = ?"_s, {sam}).toInt(), 0);
    const Finished groupGone = admin({u"group"_s, u"rm"_s, u"Scanners"_s});
    ASSERT_EQ(groupGone.code, 0) << groupGone.err.toStdString();
    EXPECT_EQ(idOf(u"Scanners"_s), 0);
}

TEST_P(AdminCommands, RefusalsSayTheWindowsWordsAndChangeNothing)
{
    // Document 10 is given to the clerk (user 3), which is what makes the "user with documents"
    // case refuse.
    exec(u"UPDATE Doc_Store SET User_id = 3 WHERE Doc_id = 10"_s);
    // Folds the number of principals and each one's id and masks into one figure, which is
    // compared after every case. A single added or removed principal, or a single changed mask,
    // moves it.
    const QString principals =
        u"SELECT COUNT(*) * 1000000 + SUM(User_id * 1000 + Features * 7 + Folder_perm * 3 + Doc_perm) FROM secUsers"_s;
    const qint64 before = lookup(principals).toLongLong();
    const qint64 folderRows = lookup(u"SELECT COUNT(*) FROM SecFolderDoc"_s).toLongLong();
    struct Case
    {
        const char* name;
        QString user;
        QStringList args;
        QStringList env;
        int code;
        QString err;
    };
    const QString admin = u"admin"_s;
    const QString clerk = u"clerk"_s;
    const QStringList newPw{u"--password-env"_s, u"NEW_PW"_s};
    const QString noRight = u"You don't have permission to do this task"_s;
    const QString noPremission = u"You have no premission to do this task"_s;
    // In the table, code 1 marks refusals by the archive's rules or the caller's rights, and 2
    // marks command lines the CLI rejects. Name matches ignore case: "clerks" hits the group
    // Clerks and "Clerk" hits the user clerk.
    const std::vector<Case> cases{
        {"group name taken by a group",
         admin,
         {u"group"_s, u"add"_s, u"clerks"_s},
         {},
         1,
         u"Group name already Exist"_s},
        {"group name taken by a user",
         admin,
         {u"group"_s, u"add"_s, u"Clerk"_s},
         {},
         1,
         u"Group name already Exist"_s},
        {"blank group name", admin, {u"group"_s, u"add"_s, u"  "_s}, {}, 1, u"Invalid group name"_s},
        {"user name taken by a group",
         admin,
         QStringList{u"user"_s, u"add"_s, u"Admins"_s, u"--group"_s, u"Clerks"_s} + newPw,
         {u"NEW_PW=pw"_s},
         1,
         u"User name already exist"_s},
        {"blank user name before the password",
         admin,
         QStringList{u"user"_s, u"add"_s, u" "_s, u"--group"_s, u"Clerks"_s} + newPw,
         {u"NEW_PW="_s},
         1,
         u"Invalid user name"_s},
        {"new user with an empty password",
         admin,
         QStringList{u"user"_s, u"add"_s, u"ann"_s, u"--group"_s, u"Clerks"_s} + newPw,
         {u"NEW_PW=   "_s},
         1,
         u"Password is empty"_s},
        {"empty new password",
         admin,
         QStringList{u"user"_s, u"passwd"_s, u"clerk"_s} + newPw,
         {u"NEW_PW="_s},
         1,
         u"Password is empty"_s},
        {"no terminal and no variable",
         admin,
         {u"user"_s, u"add"_s, u"ann"_s, u"--group"_s, u"Clerks"_s},
         {},
         2,
         u"Type the new password on a terminal"_s},
        {"a user is no group",
         admin,
         QStringList{u"user"_s, u"add"_s, u"ann"_s, u"--group"_s, u"clerk"_s} + newPw,
         {u"NEW_PW=pw"_s},
         1,
         u"There is no group 'clerk'."_s},
        {"group with users",
         admin,
         {u"group"_s, u"rm"_s, u"Clerks"_s},
         {},
         1,
         u"This Group contain groups or users"_s},
        {"user with documents",
         admin,
         {u"user"_s, u"rm"_s, u"clerk"_s},
         {},
         1,
         u"You can't delete this record it has related data"_s},
        {"rm names a group as a user",
         admin,
         {u"user"_s, u"rm"_s, u"Clerks"_s},
         {},
         1,
         u"There is no user 'Clerks'."_s},
        {"add without CanAddUser", clerk, QStringList{u"group"_s, u"add"_s, u"Mine"_s}, {}, 1, noRight},
        {"delete without CanAddUser", clerk, {u"user"_s, u"rm"_s, u"admin"_s}, {}, 1, noRight},
        {"masks without CanEditPerm",
         clerk,
         {u"perms"_s, u"clerk"_s, u"--doc"_s, u"255"_s},
         {},
         1,
         noPremission},
        {"password without CanEditPerm",
         clerk,
         QStringList{u"user"_s, u"passwd"_s, u"clerk"_s} + newPw,
         {u"NEW_PW=pw"_s},
         1,
         noPremission},
        {"another's effective rights", clerk, {u"effective"_s, u"admin"_s}, {}, 1, noPremission},
        {"log without CanViewUserLog", clerk, {u"log"_s, u"clerk"_s}, {}, 1, noPremission},
        {"administration rights of a user",
         admin,
         {u"perms"_s, u"clerk"_s, u"--features"_s, u"63"_s},
         {},
         2,
         u"set --features on the group"_s},
        {"mask that is no number",
         admin,
         {u"perms"_s, u"Clerks"_s, u"--doc"_s, u"all"_s},
         {},
         2,
         u"--doc takes a mask"_s},
        {"clearing without a range",
         admin,
         {u"log"_s, u"clerk"_s, u"--clear"_s, u"--from"_s, u"2024-01-01"_s},
         {},
         2,
         u"log --clear needs --from and --to."_s},
        {"range the wrong way round",
         admin,
         {u"log"_s, u"clerk"_s, u"--from"_s, u"2024-02-01"_s, u"--to"_s, u"2024-01-01"_s},
         {},
         2,
         u"--from is after --to."_s},
        {"log of a group", admin, {u"log"_s, u"Clerks"_s}, {}, 2, u"'Clerks' is a group"_s},
        {"unknown principal",
         admin,
         {u"perms"_s, u"nobody"_s},
         {},
         1,
         u"There is no group or user 'nobody'."_s},
    };
    // Each case runs as its user with that user's seeded password. It must exit with the expected
    // code and include the expected text on standard error. It must also leave both secUsers and
    // SecFolderDoc exactly as before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished ran = cliAs(c.user, c.user == admin ? u"s3cret!"_s : u"clerk-pw"_s, c.args, c.env);
        EXPECT_EQ(ran.code, c.code) << ran.err.toStdString();
        EXPECT_TRUE(ran.err.contains(c.err)) << ran.err.toStdString();
        EXPECT_EQ(lookup(principals).toLongLong(), before);
        EXPECT_EQ(lookup(u"SELECT COUNT(*) FROM SecFolderDoc"_s).toLongLong(), folderRows);
    }
    // The refused password change left the old one.
    EXPECT_EQ(cliAs(clerk, u"clerk-pw"_s, {u"login"_s}).code, 0);
}

TEST_P(AdminCommands, EffectivePermissionsPerFolder)
{
    // The clerk is user 3, the id passed to GetEffectivePermissions below.
    const Finished all = admin({u"effective"_s, u"clerk"_s});
    ASSERT_EQ(all.code, 0) << all.err.toStdString();
    const QStringList lines = all.out.split(u'\n', Qt::SkipEmptyParts);
    // The reference answer comes from the library's own call, parsed into one entry per folder, so
    // the CLI's table is checked against it row by row.
    const std::vector<EffectiveFolderRights> answer = ParseEffectivePermissions(
        loginAs(u"admin"_s, u"s3cret!"_s)->security().GetEffectivePermissions(3, 0));
    // The output is a header line followed by one line per folder.
    ASSERT_EQ(lines.size(), qsizetype(answer.size()) + 1) << all.out.toStdString();
    for (size_t i = 0; i < answer.size(); ++i) {
        const QStringList cells = lines.at(qsizetype(i) + 1).split(u'\t');
        // There are eight tab-separated columns. Checked here are 0 (folder id), 3 (visible as
        // yes/no), 4 (folder mask) and 5 (document mask).
        ASSERT_EQ(cells.size(), 8) << lines.at(qsizetype(i) + 1).toStdString();
        EXPECT_EQ(cells[0].toInt(), answer[i].folder);
        EXPECT_EQ(cells[3], answer[i].visible ? u"yes"_s : u"no"_s);
        EXPECT_EQ(cells[4].toInt(), answer[i].folderPerm);
        EXPECT_EQ(cells[5].toInt(), answer[i].docPerm);
    }
    // The clerk's own row on Invoices; Secret is hidden from it, with its main masks.
    EXPECT_TRUE(all.out.contains(u"\n5\tInvoices\town row\tyes\t"_s)) << all.out.toStdString();
    // A folder hidden from the user is still listed, with the user's main masks and "no" under
    // visible.
    EXPECT_TRUE(all.out.contains(u"\n6\tSecret\tmain masks (folder hidden)\tno\t"_s))
        << all.out.toStdString();

    const Finished one = admin({u"effective"_s, u"clerk"_s, u"--folder"_s, u"5"_s});
    ASSERT_EQ(one.code, 0) << one.err.toStdString();
    // With --folder 5 only the header and one folder line remain, which makes two newlines.
    EXPECT_EQ(one.out.count(u'\n'), 2) << one.out.toStdString();
    // Every user may ask about itself.
    EXPECT_EQ(cliAs(u"clerk"_s, u"clerk-pw"_s, {u"effective"_s, u"clerk"_s, u"--folder"_s, u"5"_s}).out,
              one.out);
}

TEST_P(AdminCommands, LogListedExportedAndCleared)
{
    // Log_date is an integer of the form yyyymmdd. The remarks include a comma, Arabic text and a
    // leading '=' to exercise the CSV quoting.
    const struct
    {
        qint32 user, date, security, folder, doc;
        const char16_t* remark;
    } rows[] = {
        {3, 20240105, 128, 0, 0, u"clerk"},     {3, 20240215, 0, 1, 0, u"Invoices, 2024"},
        {3, 20240301, 0, 0, 2, u"فاتورة مارس"}, {3, 20240302, 0, 0, 64, u"=1+1"},
        {2, 20240215, 1, 0, 0, u"admin row"},
    };
    // Log_time is printed as hh:mm:ss:cc. 90000000 shows as 09:00:00:00, and each added 1000000
    // moves it ten minutes, for example 91000000 shows as 09:10:00:00.
    qint32 time = 90000000;
    for (const auto& r : rows) {
        exec(u"INSERT INTO secLog (User_id, Log_date, Log_time, Op_security, Op_folder, Op_doc, OP_Remarks) "
             u"VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
             {r.user, r.date, time, r.security, r.folder, r.doc, QString::fromUtf16(r.remark)});
        time += 1000000; // ten minutes
    }

    // Both ends of the range are included, so the rows of 2024-02-15 and 2024-03-01 appear. The
    // clerk's 2024-03-02 row and admin's own row do not.
    const Finished range =
        admin({u"log"_s, u"clerk"_s, u"--from"_s, u"2024-02-15"_s, u"--to"_s, u"2024-03-01"_s});
    ASSERT_EQ(range.code, 0) << range.err.toStdString();
    EXPECT_EQ(range.out, u"Date\tTime\tOperation\tRemark\n"
                         u"2024-02-15\t09:10:00:00\tAdd_edit_Folder\tInvoices, 2024\n"
                         u"2024-03-01\t09:20:00:00\tExtract_copy_out_Doc\tفاتورة مارس\n"
                         u"2 row(s)\n"_s);

    const Finished csv = admin({u"log"_s, u"clerk"_s, u"--from"_s, u"2024-01-01"_s, u"--csv"_s});
    ASSERT_EQ(csv.code, 0) << csv.err.toStdString();
    // The CSV begins with the UTF-8 byte-order mark, ends its lines with CRLF, and adds a User
    // name column.
    EXPECT_TRUE(csv.rawOut.startsWith("\xEF\xBB\xBF"
                                      "Date,Time,Operation,Remark,User name\r\n"))
        << csv.rawOut.toStdString();
    EXPECT_TRUE(csv.out.contains(u"2024-01-05,09:00:00:00,Log_in_user,clerk,clerk\r\n"_s))
        << csv.out.toStdString();
    // A remark containing a comma is wrapped in double quotes.
    EXPECT_TRUE(csv.out.contains(u"2024-02-15,09:10:00:00,Add_edit_Folder,\"Invoices, 2024\",clerk\r\n"_s));
    // A remark starting with '=' is written with a leading apostrophe, '=1+1.
    EXPECT_TRUE(csv.out.contains(u",Edit_properties_Doc,'=1+1,clerk\r\n"_s)) << csv.out.toStdString();
    // With no --to, all four clerk rows from 2024-01-01 on are written; with the header that makes
    // five CRLFs.
    EXPECT_EQ(csv.out.count(u"\r\n"_s), 5);

    // Clearing is inclusive at both ends, so it removes the clerk's rows of 2024-01-05 and
    // 2024-02-15.
    const Finished cleared =
        admin({u"log"_s, u"clerk"_s, u"--clear"_s, u"--from"_s, u"2024-01-05"_s, u"--to"_s, u"2024-02-15"_s});
    ASSERT_EQ(cleared.code, 0) << cleared.err.toStdString();
    const Finished after = admin({u"log"_s, u"clerk"_s, u"--to"_s, u"2024-12-31"_s});
    // The clerk's rows of 2024-03-01 and 2024-03-02 remain.
    EXPECT_TRUE(after.out.endsWith(u"\n2 row(s)\n"_s)) << after.out.toStdString();
    EXPECT_FALSE(after.out.contains(u"2024-02-15"_s));
    // Admin's row on 2024-02-15 survives, because clearing touches only the named user's log.
    EXPECT_EQ(lookup(u"SELECT COUNT(*) FROM secLog WHERE User_id = 2 AND Log_date = 20240215"_s).toInt(), 1);
}
