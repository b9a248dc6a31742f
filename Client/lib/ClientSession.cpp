/*
 * Reads and saves the client's "Connection" settings, turns them into parameter lines and then
 * into a server address, and runs the session's connect, disconnect, version check and login.
 * connectTo opens the shared connection only when it is closed, then builds the security and admin
 * proxies over it again. admin() and security() dereference those proxies, so versionMatches and
 * login need a successful connect first. disconnect drops the proxies before it closes the
 * connection.
 */
#include "ClientSession.h"

#include "Settings.h"
#include "TraceLog.h"

#include <QRandomGenerator>

#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kConnection = u"Connection"_s;

// Names the type for the trace line; coWeb leaves the switch by break, so any value no case names
// also reads as coWeb and every path returns.
QString typeName(TConnectionType type)
{
    switch (type) {
    case TConnectionType::coLocal:
        return u"coLocal"_s;
    case TConnectionType::coNetwork:
        return u"coNetwork"_s;
    case TConnectionType::coWeb:
        break;
    }
    return u"coWeb"_s;
}

// Wraps text in single quotes and doubles the quotes inside, for the trace line: it's becomes
// 'it''s'.
QString quoted(const QString& text)
{
    QString q = text;
    q.replace(u'\'', u"''"_s);
    return u'\'' + q + u'\'';
}

// Ends a trace indentation level on every way out of a scope.
class TraceScope final
{
public:
    explicit TraceScope(const QString& text) { LogStart(text); }
    ~TraceScope() { LogEnd(); }
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;
};

} // namespace

ClientConnectionSettings ClientConnectionSettings::read()
{
    // Each field starts from the struct's default, so a missing TCP or HTTP key keeps 2010 or
    // 8080.
    ClientConnectionSettings s;
    s.tcpPort = int(ReadIntSetting(kConnection, u"TCP"_s, s.tcpPort));
    s.httpPort = int(ReadIntSetting(kConnection, u"HTTP"_s, s.httpPort));
    // Stored 1 selects network and 2 selects web; any other number, including the default 0 of a
    // missing key, gives local.
    const int type = int(ReadIntSetting(kConnection, u"Type"_s, 0));
    s.type = type == 1   ? TConnectionType::coNetwork
             : type == 2 ? TConnectionType::coWeb
                         : TConnectionType::coLocal;
    s.host = ReadSetting(kConnection, u"Host"_s, QString());
    s.path = ReadSetting(kConnection, u"Path"_s, QString());
    s.caFile = ReadSetting(kConnection, u"CA file"_s, QString());
    return s;
}

bool ClientConnectionSettings::save() const
{
    // The && chain stops at the first write that fails, leaves the later keys unwritten and
    // returns false.
    return SaveSetting(kConnection, u"TCP"_s, qint64(tcpPort)) &&
           SaveSetting(kConnection, u"HTTP"_s, qint64(httpPort)) &&
           SaveSetting(kConnection, u"Type"_s, qint64(int(type))) &&
           SaveSetting(kConnection, u"Host"_s, host) && SaveSetting(kConnection, u"Path"_s, path);
}

QStringList BuildConnectionParams(TConnectionType type, const QString& path, const QString& host, int tcpPort,
                                  int httpPort)
{
    LogAdd(u"TDM.BuildConnectionParams (TStrings, "_s + typeName(type) + u", "_s + quoted(host) + u", "_s +
           quoted(path) + u')');
    // A port of 0 or less leaves out that protocol. Local with tcpPort 0 gives only
    // HostName=localhost and no Port line; network with tcpPort 2010 and host srv gives tcp/ip,
    // Port=2010, HostName=srv.
    QStringList params;
    // Both lambdas append to params by reference, always the protocol line first and then its
    // port.
    auto tcp = [&] {
        params << u"CommunicationProtocol=tcp/ip"_s << u"Port="_s + QString::number(tcpPort);
    };
    auto http = [&] {
        params << u"CommunicationProtocol=http"_s << u"Port="_s + QString::number(httpPort);
    };
    switch (type) {
    case TConnectionType::coLocal:
        params << u"HostName=localhost"_s;
        if (tcpPort > 0)
            tcp();
        break;
    case TConnectionType::coNetwork:
        if (tcpPort > 0)
            tcp();
        else if (httpPort > 0)
            http();
        params << u"HostName="_s + host;
        break;
    case TConnectionType::coWeb:
        if (httpPort > 0)
            http();
        else if (tcpPort > 0)
            tcp();
        params << u"HostName="_s + host << u"URLPath="_s + path;
        break;
    }
    return params;
}

