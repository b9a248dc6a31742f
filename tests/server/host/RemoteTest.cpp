/*
 * Exercises the remote host end to end: login and version checks, the per-session acting-user and
 * administration-flag rules, how failures travel back as ErrorMessage texts or transport codes,
 * refusal of client texts outside the accepted grammar, data providers and their per-session
 * parameters, all-or-nothing updates, session teardown on disconnect, and many concurrent
 * sessions. Most tests go through a logged-in ClientSession; a few reach into the host's
 * SessionManager or read the database directly through m_direct to see what the server really
 * stored.
 */
#include "ClientDataSet.h"
#include "RemoteFixture.h"

#include "TdocSecurity.h"

#include <grpcpp/test/server_context_test_spouse.h>

#include <QElapsedTimer>

#include <atomic>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// Compared verbatim with ErrorMessage, so it keeps the server's exact spelling.
const QString kNoPermission = u"You have no premission to do this task"_s;

// Runs every RemoteArchive test once per database backend.
VELLUMEX_ON_BOTH_BACKENDS(RemoteArchive);

// Collects one column of every row as text, sorted so comparisons ignore row order.
QStringList column(const ClientDataSet& rows, const QString& name)
{
    QStringList values;
    for (int r = 0; r < rows.recordCount(); ++r)
        values.append(rows.value(r, name).toString());
    values.sort();
    return values;
}

} // namespace

TEST_P(RemoteArchive, VersionAndLogin)
{
    auto session = connect();
    EXPECT_TRUE(session->versionMatches());
    // Each failed attempt is logged under user 0; the successful login below adds one row for user
    // 2.
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_FALSE(session->login(u"admin"_s, u"wrong"_s));
    // Passing in upper case proves the user name is matched without case.
    EXPECT_TRUE(session->login(u"ADMIN"_s, u"s3cret!"_s)); // names compare without case
    EXPECT_EQ(session->currentUser().User_id, 2);
    EXPECT_EQ(session->currentUser().Parent_ID, 1);
    EXPECT_TRUE(session->currentUser().secUser.CanEditPerm);
    EXPECT_EQ(m_direct->DCount(u"secLog"_s, Where(u"User_id = 0"_s)), 3);
    EXPECT_EQ(m_direct->DCount(u"secLog"_s, Where(u"User_id = 2"_s)), 1);
}

// Before login only GetVersion answers; every other call returns its empty value and sets the
// refusal text, and providers do not open.
TEST_P(RemoteArchive, NothingButVersionAndLoginBeforeALogin)
{
    auto session = connect();
    EXPECT_EQ(session->admin().GetVersion(), u"1.0.28"_s);
    EXPECT_EQ(session->admin().Get_Next_ID(u"Folders"_s, u"Folder_id"_s, QString()), 0);
    EXPECT_EQ(session->admin().ErrorMessage(), kNoPermission);
    EXPECT_EQ(session->security().GetAccountInfo(u"admin"_s), QString());
    EXPECT_EQ(session->security().ErrorMessage(), kNoPermission);
    ClientDataSet rows(session->connection(), u"Folders"_s);
    EXPECT_FALSE(rows.open());
}

TEST_P(RemoteArchive, ActingUserMustBeTheSessionsUser)
{
    auto clerk = loginAs(u"clerk"_s, u"clerk-pw"_s);
    QString name = u"x"_s, path;
    qint32 docId = -1;
    // The clerk names user 2 as the acting user, which the server refuses regardless of the
    // clerk's own rights.
    EXPECT_FALSE(clerk->admin().DocExists(5, name, docId, path, 2)); // names the administrator
    EXPECT_EQ(clerk->admin().ErrorMessage(), kNoPermission);
    // Another user's account, and the administration methods, need the administration flags.
    EXPECT_EQ(clerk->security().GetAccountInfo(u"admin"_s), QString());
    EXPECT_EQ(clerk->security().GetUserInfo(2), QString());
    EXPECT_FALSE(clerk->security().CLearUserLog(2, 0, 99999999));
    EXPECT_FALSE(clerk->security().CopyUserPermitions(1, 3));
    EXPECT_EQ(clerk->security().ErrorMessage(), kNoPermission);
    // Reading its own user record needs no administration flag, unlike reading user 2's.
    EXPECT_FALSE(clerk->security().GetUserInfo(3).isEmpty()); // its own is fine
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    EXPECT_FALSE(admin->security().GetUserInfo(3).isEmpty());
}

