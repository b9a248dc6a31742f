/*
 * Prepares the administration tests. The loopback archive comes up through the base fixture, then
 * the administrator logs in and a recording sink captures every message. SetUp stops early when
 * the base skipped or failed, so m_admin and m_sink may stay null. The helpers read and write the
 * archive through m_direct, which works apart from the client sessions. TearDown checks that every
 * queued answer was used before it releases the sink and the session.
 */
#include "AdminFixture.h"

#include "Tx11AdoConnection.h"

using namespace Qt::Literals::StringLiterals;

void AdminWindows::SetUp()
{
    RemoteArchive::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    m_admin = loginAs(u"admin"_s, u"s3cret!"_s);
    m_sink = std::make_unique<ScopedSink>();
}

void AdminWindows::TearDown()
{
    if (m_sink) {
        // An answer still left in the queue means a question the test expected never came.
        EXPECT_TRUE(m_sink->sink->answers.empty()) << "a question the test expected was not asked";
    }
    m_sink.reset();
    m_admin.reset();
    RemoteArchive::TearDown();
}

QStringList AdminWindows::shown()
{
    QStringList texts;
    for (const RecordingSink::Shown& s : m_sink->sink->shown)
        texts.append(s.text);
    // The list is cleared, so each call returns only the texts shown since the previous call.
    m_sink->sink->shown.clear();
    return texts;
}

QVariant AdminWindows::lookup(const QString& sql, const QVariantList& params)
{
    const DbResult r = m_direct->query(sql, params);
    // Gives the first column of the first row, or an invalid QVariant when the query returns no
    // rows.
    return r.rows.empty() ? QVariant() : r.rows.front().value(0);
}

void AdminWindows::exec(const QString& sql, const QVariantList& params)
{
    // ASSERT_TRUE returns only from exec itself, but the fatal failure still fails the test.
    ASSERT_TRUE(m_direct->Exec(sql, params)) << m_direct->ErrorMessage().toStdString();
}

std::unique_ptr<ClientSession> AdminWindows::loginWithFeatures(qint32 features)
{
    // User 3 is the clerk. The clerk logs in again so that the new session reads the changed
    // Features.
    exec(u"UPDATE secUsers SET Features = ? WHERE User_id = 3"_s, {features});
    return loginAs(u"clerk"_s, u"clerk-pw"_s);
}
