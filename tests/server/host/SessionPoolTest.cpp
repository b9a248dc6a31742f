// Many sessions of two users on a server that shares three database connections among them, on
// both backends: all log in at once and work at once, and every answer is the session's own.

#include "ClientDataSet.h"
#include "DocumentTransfer.h"
#include "LogCodes.h"
#include "LoginThrottle.h"
#include "RemoteFixture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <set>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

class SessionPool : public RemoteArchive
{
};

VELLUMEX_ON_BOTH_BACKENDS(SessionPool);

} // namespace

TEST_P(SessionPool, FortySessionsOnThreeConnectionsEachGetTheirOwnAnswers)
{
    ServerHost crowded(m_database, ServerEnvironment{m_dir.path()},
                       ConnectionPoolLimits{3, std::chrono::seconds(120)});
    QString error;
    ASSERT_TRUE(crowded.start(u"127.0.0.1"_s, 0, {}, {}, &error)) << error.toStdString();

    constexpr int kSessions = 40;
    constexpr int kRounds = 3;
    std::mutex mutex;
    std::vector<qint32> added;
    std::vector<std::string> failures;
    RunTogether(kSessions, [&](int s) {
        const auto fail = [&](const QString& why) {
            const std::lock_guard lock(mutex);
            failures.push_back(u"session %1: %2"_s.arg(s).arg(why).toStdString());
        };
        // The clerk sees the invoices folder only; the administrator also the secret one.
        const bool admin = s % 2 == 0;
        const qint32 folder = admin ? 6 : 5;
        const std::set<qint32> visible = admin ? std::set<qint32>{10, 11, 12} : std::set<qint32>{10, 11};
        QString why;
        const std::unique_ptr<ClientSession> session = LoopbackSession(
            crowded.port(), admin ? u"admin"_s : u"clerk"_s, admin ? u"s3cret!"_s : u"clerk-pw"_s, &why);
        if (!session)
            return fail(why);
        const qint32 me = session->currentUser().User_id;
        DocumentTransfer transfer(*session);
        const QString mine = m_dir.filePath(u"s%1"_s.arg(s));
        QDir().mkpath(mine);
        for (int r = 0; r < kRounds; ++r) {
            QByteArray bytes(2048 + 64 * s + r, Qt::Uninitialized);
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            const QString file = mine + u"/in-%1.bin"_s.arg(r);
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                return fail(u"cannot write a file"_s);
            out.close();
            const DocumentTransfer::Added done = transfer.addFile(folder, file);
            if (done.docId <= 0)
                return fail(u"add: "_s + done.error);
            {
                const std::lock_guard lock(mutex);
                added.push_back(done.docId);
            }

            ClientDataSet search(session->connection(), u"Doc_Search"_s);
            search.setParams(u"Where (  [Keywords].[Keyword] in ('invoice' ))"_s);
            if (!search.open())
                return fail(u"search: "_s + search.errorText());
            std::set<qint32> found;
            for (int row = 0; row < search.recordCount(); ++row)
                found.insert(search.value(row, u"Doc_id"_s).toInt());
            if (found != visible)
                return fail(u"the search found %1 document(s) of someone else's view"_s.arg(found.size()));

            qint32 docFolder = 0, classId = 0, folderClassId = 0;
            QString remark, className, folderClassName, keywords, classData, folderClassData;
            if (!session->admin().GetFolderDocProp(folder, done.docId, me, docFolder, remark, classId,
                                                   className, folderClassId, folderClassName, keywords,
                                                   classData, folderClassData) ||
                docFolder != folder)
                return fail(u"properties: "_s + session->admin().ErrorMessage());
            // Someone else's document in a folder this user may not view stays hidden.
            if (!admin && session->admin().GetFolderDocProp(6, 12, me, docFolder, remark, classId, className,
                                                            folderClassId, folderClassName, keywords,
                                                            classData, folderClassData))
                return fail(u"the clerk read a secret document's properties"_s);
        }
    });
    const int mostOpen = crowded.sessions().pool().mostOpen();
    crowded.shutdown(std::chrono::milliseconds(0));
    for (const std::string& f : failures)
        ADD_FAILURE() << f;

    EXPECT_LE(mostOpen, 3);
    const std::set<qint32> distinct(added.begin(), added.end());
    EXPECT_EQ(distinct.size(), size_t(kSessions * kRounds));
    EXPECT_EQ(m_direct->DCount(u"Doc_Store"_s, Where(u"Doc_id > 12"_s)), kSessions * kRounds);
    EXPECT_EQ(m_direct->DCount(u"Doc_Ver"_s, Where(u"Doc_id > 12"_s)), kSessions * kRounds);
}