TEST_P(RemoteArchive, ErrorMessageFollowsTheLastCall)
{
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    // A provider's SQL cannot be replaced with a query on the users table.
    EXPECT_FALSE(admin->admin().SetProviderSQL(u"DocList"_s, u"SELECT * FROM secUsers"_s, QString()));
    EXPECT_FALSE(admin->admin().ErrorMessage().isEmpty());
    // A successful call clears the previous error text rather than leaving it behind.
    EXPECT_EQ(admin->admin().Get_Next_ID(u"Classes"_s, u"Class_id"_s, QString()), 3);
    EXPECT_EQ(admin->admin().ErrorMessage(), QString());
    // The condition scopes the next id to list 1, which holds rows 1 to 4, so the answer is 5.
    EXPECT_EQ(admin->admin().Get_Next_ID(u"ValueListsD"_s, u"Row_id"_s, u"List_ID=1"_s), 5);
    EXPECT_EQ(admin->admin().NameExistCount(u"Classes"_s, u"Class_name = 'Customers'"_s), 1);
}

// How the one place that serves calls reports what a module's work threw: a refusal or a missing
// row is the method's failure with its text for ErrorMessage; only a failing database is a
// transport error.
TEST_P(RemoteArchive, ErrorKindsReachTheClientAsWhatTheyAre)
{
    // One thrown error per case, with the grpc status and ErrorMessage text it must turn into.
    struct Case
    {
        const char* name;
        Module module;
        std::function<void()> fault;
        grpc::StatusCode status;
        QString errorMessage;
    };
    const QString missing = u"There is no folder with the id 99."_s;
    const std::vector<Case> cases{
        {"refusal in documents", Module::Admin, [] { throw RefusalError(kNoPermission); },
         grpc::StatusCode::OK, kNoPermission},
        {"missing row in documents", Module::Admin, [&] { throw NotFoundError(missing); },
         grpc::StatusCode::OK, missing},
        {"refusal in security", Module::Security, [] { throw RefusalError(kNoPermission); },
         grpc::StatusCode::OK, kNoPermission},
        {"missing row in security", Module::Security, [&] { throw NotFoundError(missing); },
         grpc::StatusCode::OK, missing},
        {"database down", Module::Admin, [] { throw DbError(u"gone"_s); }, grpc::StatusCode::UNAVAILABLE, {}},
    };
    SessionManager& sessions = m_host->sessions();
    // A session is opened straight on the manager, not through login, so run() can be driven
    // without a client.
    const QString token = sessions.open(u"test"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grpc::ServerContext context;
        // The test spouse attaches the session token as client metadata, which is how run() finds
        // the session for the call.
        grpc::testing::ServerContextTestSpouse spouse(&context);
        spouse.AddClientMetadata(kSessionMetadataKey, token.toStdString());
        const grpc::Status status =
            sessions.run(&context, c.module, CallPolicy::open(), [&](Session&) { c.fault(); });
        EXPECT_EQ(status.error_code(), c.status) << status.error_message();
        // Only calls that end OK leave text on the module's ErrorMessage; the UNAVAILABLE case
        // carries nothing to check there.
        if (c.status == grpc::StatusCode::OK) {
            const std::shared_ptr<Session> session = sessions.find(token);
            ASSERT_TRUE(session);
            EXPECT_EQ(c.module == Module::Admin ? session->admin().ErrorMessage()
                                                : session->security().ErrorMessage(),
                      c.errorMessage);
        }
    }
    // Ends the hand-made session so it does not outlive the test.
    sessions.end(token);
}

