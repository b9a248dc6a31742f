/*
 * Checks how connection parameters are built from a connection type, URL path, host and two ports,
 * and how an address is read back from them. Each test first points ProgramPaths at a fresh
 * temporary folder, so the settings it reads and the trace log it writes start empty there, and it
 * sets the saved paths back at the end.
 */
#include "ClientSession.h"
#include "ProgramPaths.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(ConnectionParams, TypesPortsAndFallBacks)
{
    struct Case
    {
        const char* name;
        TConnectionType type;
        int tcp;
        int http;
        QStringList expected;
    };
    // The ports pick the protocol. With TCP 2010 a network connection uses tcp/ip, and with TCP 0
    // it falls back to HTTP 8080. The web type takes HTTP even when TCP is set, and adds URLPath.
    // The local type puts localhost first instead of archive01. When both ports are 0 only the
    // host line is left.
    const Case cases[] = {
        {"LocalIgnoresTheHost",
         TConnectionType::coLocal,
         2010,
         8080,
         {u"HostName=localhost"_s, u"CommunicationProtocol=tcp/ip"_s, u"Port=2010"_s}},
        {"NetworkPrefersTcp",
         TConnectionType::coNetwork,
         2010,
         8080,
         {u"CommunicationProtocol=tcp/ip"_s, u"Port=2010"_s, u"HostName=archive01"_s}},
        {"NetworkFallsBackToHttp",
         TConnectionType::coNetwork,
         0,
         8080,
         {u"CommunicationProtocol=http"_s, u"Port=8080"_s, u"HostName=archive01"_s}},
        {"WebPrefersHttp",
         TConnectionType::coWeb,
         2010,
         8080,
         {u"CommunicationProtocol=http"_s, u"Port=8080"_s, u"HostName=archive01"_s, u"URLPath=vx/"_s}},
        {"NoPortsLeaveTheDefaults", TConnectionType::coNetwork, 0, 0, {u"HostName=archive01"_s}},
    };
    QTemporaryDir dir;
    const ProgramPaths saved = CurrentProgramPaths();
    SetProgramPaths(ProgramPaths::inFolder(dir.path(), u"Vellumex"_s));
    for (const Case& c : cases)
        EXPECT_EQ(BuildConnectionParams(c.type, u"vx/"_s, u"archive01"_s, c.tcp, c.http), c.expected)
            << c.name;

    EXPECT_EQ(AddressFromParams({u"HostName=archive01"_s, u"Port=8080"_s}, {}).port, 8080);
    // The builder traces its calls into the log file of the redirected paths, and the web case
    // must appear there with its arguments.
    QFile trace(CurrentProgramPaths().LogFilename);
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(trace.readAll())
                    .contains(u"TDM.BuildConnectionParams (TStrings, coWeb, 'archive01', 'vx/')"_s));
    SetProgramPaths(saved);
}

TEST(ConnectionParams, FirstStartConnectsToThisMachineOnTcp2010)
{
    QTemporaryDir dir;
    const ProgramPaths saved = CurrentProgramPaths();
    SetProgramPaths(ProgramPaths::inFolder(dir.path(), u"Vellumex"_s));
    // No settings file exists in the fresh folder, so read() returns its defaults, and these
    // resolve to localhost on TCP 2010.
    const ClientConnectionSettings s = ClientConnectionSettings::read();
    EXPECT_EQ(s.type, TConnectionType::coLocal);
    EXPECT_EQ(s.tcpPort, 2010);
    EXPECT_EQ(s.httpPort, 8080);
    const ServerAddress address =
        AddressFromParams(BuildConnectionParams(s.type, s.path, s.host, s.tcpPort, s.httpPort), {});
    EXPECT_EQ(address.host, u"localhost"_s);
    EXPECT_EQ(address.port, 2010);
    SetProgramPaths(saved);
}
