/*
 * Creates and removes throwaway databases for tests, and builds gtest fixtures on them. SQLite
 * databases are files in the object's temporary folder; PostgreSQL databases are created through
 * an admin connection to the server named by VELLUMEX_TEST_PG and dropped again on destruction.
 * BackendTest makes one TestDatabase per test parameter, skips or fails when it is unavailable,
 * then opens a connection; ArchiveTest adds the archive schema on top.
 */
#include "TestDatabase.h"

#include "ArchiveBuilder.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

using namespace Qt::Literals::StringLiterals;

namespace {

ConnectionParams serverDatabase(const ConnectionParams& server, const QString& name)
{
    ConnectionParams p = server;
    p.database = name;
    return p;
}

// Process id, a per-process counter and a random number keep names apart across parallel processes
// and repeated calls, e.g. "vx_test_4242_0_31337".
QString uniqueName()
{
    static QAtomicInt counter;
    return u"vx_test_%1_%2_%3"_s.arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1))
        .arg(QRandomGenerator::global()->generate() % 100000);
}

} // namespace

std::optional<ConnectionParams> TestDatabase::postgresServer()
{
    const QString keywords = qEnvironmentVariable("VELLUMEX_TEST_PG");
    if (keywords.trimmed().isEmpty())
        return std::nullopt;
    return ConnectionParams::fromKeywords(keywords);
}

ConnectionParams TestDatabase::unusedDatabase(DbBackendKind kind, const QString& folder)
{
    if (kind == DbBackendKind::SQLite)
        return {DbBackendKind::SQLite, folder + u'/' + uniqueName() + u".vxdb"_s, {}, 0, {}, {}};
    const auto server = postgresServer();
    if (server)
        return serverDatabase(*server, uniqueName());
    // Without a configured server the result is PostgreSQL parameters with every other field left
    // at its default.
    ConnectionParams none;
    none.backend = DbBackendKind::PostgreSQL;
    return none;
}

void TestDatabase::drop(const ConnectionParams& params)
{
    if (params.backend == DbBackendKind::SQLite) {
        // Also removes the WAL and shared-memory side files SQLite may leave next to the database.
        for (const char16_t* suffix : {u"", u"-wal", u"-shm"})
            QFile::remove(params.database + QString::fromUtf16(suffix));
        return;
    }
    const auto server = postgresServer();
    if (!server)
        return;
    Tx11AdoConnection admin(*server);
    if (admin.Open())
        admin.Exec(u"DROP DATABASE IF EXISTS \""_s + params.database + u"\" WITH (FORCE)"_s);
}

TestDatabase::TestDatabase(DbBackendKind kind)
{
    if (kind == DbBackendKind::SQLite) {
        m_params = unusedDatabase(kind, m_dir.path());
        return;
    }
    const auto server = postgresServer();
    if (!server) {
        m_unavailable = u"PostgreSQL tests skipped: VELLUMEX_TEST_PG is not set "
                        u"(run scripts/pg-test-server.sh start)"_s;
        return;
    }
    Tx11AdoConnection admin(*server);
    if (!admin.Open()) {
        m_unavailable = u"PostgreSQL tests skipped: "_s + admin.ErrorMessage();
        return;
    }
    m_params = serverDatabase(*server, uniqueName());
    // The name is unquoted here but quoted in drop; uniqueName yields only lowercase letters,
    // digits and underscores, so both refer to the same database.
    if (!admin.Exec(u"CREATE DATABASE "_s + m_params.database + u" TEMPLATE template0 ENCODING 'UTF8'"_s))
        m_unavailable = u"PostgreSQL tests skipped: "_s + admin.ErrorMessage();
}

TestDatabase::~TestDatabase()
{
    // A failed CREATE sets m_unavailable, so nothing is dropped then.
    if (available())
        drop(m_params);
}

void BackendTest::SetUp()
{
    m_database = std::make_unique<TestDatabase>(GetParam());
    if (!m_database->available()) {
        if (qEnvironmentVariableIsSet("VELLUMEX_REQUIRE_PG"))
            FAIL() << m_database->unavailableReason().toStdString();
        GTEST_SKIP() << m_database->unavailableReason().toStdString();
    }
    m_connection = std::make_unique<Tx11AdoConnection>(m_database->params());
    ASSERT_TRUE(m_connection->Open()) << m_connection->ErrorMessage().toStdString();
}

void BackendTest::TearDown()
{
    // Closes the connection before its database is removed.
    m_connection.reset();
    m_database.reset();
}

void ArchiveTest::SetUp()
{
    BackendTest::SetUp();
    // Skips and fatal assertions in BackendTest::SetUp only leave that function, so they are
    // checked again here.
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(conn().Transaction([&] {
        CreateArchiveSchema(conn());
        InsertFileTypes(conn());
        InsertStartingTemplates(conn());
    })) << conn().ErrorMessage().toStdString();
}

std::string BackendName(const ::testing::TestParamInfo<DbBackendKind>& info)
{
    return info.param == DbBackendKind::SQLite ? "SQLite" : "PostgreSQL";
}
