/*
 * Sets up and tears down the per-test state of the DbControls fixture. Once the base fixture has
 * run without skipping or a fatal failure, it logs in the administrator and installs a recording
 * sink. Datasets and data sources a test asks for are kept in vectors and freed in TearDown before
 * the session.
 */
#include "DbControlsFixture.h"

using namespace Qt::Literals::StringLiterals;

void DbControls::SetUp()
{
    RemoteArchive::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    m_admin = loginAs(u"admin"_s, u"s3cret!"_s);
    m_sink = std::make_unique<ScopedSink>();
}

void DbControls::TearDown()
{
    m_sink.reset();
    // Data sources before their datasets, the session last.
    m_sources.clear();
    m_dataSets.clear();
    m_admin.reset();
    RemoteArchive::TearDown();
}

ClientDataSet& DbControls::dataSet(const QString& provider, const QString& params)
{
    m_dataSets.push_back(std::make_unique<ClientDataSet>(m_admin->connection(), provider));
    if (!params.isNull())
        m_dataSets.back()->setParams(params);
    return *m_dataSets.back();
}

TxDataSource& DbControls::openSource(const QString& provider, const QString& params, QObject* owner)
{
    ClientDataSet& rows = dataSet(provider, params);
    auto* source = new TxDataSource(owner);
    // A source with a Qt owner is left to that owner to delete; only ownerless ones are held in
    // m_sources.
    if (!owner)
        m_sources.emplace_back(source);
    source->setDataSet(&rows);
    source->open();
    return *source;
}

QStringList DbControls::shownTexts() const
{
    QStringList texts;
    for (const RecordingSink::Shown& s : m_sink->sink->shown)
        texts.append(s.text);
    return texts;
}

VELLUMEX_ON_BOTH_BACKENDS(DbControls);
