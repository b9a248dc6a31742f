// Remote calls over loopback against an in-process server, each next to a baseline measured in the
// same run:
//
// - GetVersion through the client's proxy (session token, session lookup, call policy, the
//   module) against a bare gRPC service answering the same request with the same reply on a server
//   built the same way, from the same number of client threads;
// - opening provider DocList on a folder of 10,000 documents through a client dataset (the
//   parameter text through the filter grammar, the query, every row streamed into the dataset)
//   against the query alone on a connection of its own (the same provider, the same text, the
//   rows read completely), on SQLite and on PostgreSQL.
//
//   remote_bench [--calls 20000] [--threads 1] [--opens 15] [--documents 200000]
//                [--backend sqlite|postgresql|both] [--pg "host=... port=... user=..."]

#include "ArchiveBuilder.h"
#include "ArchiveVersion.h"
#include "ClientDataSet.h"
#include "ClientSession.h"
#include "ProgramPaths.h"
#include "ServerHost.h"
#include "Tx11AdoConnection.h"
#include "Tx11ProviderList.h"

#include "vellumex.grpc.pb.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// Folders 11 to 30 take the documents in turn; folder 15 holds every 20th, 10,000 of 200,000.
const QString kListParams = u"(Doc_Store.Folder_id = 15) and (SecFolderDoc.User_Id in (2,1))"_s;

// Command-line settings. The parsing in main clamps threads and opens to at least 1 and documents
// to at least 20; calls is taken as given.
struct Options
{
    // The total number of GetVersion calls, split evenly over the threads.
    int calls = 20000;
    int threads = 1;
    // The number of measured DocList openings; one more unmeasured opening runs first as the cold
    // one.
    int opens = 15;
    int documents = 200'000;
    QString backend = u"both"_s;
    QString pg;
};

struct Figures
{
    // Measured calls divided by the wall time between releasing the threads and joining them.
    double perSecond = 0;
    double p50us = 0;
    double p99us = 0;
    double cpuUsPerCall = 0; // the whole process's processor time (clients and servers) per call
};

double processorUs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// Takes the vector by value so it can be sorted in place. For 20,000 calls the p50 is element
// 10,000 and the p99 is element min(19,999, 19,800) = 19,800. cpuUsPerCall stays 0 here and is set
// by hammer.
Figures summarise(std::vector<double> us, double seconds)
{
    std::sort(us.begin(), us.end());
    return {us.size() / seconds, us[us.size() / 2], us[std::min(us.size() - 1, size_t(us.size() * 0.99))]};
}

// Runs `perThread` calls on each of `threads` threads; each thread makes its own client first.
template <typename MakeClient> Figures hammer(int threads, int perThread, MakeClient makeClient)
{
    // One vector per thread, so the workers record times without sharing or locking.
    std::vector<std::vector<double>> times(static_cast<size_t>(threads));
    std::vector<std::thread> workers;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    QElapsedTimer total;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            // makeClient runs on the worker thread, so each thread builds its own channel or
            // session there.
            auto call = makeClient();
            for (int i = 0; i < 200; ++i) // warm up the channel and the session
                call();
            // The thread reports ready only after its warm-up calls, then spins until the main
            // thread sets go.
            ++ready;
            while (!go)
                std::this_thread::yield();
            auto& mine = times[size_t(t)];
            mine.reserve(size_t(perThread));
            for (int i = 0; i < perThread; ++i) {
                QElapsedTimer one;
                one.start();
                call();
                mine.push_back(one.nsecsElapsed() / 1000.0);
            }
        });
    }
    // Waits for every worker to finish warming up, so neither the wall clock nor the processor
    // clock includes setup or warm-up.
    while (ready < threads)
        std::this_thread::yield();
    total.start();
    const double cpuStart = processorUs();
    go = true;
    for (std::thread& w : workers)
        w.join();
    const double seconds = total.nsecsElapsed() / 1e9;
    // The process clock counts every thread of this process, including the in-process server
    // threads, not just the callers.
    const double cpu = processorUs() - cpuStart;
    std::vector<double> all;
    for (auto& t : times)
        all.insert(all.end(), t.begin(), t.end());
    Figures f = summarise(std::move(all), seconds);
    // For example, 500,000 µs of processor time over 2 threads × 10,000 calls gives 25 µs per
    // call.
    f.cpuUsPerCall = cpu / double(threads) / double(perThread);
    return f;
}