TEST_P(RemoteArchive, ClientTextsOutsideTheGrammarAreRefused)
{
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    const QString attack = u"1=1; DELETE FROM Doc_Store"_s;
    // A condition carrying a second statement is refused: the call returns 0 and sets error text.
    EXPECT_EQ(admin->admin().Get_Next_ID(u"Classes"_s, u"Class_id"_s, attack), 0);
    EXPECT_FALSE(admin->admin().ErrorMessage().isEmpty());
    EXPECT_EQ(admin->admin().Get_Next_ID(u"Classes; DROP TABLE Folders"_s, u"Class_id"_s, QString()), 0);
    // The password column is refused as a column name, and below as part of a condition.
    EXPECT_EQ(admin->admin().Get_Next_ID(u"secUsers"_s, u"User_pass"_s, QString()), 0);
    EXPECT_EQ(admin->admin().NameExistCount(u"secUsers"_s, u"User_pass like 'a%'"_s), 0);
    EXPECT_FALSE(admin->admin().ErrorMessage().isEmpty());
    for (const char* provider : {"DocList", "Doc_Search", "SecUser", "Doc_His", "User_log", "SecFolderDoc",
                                 "FolderDetails", "Doc_Relationship", "ClassData", "Value_ListD"}) {
        // Appending a union to each provider's parameters is refused when set, and the provider
        // then fails to open.
        admin->admin().SetProviderParams(QString::fromLatin1(provider),
                                         attack + u" UNION SELECT User_pass FROM secUsers"_s);
        EXPECT_FALSE(admin->admin().ErrorMessage().isEmpty()) << provider;
        ClientDataSet rows(admin->connection(), QString::fromLatin1(provider));
        EXPECT_FALSE(rows.open()) << provider;
    }
    // Unchanged row counts show that none of the refused texts reached the database.
    EXPECT_EQ(m_direct->DCount(u"Doc_Store"_s), 3);
    EXPECT_EQ(m_direct->DCount(u"Folders"_s), 3);
}

TEST_P(RemoteArchive, ProvidersAnswerTheClientsTexts)
{
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    struct Case
    {
        const char* provider;
        QString params;
        int rows;
    };
    // Each provider with the parameter text a client sends and the row count the fixture data
    // gives; a null params means setParams is never called.
    const Case cases[] = {
        {"Folders", {}, 3},
        {"DocList", u"(Doc_Store.Folder_id =5)"_s, 2},
        {"Doc_Search",
         u"Where (  [Keywords].[Keyword] in ('invoice' ))And(\tSecFolderDoc.User_Id in (2,1))"_s, 3},
        {"Doc_His", u" [Doc_Ver].[Doc_id] =10"_s, 1},
        {"Doc_Relationship", u" where ([Doc_RelationShips].[Doc_id]=10)"_s, 0},
        {"ClassData", u"=1"_s, 7},
        {"Doc_Classes", {}, 2},
        {"Custom_Fields", {}, 27},
        {"FolderDetails",
         u"(SecFolderDoc.User_Id in (2,1) ) And (Folders.Folder_id =5) order by "
         u"[Folders].[Parent_id], [Folders].[Folder_Code]"_s,
         2},
        {"SecUser", u" Where User_ID>0"_s, 4},
        {"SecFolderDoc", u"  Folder_ID=5"_s, 2},
        {"User_log", u"Where ([secLog].[User_id] =2)"_s, 1},
        {"Value_ListD", u"1"_s, 4},
        {"Class_Fields", u"2"_s, 11},
    };
    for (const Case& c : cases) {
        ClientDataSet rows(admin->connection(), QString::fromLatin1(c.provider));
        // Uses isNull, not isEmpty, so only the cases written as {} skip setParams.
        if (!c.params.isNull())
            rows.setParams(c.params);
        ASSERT_TRUE(rows.open()) << c.provider << ": " << rows.errorText().toStdString();
        EXPECT_EQ(rows.recordCount(), c.rows) << c.provider;
    }
    ClientDataSet users(admin->connection(), u"SecUser"_s);
    users.setParams(u" Where User_ID>0"_s);
    ASSERT_TRUE(users.open());
    // The users provider never exposes the password column, even to the administrator.
    EXPECT_EQ(users.columnIndex(u"User_pass"_s), -1);
}

