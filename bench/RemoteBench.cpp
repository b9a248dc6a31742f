// Sequential remote calls over loopback against an in-process server on a SQLite archive:
// GetVersion (the cheapest call) and opening provider DocList on a folder of 1,000 documents
// (the parameter text, then every row streamed to the client). Prints calls per second and the
// p50 and p99 latencies.

#include "ArchiveBuilder.h"
#include "ClientDataSet.h"
#include "ClientSession.h"
#include "ProgramPaths.h"
#include "ServerHost.h"
#include "Tx11AdoConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Figures
{
    double perSecond;
    double p50us;
    double p99us;
};

template <typename Call> Figures measure(int count, Call call)
{
    std::vector<double> us;
    us.reserve(size_t(count));
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < count; ++i) {
        QElapsedTimer one;
        one.start();
        call();
        us.push_back(one.nsecsElapsed() / 1000.0);
    }
    const double seconds = total.nsecsElapsed() / 1e9;
    std::sort(us.begin(), us.end());
    return {count / seconds, us[us.size() / 2], us[size_t(us.size() * 0.99)]};
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    SetProgramPaths(ProgramPaths::inFolder(dir.path(), u"RemoteBench"_s));
    const ConnectionParams database{DbBackendKind::SQLite, dir.filePath(u"bench.vxdb"_s), {}, 0, {}, {}};
    Tx11AdoConnection c;
    const QString made = CreateNewArchive(c, database,
                                          {u"Bench"_s, dir.filePath(u"storage"_s), u"Admins"_s, u"admin"_s,
                                           u"pw"_s, u"pw"_s, dir.filePath(u"BackUp/"_s)});
    if (!made.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(made));
        return 1;
    }
    c.Transaction([&] {
        c.query(u"INSERT INTO Folders (Folder_id, Parent_id, Caption) VALUES (5, 1, 'Thousand')"_s);
        c.query(u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (2, 5, 0)"_s);
        c.query(
            u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_type, Doc_ver) WITH RECURSIVE n(i) AS "
            u"(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) SELECT i, 5, 'document ' || i, 8, 0 FROM n"_s);
        c.query(
            u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id) WITH RECURSIVE n(i) AS "
            u"(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) SELECT 5, i, 0, 1000 + i, 2 FROM n"_s);
    });

    ServerHost host(database, ServerEnvironment{dir.path()});
    QString error;
    if (!host.start(u"127.0.0.1"_s, 0, {}, {}, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    ClientSession session;
    ClientConnectionSettings settings;
    settings.type = TConnectionType::coNetwork;
    settings.host = u"127.0.0.1"_s;
    settings.tcpPort = host.port();
    if (!session.connectTo(settings, &error) || !session.login(u"admin"_s, u"pw"_s)) {
        std::fprintf(stderr, "cannot log in: %s\n", qPrintable(error));
        return 1;
    }
    measure(200, [&] { session.admin().GetVersion(); }); // warm up
    const Figures version = measure(5000, [&] { session.admin().GetVersion(); });
    size_t rows = 0;
    const Figures provider = measure(200, [&] {
        ClientDataSet list(session.connection(), u"DocList"_s);
        list.setParams(u"(Doc_Store.Folder_id =5)"_s);
        list.open();
        rows = size_t(list.recordCount());
    });
    std::printf("GetVersion                 %8.0f calls/s   p50 %7.0f us   p99 %7.0f us\n", version.perSecond,
                version.p50us, version.p99us);
    std::printf("DocList, %zu rows        %8.1f opens/s   p50 %7.0f us   p99 %7.0f us\n", rows,
                provider.perSecond, provider.p50us, provider.p99us);
    session.disconnect();
    host.shutdown(std::chrono::milliseconds(0));
    return 0;
}
