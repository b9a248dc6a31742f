#pragma once

#include "ClientTestSupport.h"
#include "RecordingSink.h"
#include "RemoteFixture.h"

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << "{\"" << texts.join(QStringLiteral("\", \"")).toStdString() << "\"}";
}

// The loopback archive with the administrator logged in; messages go to a recording sink that
// answers questions from `answers`, and the client's settings file lies in the test's folder.
class AdminWindows : public RemoteArchive
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The texts shown since the last call.
    QStringList shown();
    void answer(bool yes) { m_sink->sink->answers.push_back(yes); }
    // One value of the archive, read directly.
    QVariant lookup(const QString& sql, const QVariantList& params = {});
    void exec(const QString& sql, const QVariantList& params = {});
    // The current user's administration mask changed in the archive and read again by the session.
    std::unique_ptr<ClientSession> loginWithFeatures(qint32 features);

    std::unique_ptr<ClientSession> m_admin;
    std::unique_ptr<ScopedSink> m_sink;
};
