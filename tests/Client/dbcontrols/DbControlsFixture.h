#pragma once

#include "RecordingSink.h"
#include "RemoteFixture.h"
#include "TxDataSource.h"

#include <memory>
#include <ostream>

// Readable failures: texts as texts, not as arrays of UTF-16 units.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << "{\"" << texts.join(QStringLiteral("\", \"")).toStdString() << "\"}";
}

// The archive of RemoteArchive served on loopback, with the administrator logged in, and the
// provider datasets a test binds its controls to. Messages go to a recording sink.
class DbControls : public RemoteArchive
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A dataset of the provider with its parameter text, not yet opened.
    ClientDataSet& dataSet(const QString& provider, const QString& params = QString());
    // The dataset opened through a new data source owned by the test.
    TxDataSource& openSource(const QString& provider, const QString& params = QString(),
                             QObject* owner = nullptr);
    // What the recording sink was shown, as texts.
    QStringList shownTexts() const;

    std::unique_ptr<ClientSession> m_admin;
    std::vector<std::unique_ptr<ClientDataSet>> m_dataSets;
    std::vector<std::unique_ptr<TxDataSource>> m_sources;
    std::unique_ptr<ScopedSink> m_sink;
};
