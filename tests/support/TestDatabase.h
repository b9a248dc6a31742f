#pragma once

#include "DbTypes.h"
#include "Tx11AdoConnection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// A fresh, empty database on one backend, removed again when the object goes. SQLite databases
// are files in a temporary folder; PostgreSQL databases are made on the server named by the
// environment variable VELLUMEX_TEST_PG ("host=127.0.0.1 port=55432 user=postgres").
class TestDatabase final
{
public:
    explicit TestDatabase(DbBackendKind kind);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    bool available() const { return m_unavailable.isEmpty(); }
    const QString& unavailableReason() const { return m_unavailable; }
    const ConnectionParams& params() const { return m_params; }
    // A folder that lives as long as the database, for storage paths and the like.
    QString folder() const { return m_dir.path(); }

    // The PostgreSQL server of the test run, when one is configured.
    static std::optional<ConnectionParams> postgresServer();
    // Parameters of a database that does not exist yet (for code that creates databases).
    static ConnectionParams unusedDatabase(DbBackendKind kind, const QString& folder);
    static void drop(const ConnectionParams& params);

private:
    QTemporaryDir m_dir;
    ConnectionParams m_params;
    QString m_unavailable;
};

// Runs a test once on SQLite and once on PostgreSQL with an open connection to a fresh database.
// Without a PostgreSQL server the PostgreSQL cases are skipped with a message (or fail, when
// VELLUMEX_REQUIRE_PG is set, as in CI).
class BackendTest : public ::testing::TestWithParam<DbBackendKind>
{
protected:
    void SetUp() override;
    void TearDown() override;

    Tx11AdoConnection& conn() { return *m_connection; }
    TestDatabase& database() { return *m_database; }

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<Tx11AdoConnection> m_connection;
};

// As BackendTest, on a new archive's schema with its starting rows.
class ArchiveTest : public BackendTest
{
protected:
    void SetUp() override;
};

std::string BackendName(const ::testing::TestParamInfo<DbBackendKind>& info);

#define VELLUMEX_ON_BOTH_BACKENDS(Suite)                                                                     \
    INSTANTIATE_TEST_SUITE_P(                                                                                \
        Backends, Suite, ::testing::Values(DbBackendKind::SQLite, DbBackendKind::PostgreSQL), BackendName)