// A crowd of logins waits for the server's password checks. Callers that give up while they wait
// (one cancels, one runs out of time) cost no check and leave no log row; the others are checked
// one after another in the order they came, and all get in.
TEST_P(SessionPool, LoginsWhoseCallersGaveUpAreNeverChecked)
{
    LoginThrottle& throttle = m_host->sessions().throttle();
    // The test takes every place for a check, so that the logins below wait in the queue.
    std::vector<std::optional<LoginThrottle::CheckTurn>> held(throttle.concurrentChecks());
    for (auto& turn : held)
        turn.emplace(throttle.awaitCheckTurn());
    const quint64 turnsBefore = throttle.turnsGiven();

    enum Leaves
    {
        Stays,
        Cancels,
        TimesOut
    };
    const std::pair<QString, Leaves> crowd[] = {
        {u"admin"_s, Stays},    {u"clerk"_s, Cancels}, {u"clerk"_s, Stays},
        {u"admin"_s, TimesOut}, {u"admin"_s, Stays},   {u"clerk"_s, Stays},
    };
    std::vector<std::unique_ptr<ClientSession>> sessions;
    std::vector<std::unique_ptr<grpc::ClientContext>> contexts;
    std::vector<grpc::Status> statuses(std::size(crowd));
    std::vector<int> results(std::size(crowd), -1);
    std::vector<std::thread> callers;
    for (size_t i = 0; i < std::size(crowd); ++i) {
        const auto& [user, leaves] = crowd[i];
        sessions.push_back(connect());
        contexts.push_back(sessions.back()->connection().context(
            leaves == TimesOut ? std::chrono::seconds(1) : std::chrono::minutes(2)));
        callers.emplace_back([&, i, user] {
            vellumex::SecurityLogin_UserRequest request;
            request.set_pusername(toWire(user));
            request.set_ppassword(toWire(user == u"admin"_s ? u"s3cret!"_s : u"clerk-pw"_s));
            vellumex::SecurityLogin_UserReply reply;
            statuses[i] = sessions[i]->connection().security().Login_User(contexts[i].get(), request, &reply);
            results[i] = reply.result() ? 1 : 0;
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (throttle.waitingForTurn() < int(i) + 1 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(throttle.waitingForTurn(), int(i) + 1);
    }
    contexts[1]->TryCancel();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (throttle.waitingForTurn() > 4 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(throttle.waitingForTurn(), 4); // both left the queue before any check ended
    held.front().reset();                    // one place frees: the queue moves one check at a time
    for (std::thread& t : callers)
        t.join();
    held.clear();

    EXPECT_EQ(throttle.turnsGiven() - turnsBefore, 4u);
    EXPECT_EQ(statuses[1].error_code(), grpc::StatusCode::CANCELLED);
    // Without a check's length known yet, the server answers "busy" at the deadline, which may
    // reach the caller just before its own deadline passes or just after.
    EXPECT_TRUE(statuses[3].error_code() == grpc::StatusCode::RESOURCE_EXHAUSTED ||
                statuses[3].error_code() == grpc::StatusCode::DEADLINE_EXCEEDED)
        << statuses[3].error_code();
    for (const size_t stayed : {0, 2, 4, 5}) {
        EXPECT_TRUE(statuses[stayed].ok()) << stayed << ": " << statuses[stayed].error_message();
        EXPECT_EQ(results[stayed], 1) << stayed;
    }
    // One log row a check, in the order the checks ran: admin, clerk, admin, clerk.
    const DbResult rows =
        m_direct->query(u"SELECT User_id FROM secLog WHERE Op_security = ? ORDER BY Log_date, Log_time"_s,
                        {LogCode::kSecurityLogin});
    std::vector<int> loggedIn;
    for (const QVariantList& row : rows.rows)
        loggedIn.push_back(row.value(0).toInt());
    const int admin = m_direct->DLookup(u"secUsers"_s, u"User_id"_s, Where(u"User_name = 'admin'"_s)).toInt();
    EXPECT_EQ(loggedIn, (std::vector<int>{admin, 3, admin, 3}));
}