TEST_P(RemoteArchive, ProvidersHideDocumentsOfFoldersTheUserMayNotView)
{
    auto clerk = loginAs(u"clerk"_s, u"clerk-pw"_s);
    ClientDataSet search(clerk->connection(), u"Doc_Search"_s);
    // The client's own tail is not what protects the secret folder: leave it out.
    search.setParams(u"Where (  [Keywords].[Keyword] in ('invoice' ))"_s);
    ASSERT_TRUE(search.open()) << search.errorText().toStdString();
    EXPECT_EQ(column(search, u"Doc_id"_s), (QStringList{u"10"_s, u"11"_s}));
    ClientDataSet list(clerk->connection(), u"DocList"_s);
    list.setParams(u"(Doc_Store.Folder_id =6)"_s);
    ASSERT_TRUE(list.open());
    EXPECT_EQ(list.recordCount(), 0);
    ClientDataSet history(clerk->connection(), u"Doc_His"_s);
    // Document 12's history is hidden from the clerk as well, even when asked for by id.
    history.setParams(u" [Doc_Ver].[Doc_id] =12"_s);
    ASSERT_TRUE(history.open());
    EXPECT_EQ(history.recordCount(), 0);
}

TEST_P(RemoteArchive, ProviderParametersBelongToTheirSession)
{
    auto first = loginAs(u"admin"_s, u"s3cret!"_s);
    auto second = loginAs(u"admin"_s, u"s3cret!"_s);
    first->admin().SetProviderParams(u"DocList"_s, u"(Doc_Store.Folder_id =5)"_s);
    ClientDataSet mine(first->connection(), u"DocList"_s);
    ASSERT_TRUE(mine.open());
    EXPECT_EQ(mine.recordCount(), 2);
    // Parameters stay stored on the server, so a second open reuses them.
    ASSERT_TRUE(mine.open()); // opened again: still the same text
    EXPECT_EQ(mine.recordCount(), 2);
    ClientDataSet theirs(second->connection(), u"DocList"_s);
    // The second session set nothing, so its provider keeps the default text, which is refused.
    EXPECT_FALSE(theirs.open()); // its default "1" is no condition; nothing was set here
}