// The baseline: the same rpc with the same reply, answered by gRPC alone.
class EchoVersion final : public vellumex::TdocAdmin::Service
{
public:
    grpc::Status GetVersion(grpc::ServerContext*, const vellumex::AdminGetVersionRequest*,
                            vellumex::AdminGetVersionReply* reply) override
    {
        reply->set_result(m_version);
        return grpc::Status::OK;
    }

private:
    // The reply string is converted once, at construction, so each call only copies it into the
    // reply.
    const std::string m_version = QString::fromUtf16(kArchiveVersion).toStdString();
};

std::unique_ptr<grpc::Server> startEcho(EchoVersion& service, int& port)
{
    grpc::ServerBuilder builder;
    // Port 0 lets the system pick a free port; BuildAndStart writes the chosen port into the given
    // int.
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(&service);
    // Pings every 20 s with a 10 s timeout, allowed without active calls and with no limit on
    // pings without data. These are the same values the echo client sets on its channel.
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIME_MS, 20'000);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 10'000);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
    // A 16 MiB limit on received messages, the same limit the echo client's channel sets.
    builder.SetMaxReceiveMessageSize(16 * 1024 * 1024);
    return builder.BuildAndStart();
}

// Adds folders, security rows, documents and versions to an archive that CreateNewArchive has
// already created. All of it happens in one transaction, and any failure ends the process.
void fill(Tx11AdoConnection& c, int documents)
{
    const auto run = [&](const QString& sql) {
        if (!c.Exec(sql)) {
            std::fprintf(stderr, "setup failed: %s\n%s\n", qPrintable(c.ErrorMessage()), qPrintable(sql));
            std::exit(1);
        }
    };
    const QString series = u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "_s;
    const bool ok = c.Transaction([&] {
        // Folder ids run from 11 to 30 (i + 10).
        run(u"INSERT INTO Folders (Folder_id, Parent_id, Caption) "_s + series.arg(20) +
            u"SELECT i + 10, 1, 'Folder ' || i FROM n WHERE i > 0"_s);
        run(u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) "_s + series.arg(20) +
            u"SELECT u.id, n.i + 10, 0 FROM n CROSS JOIN (SELECT 1 AS id UNION ALL SELECT 2) u"_s);
        // Document i goes to folder i % 20 + 11, so folder 15 gets the documents with i % 20 == 4,
        // one in twenty.
        run(u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_type, Doc_ver, Class_id, User_id) "_s +
            series.arg(documents) + u"SELECT i, i % 20 + 11, 'report ' || i, 8, 0, 1, 0 FROM n"_s);
        run(u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id, Date_in) "_s +
            series.arg(documents) + u"SELECT i % 20 + 11, i, 0, 1000 + i, 2, 20240101 FROM n"_s);
    });
    if (!ok) {
        std::fprintf(stderr, "setup failed: %s\n", qPrintable(c.ErrorMessage()));
        std::exit(1);
    }
    c.Exec(u"ANALYZE"_s);
}