ServerAddress AddressFromParams(const QStringList& params, const QString& caFile)
{
    ServerAddress address;
    address.caFile = caFile;
    // section(u'=', 1) keeps everything after the first '=', so a value that holds '=' stays
    // whole. A later line with the same name overwrites an earlier one. Without a Port line the
    // address keeps ServerAddress's own starting port.
    for (const QString& line : params) {
        const QString name = line.section(u'=', 0, 0);
        const QString value = line.section(u'=', 1);
        if (name == u"HostName"_s)
            address.host = value;
        else if (name == u"Port"_s)
            address.port = value.toInt();
    }
    return address;
}

QString oneLine(QString text)
{
    // CRLF is replaced first so that it becomes one blank and not two; "Error\r\nErreur\n" ends as
    // "Error Erreur" after trimming.
    text.replace(u"\r\n"_s, u" "_s);
    text.replace(u'\n', u' ');
    return text.trimmed();
}

bool ClientSession::ServerConnect(QString* error)
{
    // The settings are read again on every call, so a change saved since the last connect applies.
    return connectTo(ClientConnectionSettings::read(), error);
}

bool ClientSession::connectTo(const ClientConnectionSettings& settings, QString* error)
{
    // The scope object ends the trace level both on the early return in the catch and on the
    // normal return.
    TraceScope trace(u"TDM.ServerConnect"_s);
    const QStringList params = BuildConnectionParams(settings.type, settings.path, settings.host,
                                                     settings.tcpPort, settings.httpPort);
    try {
        // An already open connection is kept as it is, so new settings take effect only after
        // disconnect. Only RemoteError is caught; any other exception leaves this function.
        if (!m_connection.isOpen())
            m_connection.open(AddressFromParams(params, settings.caFile), m_connectTimeout);
    } catch (const RemoteError& e) {
        if (error)
            *error = e.message();
        return false;
    }
    // The proxies are replaced even when the connection was already open; assigning the new ones
    // destroys the old ones.
    m_security = std::make_unique<TdocSecurityClient>(m_connection);
    m_admin = std::make_unique<TdocAdminClient>(m_connection);
    return true;
}

void ClientSession::disconnect()
{
    // The proxies go before the connection they were built on is closed; the user record is then
    // reset to empty.
    m_admin.reset();
    m_security.reset();
    m_connection.close();
    m_currentUser = {};
}

bool ClientSession::versionMatches()
{
    // Needs a prior connect, since admin() dereferences the proxy. The server's text must equal
    // kArchiveVersion exactly, and a RemoteError from the call propagates.
    return admin().GetVersion() == QString::fromUtf16(kRequiredServerVersion);
}

bool ClientSession::login(const QString& userName, const QString& password)
{
    bool loggedIn = false;
    // Only a RemoteError marked server-busy is retried; any other is rethrown unchanged.
    try {
        loggedIn = security().Login_User(userName, password);
    } catch (const RemoteError& e) {
        if (!e.serverBusy())
            throw;
        // A crowd of logins filled the server's password checks: one more try a little later, at
        // a moment of its own so that the crowd does not come back at once.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(QRandomGenerator::global()->bounded(2000, 6000)));
        // bounded(2000, 6000) waits 2000 to 5999 ms. This second call is outside the try, so its
        // RemoteError reaches the caller.
        loggedIn = security().Login_User(userName, password);
    }
    if (!loggedIn)
        return false;
    // The record and the saved user name are set only after a successful login, so a failed
    // attempt leaves the previous user in place.
    m_currentUser = StringToRec(security().GetAccountInfo(userName));
    SaveSetting(u"Login"_s, u"User name"_s, userName);
    return true;
}