TEST_P(RemoteArchive, UpdatesApplyWholeAndNeedTheFlags)
{
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    ClientDataSet lists(admin->connection(), u"Value_ListD"_s);
    lists.setParams(u"1"_s);
    ASSERT_TRUE(lists.open());
    lists.setValue(0, u"Row_data"_s, u"Egypt (EG)"_s);
    lists.appendRow({{u"List_id"_s, 1}, {u"Row_id"_s, 5}, {u"Row_data"_s, u"Oman"_s}});
    // Row_id 4 already exists in list 1, so this row makes the whole batch fail.
    lists.appendRow({{u"List_id"_s, 1}, {u"Row_id"_s, 4}, {u"Row_data"_s, u"duplicate key"_s}});
    EXPECT_FALSE(lists.applyUpdates());
    // The failed batch left nothing behind: still four rows, and row 1's edit was not kept.
    EXPECT_EQ(m_direct->DCount(u"ValueListsD"_s, Where(u"List_id = 1"_s)), 4); // nothing of it stayed
    EXPECT_EQ(m_direct->DLookup(u"ValueListsD"_s, u"Row_data"_s, Where(u"Row_id = 1"_s)).toString(),
              u"Egypt"_s);
    // Dropping the duplicate row leaves the edit and Oman, so list 1 grows from 4 to 5 rows.
    lists.deleteRow(lists.recordCount() - 1);
    EXPECT_TRUE(lists.applyUpdates()) << lists.errorText().toStdString();
    EXPECT_EQ(m_direct->DCount(u"ValueListsD"_s, Where(u"List_id = 1"_s)), 5);

    // A user row with a new password: stored hashed, never sent back.
    ClientDataSet users(admin->connection(), u"SecUser"_s);
    users.setParams(u" Where User_ID=3"_s);
    ASSERT_TRUE(users.open());
    users.setValue(0, u"User_pass"_s, u"new-pw"_s);
    ASSERT_TRUE(users.applyUpdates()) << users.errorText().toStdString();
    // The password is stored as an argon2id hash, and logging in with the new text proves it.
    EXPECT_TRUE(m_direct->DLookup(u"secUsers"_s, u"User_pass"_s, Where(u"User_id = 3"_s))
                    .toString()
                    .startsWith(u"$argon2id$"_s));
    EXPECT_TRUE(connect()->login(u"clerk"_s, u"new-pw"_s));

    // The clerk may change neither users nor anything outside the editable providers.
    auto clerk = loginAs(u"clerk"_s, u"new-pw"_s);
    ClientDataSet self(clerk->connection(), u"SecUser"_s);
    self.setParams(u" Where User_ID=3"_s);
    ASSERT_TRUE(self.open());
    // The clerk may not change its own feature flags; the stored value stays 0.
    self.setValue(0, u"Features"_s, 4095);
    EXPECT_FALSE(self.applyUpdates());
    EXPECT_EQ(m_direct->DLookup(u"secUsers"_s, u"Features"_s, Where(u"User_id = 3"_s)).toInt(), 0);
    ClientDataSet docs(clerk->connection(), u"DocList"_s);
    docs.setParams(u"(Doc_Store.Folder_id =5)"_s);
    ASSERT_TRUE(docs.open());
    docs.setValue(0, u"Doc_name"_s, u"renamed"_s);
    // DocList rows are not editable for the clerk.
    EXPECT_FALSE(docs.applyUpdates());
}

TEST_P(RemoteArchive, ASessionEndsWithItsClient)
{
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    EXPECT_EQ(m_host->sessions().count(), 1u);
    // Leave in the middle of reading a provider.
    auto ctx = admin->connection().context();
    vellumex::OpenProviderRequest request;
    request.set_name("Custom_Fields");
    auto reader = admin->connection().admin().OpenProvider(ctx.get(), request);
    vellumex::ProviderRows first;
    ASSERT_TRUE(reader->Read(&first));
    // Cancelling mid-stream and disconnecting must still end the server-side session.
    ctx->TryCancel();
    admin->disconnect();
    QElapsedTimer waited;
    waited.start();
    // Polls in 20 ms steps for up to 10 seconds, since the server ends the session asynchronously.
    while (m_host->sessions().count() > 0 && waited.elapsed() < 10'000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(m_host->sessions().count(), 0u);
}

TEST_P(RemoteArchive, ManySessionsAtOnce)
{
    constexpr int sessions = 64;
    std::atomic<int> failures{0};
    // 64 sessions at once, even indexes as admin and odd ones as clerk, each running five rounds;
    // any failure, including a thrown RemoteError, bumps the atomic counter.
    RunTogether(sessions, [&](int i) {
        try {
            const std::unique_ptr<ClientSession> s = LoopbackSession(m_host->port());
            if (!s || !s->versionMatches()) {
                ++failures;
                return;
            }
            const bool admin = i % 2 == 0;
            if (!s->login(admin ? u"admin"_s : u"clerk"_s, admin ? u"s3cret!"_s : u"clerk-pw"_s)) {
                ++failures;
                return;
            }
            for (int round = 0; round < 5; ++round) {
                ClientDataSet rows(s->connection(), u"DocList"_s);
                rows.setParams(u"(Doc_Store.Folder_id =5)"_s);
                // Both roles expect the same two documents of folder 5.
                if (!rows.open() || rows.recordCount() != 2)
                    ++failures;
                if (s->admin().Get_Next_ID(u"Classes"_s, u"Class_id"_s, QString()) != 3)
                    ++failures;
            }
        } catch (const RemoteError&) {
            ++failures;
        }
    });
    EXPECT_EQ(failures.load(), 0);
}