// Takes a copy and returns the element at size / 2, the upper middle when the count is even. Every
// caller passes at least one value, since opens is at least 1.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Puts both paths in the same loop: a provider list on a direct connection runs the query alone,
// and a client session logged in to an in-process ServerHost opens the same provider as a dataset
// over loopback.
void docList(const char* backend, const ConnectionParams& database, const QString& dir, const Options& o)
{
    const QString& params = kListParams;
    ServerHost host(database, ServerEnvironment{dir});
    QString error;
    // Port 0 lets the host choose its port, which is then read back through host.port() for the
    // client.
    if (!host.start(u"127.0.0.1"_s, 0, {}, {}, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::exit(1);
    }
    ClientSession session;
    ClientConnectionSettings settings;
    settings.type = TConnectionType::coNetwork;
    settings.host = u"127.0.0.1"_s;
    settings.tcpPort = host.port();
    // The login name and password are the ones makeArchive passed to CreateNewArchive.
    if (!session.connectTo(settings, &error) || !session.login(u"admin"_s, u"pw"_s)) {
        std::fprintf(stderr, "cannot log in: %s\n", qPrintable(error));
        std::exit(1);
    }
    Tx11AdoConnection direct(database);
    if (!direct.Open()) {
        std::fprintf(stderr, "%s\n", qPrintable(direct.ErrorMessage()));
        std::exit(1);
    }
    Tx11ProviderList alone(direct);
    // Turns about: the query alone, then the whole opening, so that both see the same machine.
    std::vector<double> queryMs, wireMs, queryCpuMs, wireCpuMs;
    size_t queryRows = 0, wireRows = 0;
    // Runs opens + 1 turns; the first turn of each kind is dropped as the cold one, leaving
    // exactly opens measured values.
    for (int i = 0; i <= o.opens; ++i) {
        QElapsedTimer t;
        t.start();
        double cpu = processorUs();
        const QString failed = alone.SetParams(u"DocList"_s, params);
        const double q = t.nsecsElapsed() / 1e6;
        // The process clock counts only this process, so work done by a PostgreSQL server process
        // does not appear in these figures.
        const double qCpu = (processorUs() - cpu) / 1e3;
        if (!failed.isEmpty()) {
            std::fprintf(stderr, "DocList: %s\n", qPrintable(failed));
            std::exit(1);
        }
        queryRows = alone.find(u"DocList"_s)->rows().rows.size();

        t.restart();
        cpu = processorUs();
        // A new dataset every turn, so each opening starts empty. Its wall time stops after
        // recordCount, before the dataset is destroyed at the end of the turn.
        ClientDataSet list(session.connection(), u"DocList"_s);
        list.setParams(params);
        if (!list.open()) {
            std::fprintf(stderr, "DocList: %s\n", qPrintable(list.errorText()));
            std::exit(1);
        }
        wireRows = size_t(list.recordCount());
        const double w = t.nsecsElapsed() / 1e6;
        const double wCpu = (processorUs() - cpu) / 1e3;
        if (i > 0) { // the first of each is the cold one
            queryMs.push_back(q);
            wireMs.push_back(w);
            queryCpuMs.push_back(qCpu);
            wireCpuMs.push_back(wCpu);
        }
    }
    std::printf(
        "%-10s DocList, %zu rows: query alone %7.1f ms (processor %.1f)   over the wire into a dataset "
        "%7.1f ms (processor %.1f, %zu rows)   medians of %d; processor of this process only\n",
        backend, queryRows, median(queryMs), median(queryCpuMs), median(wireMs), median(wireCpuMs), wireRows,
        o.opens);
    session.disconnect();
    // A zero grace period for shutdown.
    host.shutdown(std::chrono::milliseconds(0));
}

// CreateNewArchive takes the archive name, storage folder, group, user, the password twice and a
// backup folder, and returns an empty string on success. After it succeeds, fill adds the
// benchmark rows.
ConnectionParams makeArchive(Tx11AdoConnection& c, const ConnectionParams& database, const QString& dir,
                             int documents)
{
    const QString made = CreateNewArchive(
        c, database,
        {u"Bench"_s, dir + u"/storage"_s, u"Admins"_s, u"admin"_s, u"pw"_s, u"pw"_s, dir + u"/BackUp/"_s});
    if (!made.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(made));
        std::exit(1);
    }
    fill(c, documents);
    return database;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    Options o;
    o.pg = qEnvironmentVariable("VELLUMEX_TEST_PG");
    // Walks the arguments in pairs. A recognised flag consumes its value through the ++i below,
    // while an unknown word moves on by one. For example, "--threads 4 --opens 5" reads 4 and then
    // 5.
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        const QString& a = args.at(i);
        const QString& v = args.at(i + 1);
        if (a == u"--calls"_s)
            o.calls = v.toInt();
        else if (a == u"--threads"_s)
            o.threads = std::max(1, v.toInt());
        else if (a == u"--opens"_s)
            o.opens = std::max(1, v.toInt());
        else if (a == u"--documents"_s)
            o.documents = std::max(20, v.toInt());
        else if (a == u"--backend"_s)
            o.backend = v;
        else if (a == u"--pg"_s)
            o.pg = v;
        else
            continue;
        ++i;
    }
    QTemporaryDir dir;
    // Points the program paths at the temporary directory, so this run's files stay inside it.
    SetProgramPaths(ProgramPaths::inFolder(dir.path(), u"RemoteBench"_s));
    const ConnectionParams sqlite{DbBackendKind::SQLite, dir.filePath(u"bench.vxdb"_s), {}, 0, {}, {}};
    {
        // The archive is built on a connection scoped to this block, which is released before any
        // server opens the database.
        Tx11AdoConnection c;
        makeArchive(c, sqlite, dir.path(), o.documents);
    }

    // GetVersion against the bare service, in turns, each with the same threads.
    {
        ServerHost host(sqlite, ServerEnvironment{dir.path()});
        QString error;
        if (!host.start(u"127.0.0.1"_s, 0, {}, {}, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        EchoVersion echo;
        int echoPort = 0;
        // The bare gRPC server listens on its own port next to the ServerHost; both run in this
        // process.
        const std::unique_ptr<grpc::Server> echoServer = startEcho(echo, echoPort);
        // Clamped to 1, so summarise never sees an empty vector. For example, 20,000 calls on 3
        // threads gives 6,666 each.
        const int perThread = std::max(1, o.calls / o.threads);
        std::vector<Figures> ours, bare, carried, tokenOnly, deadlineOnly;
        // What the echo's client adds to each call: nothing (the baseline), the session token, a
        // deadline, or both.
        enum Carry
        {
            Nothing,
            Token,
            Deadline,
            Both
        };
        // Builds the per-thread factory that hammer expects. The factory creates the channel and
        // stub, and the call it returns captures the stub by shared_ptr, which keeps the stub
        // alive for as long as the worker holds the call.
        const auto echoClient = [&](Carry carry) {
            return [&, carry] {
                grpc::ChannelArguments channelArgs;
                channelArgs.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, 20'000);
                channelArgs.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 10'000);
                channelArgs.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
                channelArgs.SetInt(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
                channelArgs.SetMaxReceiveMessageSize(16 * 1024 * 1024);
                auto channel = grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(echoPort),
                                                         grpc::InsecureChannelCredentials(), channelArgs);
                std::shared_ptr<vellumex::TdocAdmin::Stub> stub = vellumex::TdocAdmin::NewStub(channel);
                return [stub, carry] {
                    // A new ClientContext for every call, since gRPC client contexts are not
                    // reused across calls.
                    grpc::ClientContext ctx;
                    if (carry == Token || carry == Both)
                        ctx.AddMetadata("vellumex-session", "0123456789abcdef0123456789abcdef");
                    // The five-minute deadline is far beyond any single call, so it only adds the
                    // cost of carrying a deadline and never expires.
                    if (carry == Deadline || carry == Both)
                        ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::minutes(5));
                    vellumex::AdminGetVersionRequest request;
                    vellumex::AdminGetVersionReply reply;
                    // Any failed call aborts the whole run, so the rates only ever count
                    // successful replies.
                    if (!stub->GetVersion(&ctx, request, &reply).ok())
                        std::abort();
                };
            };
        };
        // Three rounds, each running all five kinds in turn, so that drift in machine load touches
        // every kind alike.
        for (int round = 0; round < 3; ++round) {
            bare.push_back(hammer(o.threads, perThread, echoClient(Nothing)));
            carried.push_back(hammer(o.threads, perThread, echoClient(Both)));
            tokenOnly.push_back(hammer(o.threads, perThread, echoClient(Token)));
            deadlineOnly.push_back(hammer(o.threads, perThread, echoClient(Deadline)));
            ours.push_back(hammer(o.threads, perThread, [&] {
                // Each worker gets its own connected ClientSession, held by shared_ptr so that the
                // call lambda keeps it alive. No login is made before GetVersion.
                auto session = std::make_shared<ClientSession>();
                ClientConnectionSettings settings;
                settings.type = TConnectionType::coNetwork;
                settings.host = u"127.0.0.1"_s;
                settings.tcpPort = host.port();
                QString failed;
                if (!session->connectTo(settings, &failed)) {
                    std::fprintf(stderr, "%s\n", qPrintable(failed));
                    std::exit(1);
                }
                return [session] {
                    if (session->admin().GetVersion().isEmpty())
                        std::abort();
                };
            }));
        }
        const auto byRate = [](const Figures& a, const Figures& b) {
            return a.perSecond < b.perSecond;
        };
        std::sort(ours.begin(), ours.end(), byRate);
        std::sort(bare.begin(), bare.end(), byRate);
        std::sort(carried.begin(), carried.end(), byRate);
        std::sort(tokenOnly.begin(), tokenOnly.end(), byRate);
        std::sort(deadlineOnly.begin(), deadlineOnly.end(), byRate);
        // After sorting by rate, element 1 is the median of the three rounds. Its latency and
        // processor figures come from that same round rather than being separate medians.
        const Figures& g = ours[1];
        const Figures& e = bare[1];
        const Figures& c = carried[1];
        std::printf(
            "GetVersion        %8.0f calls/s   p50 %6.0f us   p99 %6.0f us   processor %5.1f us/call\n",
            g.perSecond, g.p50us, g.p99us, g.cpuUsPerCall);
        std::printf(
            "bare gRPC echo    %8.0f calls/s   p50 %6.0f us   p99 %6.0f us   processor %5.1f us/call\n",
            e.perSecond, e.p50us, e.p99us, e.cpuUsPerCall);
        std::printf(
            "echo with a token and a deadline %8.0f calls/s   p50 %6.0f us   p99 %6.0f us   processor "
            "%5.1f us/call\n",
            c.perSecond, c.p50us, c.p99us, c.cpuUsPerCall);
        std::printf(
            "echo with a token only          %8.0f calls/s   p50 %6.0f us   processor %5.1f us/call\n",
            tokenOnly[1].perSecond, tokenOnly[1].p50us, tokenOnly[1].cpuUsPerCall);
        std::printf(
            "echo with a deadline only       %8.0f calls/s   p50 %6.0f us   processor %5.1f us/call\n",
            deadlineOnly[1].perSecond, deadlineOnly[1].p50us, deadlineOnly[1].cpuUsPerCall);
        // For example, 18,000 calls/s against 24,000 for the echo prints 75.0%.
        std::printf("GetVersion / echo: %.1f%%   (%d thread(s), %d calls each, median of 3 turns)\n",
                    100.0 * g.perSecond / e.perSecond, o.threads, perThread);
        // A deadline of now cancels anything still pending at once.
        echoServer->Shutdown(std::chrono::system_clock::now());
        host.shutdown(std::chrono::milliseconds(0));
    }

    // Any backend value other than postgresql runs SQLite, and any value other than sqlite goes on
    // to PostgreSQL, so "both", or any other word, runs both.
    if (o.backend != u"postgresql"_s)
        docList("SQLite", sqlite, dir.path(), o);
    if (o.backend == u"sqlite"_s)
        return 0;
    if (o.pg.isEmpty()) {
        std::printf("PostgreSQL skipped: give --pg or set VELLUMEX_TEST_PG\n");
        return 0;
    }
    ConnectionParams server = ConnectionParams::fromKeywords(o.pg);
    Tx11AdoConnection admin(server);
    if (!admin.Open()) {
        std::fprintf(stderr, "%s\n", qPrintable(admin.ErrorMessage()));
        return 1;
    }
    // Removes any database of this name left from an earlier run, so the archive is built from
    // scratch.
    admin.Exec(u"DROP DATABASE IF EXISTS vx_remote_bench"_s);
    ConnectionParams postgres = server;
    postgres.database = u"vx_remote_bench"_s;
    {
        Tx11AdoConnection c;
        // Its own folder under /pg, so the PostgreSQL archive's storage and backup folders are
        // kept apart from those of the SQLite archive.
        makeArchive(c, postgres, dir.path() + u"/pg"_s, o.documents);
    }
    docList("PostgreSQL", postgres, dir.path() + u"/pg"_s, o);
    admin.Exec(u"DROP DATABASE IF EXISTS vx_remote_bench"_s);
    return 0;
}
