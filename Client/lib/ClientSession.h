#pragma once

#include "ArchiveVersion.h"
#include "ClientConnection.h"
#include "SecUserInfo.h"
#include "TdocAdminClient.h"
#include "TdocSecurityClient.h"

#include <QStringList>

#include <chrono>
#include <memory>

// How the client reaches the server, as its settings file stores it.
enum class TConnectionType
{
    coLocal = 0,   // the server runs on this machine
    coNetwork = 1, // on the local network
    coWeb = 2,     // through the internet
};

// The client's connection settings ("Connection" section).
struct ClientConnectionSettings
{
    int tcpPort = 2010;
    int httpPort = 8080;
    TConnectionType type = TConnectionType::coLocal;
    QString host;
    QString path;
    QString caFile; // TLS towards the server when set

    static ClientConnectionSettings read();
    bool save() const;
};

// The connection's parameter lines for a connection type: "HostName=", "CommunicationProtocol="
// and "Port=" (and "URLPath=" for the internet type), preferring the TCP port on the local
// machine and network and the HTTP port on the internet. Writes its trace line.
QStringList BuildConnectionParams(TConnectionType type, const QString& path, const QString& host, int tcpPort,
                                  int httpPort);
// The address those lines name. Both protocols reach the same remote-method service.
ServerAddress AddressFromParams(const QStringList& params, const QString& caFile);

inline constexpr const char16_t* kRequiredServerVersion = kArchiveVersion;

// One line of text from a server message that may hold line breaks (the bilingual ones do).
QString oneLine(QString text);

// Who a session logs in as; read once, so that every session of a parallel import logs in alike.
struct Credentials
{
    QString user;
    QString password;
};

// The client's session services: the one connection to the server, the two proxies made anew
// after each connect, and the record of the user who logged in.
class ClientSession final
{
public:
    ClientSession() = default;
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    // Reads the settings, builds the parameters and connects. False with `error` holding the
    // connection error's text.
    bool ServerConnect(QString* error = nullptr);
    // Connects with explicit settings (the set-up dialog's test and the command line).
    bool connectTo(const ClientConnectionSettings& settings, QString* error = nullptr);
    bool connected() const { return m_connection.isOpen(); }
    void disconnect();
    // How long a connect waits for the server before it gives up.
    std::chrono::milliseconds connectTimeout() const { return m_connectTimeout; }
    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }

    // True when the server's version is the one this client was built for.
    bool versionMatches();
    // Login_User, then GetAccountInfo into the current-user record and the user name into the
    // settings file. False when the name or password is wrong. A server too busy to check the
    // password in time is asked once more after a few seconds; RemoteError when it still is.
    bool login(const QString& userName, const QString& password);

    ClientConnection& connection() { return m_connection; }
    TdocAdminClient& admin() { return *m_admin; }
    TdocSecurityClient& security() { return *m_security; }
    const TzSecUserInfo& currentUser() const { return m_currentUser; }

private:
    ClientConnection m_connection;
    std::unique_ptr<TdocAdminClient> m_admin;
    std::unique_ptr<TdocSecurityClient> m_security;
    TzSecUserInfo m_currentUser;
    std::chrono::milliseconds m_connectTimeout = std::chrono::seconds(10);
};
