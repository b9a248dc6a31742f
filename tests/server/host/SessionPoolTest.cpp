// Many sessions of two users on a server that shares three database connections among them, on
// both backends: all log in at once and work at once, and every answer is the session's own.

#include "ClientDataSet.h"
#include "DocumentTransfer.h"
#include "RemoteFixture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <mutex>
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
    std::vector<std::thread> sessions;
    for (int s = 0; s < kSessions; ++s) {
        sessions.emplace_back([&, s] {
            const auto fail = [&](const QString& why) {
                const std::lock_guard lock(mutex);
                failures.push_back(u"session %1: %2"_s.arg(s).arg(why).toStdString());
            };
            // The clerk sees the invoices folder only; the administrator also the secret one.
            const bool admin = s % 2 == 0;
            const qint32 folder = admin ? 6 : 5;
            const std::set<qint32> visible = admin ? std::set<qint32>{10, 11, 12} : std::set<qint32>{10, 11};
            ClientSession session;
            ClientConnectionSettings settings;
            settings.type = TConnectionType::coNetwork;
            settings.host = u"127.0.0.1"_s;
            settings.tcpPort = crowded.port();
            if (!session.connectTo(settings) ||
                !session.login(admin ? u"admin"_s : u"clerk"_s, admin ? u"s3cret!"_s : u"clerk-pw"_s))
                return fail(u"cannot log in"_s);
            const qint32 me = session.currentUser().User_id;
            DocumentTransfer transfer(session);
            const QString mine = m_dir.filePath(u"s%1"_s.arg(s));
            QDir().mkpath(mine);
            for (int r = 0; r < kRounds; ++r) {
                QByteArray bytes(2048 + 64 * s + r, Qt::Uninitialized);
                QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                                      bytes.size() / 4);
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

                ClientDataSet search(session.connection(), u"Doc_Search"_s);
                search.setParams(u"Where (  [Keywords].[Keyword] in ('invoice' ))"_s);
                if (!search.open())
                    return fail(u"search: "_s + search.errorText());
                std::set<qint32> found;
                for (int row = 0; row < search.recordCount(); ++row)
                    found.insert(search.value(row, u"Doc_id"_s).toInt());
                if (found != visible)
                    return fail(
                        u"the search found %1 document(s) of someone else's view"_s.arg(found.size()));

                qint32 docFolder = 0, classId = 0, folderClassId = 0;
                QString remark, className, folderClassName, keywords, classData, folderClassData;
                if (!session.admin().GetFolderDocProp(folder, done.docId, me, docFolder, remark, classId,
                                                      className, folderClassId, folderClassName, keywords,
                                                      classData, folderClassData) ||
                    docFolder != folder)
                    return fail(u"properties: "_s + session.admin().ErrorMessage());
                // Someone else's document in a folder this user may not view stays hidden.
                if (!admin && session.admin().GetFolderDocProp(6, 12, me, docFolder, remark, classId,
                                                               className, folderClassId, folderClassName,
                                                               keywords, classData, folderClassData))
                    return fail(u"the clerk read a secret document's properties"_s);
            }
        });
    }
    for (std::thread& t : sessions)
        t.join();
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
