#include "LoopbackClient.h"

#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

ClientConnectionSettings LoopbackSettings(int port)
{
    ClientConnectionSettings settings;
    settings.type = TConnectionType::coNetwork;
    settings.host = u"127.0.0.1"_s;
    settings.tcpPort = port;
    return settings;
}

std::unique_ptr<ClientSession> LoopbackSession(int port, const QString& user, const QString& password,
                                               QString* why)
{
    auto session = std::make_unique<ClientSession>();
    QString error;
    // connectTo and login may throw; catching the exception here turns it into error text, so
    // LoopbackSession keeps its promise never to throw.
    try {
        if (!session->connectTo(LoopbackSettings(port), &error))
            error = u"cannot connect: "_s + error;
        else if (!user.isEmpty() && !session->login(user, password))
            error = u"cannot log in as "_s + user + u": "_s + session->security().ErrorMessage();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // An empty error means both steps succeeded; on failure the session is destroyed and only the
    // reason is passed back.
    if (error.isEmpty())
        return session;
    if (why)
        *why = error;
    return nullptr;
}

void RunTogether(int count, const std::function<void(int)>& body)
{
    std::vector<std::thread> threads;
    threads.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        threads.emplace_back(body, i);
    for (std::thread& t : threads)
        t.join();
}
