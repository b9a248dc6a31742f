#pragma once

#include "ContentIndexer.h"
#include "RemoteServices.h"

#include <grpcpp/server.h>

#include <condition_variable>
#include <memory>
#include <thread>

// The remote-call server: the three services on one listening port, with keepalive so that a
// vanished client's session ends within a minute, a sweeper that ends idle sessions, and the
// workers that read the text of stored documents into the index.
class ServerHost final
{
public:
    // The sessions share at most pool.size database connections.
    ServerHost(ConnectionParams database, ServerEnvironment environment, ConnectionPoolLimits pool = {});
    ~ServerHost();
    ServerHost(const ServerHost&) = delete;
    ServerHost& operator=(const ServerHost&) = delete;

    // Listens on address:port (port 0 picks a free one). TLS when certificate and key are given.
    // False with `error` when the port cannot be bound or the files cannot be read.
    bool start(const QString& address, int port, const QString& certificateFile, const QString& keyFile,
               QString* error);
    // How many threads read the text of stored documents in the background (0: none). Takes
    // effect at start().
    void setTextWorkers(int count) { m_textWorkerCount = count; }
    int port() const { return m_port; }
    // Ends every session and stops serving; calls in progress get `grace` to finish.
    void shutdown(std::chrono::milliseconds grace = std::chrono::seconds(2));
    SessionManager& sessions() { return m_sessions; }

private:
    // Before serving: uploads that never finished are removed, and versions whose reading a
    // stopped server left unfinished wait again.
    void recoverUnfinishedWork();

    ConnectionParams m_database;
    SessionManager m_sessions;
    AdminService m_admin;
    SecurityService m_security;
    SessionService m_session;
    std::unique_ptr<grpc::Server> m_server;
    int m_port = 0;
    std::mutex m_sweepMutex;
    std::condition_variable m_sweepWake;
    bool m_stopping = false;
    std::thread m_sweeper;
    int m_textWorkerCount = 1;
    std::unique_ptr<ContentWorkers> m_textWorkers;
};
