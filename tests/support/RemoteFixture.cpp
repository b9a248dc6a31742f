/*
 * Builds and removes the RemoteArchive fixture. SetUp moves the program paths into the temporary
 * folder and creates a new archive on the parameter's backend. Through a direct connection it then
 * adds users, folders, documents and permission rows, and finally starts a server on a loopback
 * port. TearDown undoes these steps in reverse order, and connect and loginAs open client sessions
 * to that server.
 */
#include "RemoteFixture.h"

#include "AccountPassword.h"
#include "ArchiveBuilder.h"
#include "ProgramPaths.h"

using namespace Qt::Literals::StringLiterals;

void RemoteArchive::SetUp()
{
    // PostgreSQL cases need a server; without one they are skipped, or they fail when
    // VELLUMEX_REQUIRE_PG is set.
    if (GetParam() == DbBackendKind::PostgreSQL && !TestDatabase::postgresServer()) {
        if (qEnvironmentVariableIsSet("VELLUMEX_REQUIRE_PG"))
            FAIL() << "VELLUMEX_TEST_PG is not set";
        GTEST_SKIP() << "PostgreSQL tests skipped: VELLUMEX_TEST_PG is not set";
    }
    // A skipped run never reaches this line and leaves ConfigFile empty, which TearDown reads as
    // nothing to restore.
    m_savedPaths = CurrentProgramPaths();
    SetProgramPaths(ProgramPaths::inFolder(m_dir.path(), u"Remote"_s));
    m_database = TestDatabase::unusedDatabase(GetParam(), m_dir.path());
    m_direct = std::make_unique<Tx11AdoConnection>();
    const NewArchiveRequest request{
        u"Remote"_s,  m_dir.path() + u"/storage"_s, u"Admins"_s, u"admin"_s, u"s3cret!"_s,
        u"s3cret!"_s, m_dir.path() + u"/BackUp/"_s};
    // An empty string means success; on failure ASSERT leaves SetUp while m_made is still false,
    // so TearDown drops only a database this fixture created.
    ASSERT_EQ(CreateNewArchive(*m_direct, m_database, request), QString());
    m_made = true;
    Tx11AdoConnection& c = *m_direct;
    // Group 4 is the parent of user 3; folders 5 and 6 sit under folder 1. The SecFolderDoc rows
    // with Doc_ID 0 give user 3 folder 5, user 1 both folders, and user 2 folder 6.
    const QStringList rows{
        u"INSERT INTO secUsers (User_id, Parent_id, User_name, Features, Folder_perm, Doc_perm) "
        u"VALUES (4, 0, 'Clerks', 0, 255, 255)"_s,
        u"INSERT INTO secUsers (User_id, Parent_id, User_name, Features, Folder_perm, Doc_perm) "
        u"VALUES (3, 4, 'clerk', 0, 255, 255)"_s,
        u"INSERT INTO Folders (Folder_id, Parent_id, Caption, Folder_Code) VALUES (5, 1, 'Invoices', '0 . 1 . 1')"_s,
        u"INSERT INTO Folders (Folder_id, Parent_id, Caption, Folder_Code) VALUES (6, 1, 'Secret', '0 . 1. 2')"_s,
        u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (3, 5, 0)"_s,
        u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (1, 5, 0)"_s,
        u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (1, 6, 0)"_s,
        u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (2, 6, 0)"_s,
    };
    for (const QString& row : rows)
        ASSERT_TRUE(c.Exec(row)) << c.ErrorMessage().toStdString();
    // Placeholders carry the values because "O'Brien invoice" contains a quote that would break
    // SQL written inline like the rows above.
    for (const auto& [doc, folder, name] :
         {std::tuple{10, 5, u"March invoice"_s}, std::tuple{11, 5, u"O'Brien invoice"_s},
          std::tuple{12, 6, u"Secret invoice"_s}}) {
        ASSERT_TRUE(c.Exec(
            u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_type, Doc_ver) VALUES (?, ?, ?, 8, 0)"_s,
            {doc, folder, name}));
        ASSERT_TRUE(c.Exec(
            u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id) VALUES (?, ?, 0, 1000, 2)"_s,
            {folder, doc}));
        ASSERT_TRUE(c.Exec(u"INSERT INTO Keywords (Keyword, Doc_id, Folder_ID) VALUES ('invoice', ?, ?)"_s,
                           {doc, folder}));
    }
    QString error;
    // This must follow the inserts, since user 3 exists only after them.
    ASSERT_TRUE(SetAccountPassword(c, 3, u"clerk-pw"_s, &error)) << error.toStdString();

    m_host = std::make_unique<ServerHost>(m_database, ServerEnvironment{m_dir.path()});
    // Port 0 lets the system choose a free port; connect reads the chosen one back through
    // m_host->port().
    ASSERT_TRUE(m_host->start(u"127.0.0.1"_s, 0, {}, {}, &error)) << error.toStdString();
}

void RemoteArchive::TearDown()
{
    // The server stops and is released before the direct connection closes and before the database
    // is dropped.
    if (m_host)
        m_host->shutdown(std::chrono::milliseconds(0));
    m_host.reset();
    m_direct.reset();
    if (m_made)
        TestDatabase::drop(m_database);
    if (!m_savedPaths.ConfigFile.isEmpty())
        SetProgramPaths(m_savedPaths);
}

std::unique_ptr<ClientSession> RemoteArchive::connect()
{
    QString error;
    auto session = LoopbackSession(m_host->port(), {}, {}, &error);
    EXPECT_TRUE(session) << error.toStdString();
    // On failure the test is already marked failed; an unconnected session is returned instead of
    // null so that callers such as loginAs can still call its methods.
    return session ? std::move(session) : std::make_unique<ClientSession>();
}

std::unique_ptr<ClientSession> RemoteArchive::loginAs(const QString& user, const QString& password)
{
    auto session = connect();
    EXPECT_TRUE(session->login(user, password)) << user.toStdString();
    return session;
}
