#pragma once

#include "ClientSession.h"
#include "LoopbackClient.h"
#include "ProgramPaths.h"
#include "ServerHost.h"
#include "TestDatabase.h"

#include <memory>

// A new archive on one backend, served on 127.0.0.1 by an in-process server, with two users:
// "admin" (every flag, password "s3cret!") and "clerk" (no administration flags, password
// "clerk-pw", assigned to folder 5 "Invoices" only). Folder 6 "Secret" is the administrators'.
// Documents 10 and 11 lie in folder 5, document 12 in folder 6; all carry the keyword "invoice".
class RemoteArchive : public ::testing::TestWithParam<DbBackendKind>
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new client session connected to the server (not logged in).
    std::unique_ptr<ClientSession> connect();
    // Connected and logged in; fails the test when the login fails.
    std::unique_ptr<ClientSession> loginAs(const QString& user, const QString& password);

    QTemporaryDir m_dir;
    ConnectionParams m_database;
    std::unique_ptr<Tx11AdoConnection> m_direct; // the test's own view of the archive
    std::unique_ptr<ServerHost> m_host;
    bool m_made = false;
    ProgramPaths m_savedPaths;
};
