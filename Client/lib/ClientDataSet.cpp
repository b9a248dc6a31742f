#include "ClientDataSet.h"

#include "WireValue.h"

using namespace Qt::Literals::StringLiterals;

namespace {

ClientColumn::Kind kindOf(vellumex::Column::Kind kind)
{
    switch (kind) {
    case vellumex::Column::INTEGER:
        return ClientColumn::Kind::Integer;
    case vellumex::Column::FLOAT:
        return ClientColumn::Kind::Float;
    case vellumex::Column::BOOL:
        return ClientColumn::Kind::Bool;
    default:
        return ClientColumn::Kind::Text;
    }
}

} // namespace

ClientDataSet::ClientDataSet(ClientConnection& connection, QString providerName)
    : m_connection(connection), m_provider(std::move(providerName))
{}

void ClientDataSet::setParams(const QString& params)
{
    vellumex::AdminSetProviderParamsRequest request;
    request.set_pprovidername(toWire(m_provider));
    request.set_pparams(toWire(params));
    vellumex::AdminSetProviderParamsReply reply;
    m_connection.call(m_connection.admin(), &vellumex::TdocAdmin::Stub::SetProviderParams, request, reply);
}

bool ClientDataSet::open()
{
    close();
    vellumex::OpenProviderRequest request;
    request.set_name(toWire(m_provider));
    const auto ctx = m_connection.context();
    auto reader = m_connection.admin().OpenProvider(ctx.get(), request);
    vellumex::ProviderRows message;
    bool first = true;
    while (reader->Read(&message)) {
        if (first) {
            first = false;
            if (!message.ok()) {
                m_error = fromWire(message.error());
                reader->Finish();
                return false;
            }
            for (const vellumex::Column& c : message.columns())
                m_columns.push_back({fromWire(c.name()), kindOf(c.kind())});
        }
        for (const vellumex::Row& r : message.rows()) {
            QVariantList row;
            row.reserve(r.values_size());
            for (const vellumex::Value& v : r.values())
                row.append(fromWireValue(v));
            m_rows.push_back(std::move(row));
        }
    }
    const grpc::Status status = reader->Finish();
    if (!status.ok())
        throw RemoteError(ClientConnection::describe(status));
    if (first) {
        // Answered without rows or columns: the server refused before opening the provider.
        m_error = u"The server did not open provider "_s + m_provider + u'.';
        return false;
    }
    for (int r = 0; r < recordCount(); ++r)
        m_states.push_back({rowAsMap(r), {}});
    m_open = true;
    return true;
}

void ClientDataSet::close()
{
    m_open = false;
    m_error.clear();
    m_columns.clear();
    m_rows.clear();
    m_states.clear();
    m_deleted.clear();
}

int ClientDataSet::columnIndex(const QString& name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QVariant ClientDataSet::value(int row, const QString& column) const
{
    const int c = columnIndex(column);
    if (row < 0 || row >= recordCount() || c < 0)
        return {};
    return m_rows[size_t(row)].value(c);
}

QVariantMap ClientDataSet::rowAsMap(int row) const
{
    QVariantMap map;
    for (size_t c = 0; c < m_columns.size(); ++c)
        map.insert(m_columns[c].name, m_rows[size_t(row)].value(int(c)));
    return map;
}

int ClientDataSet::appendRow(const QVariantMap& values)
{
    QVariantList row(int(m_columns.size()));
    for (auto it = values.begin(); it != values.end(); ++it) {
        const int c = columnIndex(it.key());
        if (c >= 0)
            row[c] = it.value();
    }
    m_rows.push_back(row);
    m_states.push_back({{}, values});
    return recordCount() - 1;
}

bool ClientDataSet::setValue(int row, const QString& column, const QVariant& value)
{
    const int c = columnIndex(column);
    // A new password has no column to show it in; it goes to the server only.
    const bool password = column.compare(u"User_pass"_s, Qt::CaseInsensitive) == 0;
    if (row < 0 || row >= recordCount() || (c < 0 && !password))
        return false;
    if (c >= 0)
        m_rows[size_t(row)][c] = value;
    m_states[size_t(row)].changed.insert(c >= 0 ? m_columns[size_t(c)].name : column, value);
    return true;
}

bool ClientDataSet::deleteRow(int row)
{
    if (row < 0 || row >= recordCount())
        return false;
    if (!m_states[size_t(row)].original.isEmpty())
        m_deleted.push_back(m_states[size_t(row)].original);
    m_rows.erase(m_rows.begin() + row);
    m_states.erase(m_states.begin() + row);
    return true;
}

bool ClientDataSet::hasChanges() const
{
    if (!m_deleted.empty())
        return true;
    return std::any_of(m_states.begin(), m_states.end(),
                       [](const RowState& s) { return s.original.isEmpty() || !s.changed.isEmpty(); });
}

void ClientDataSet::cancelUpdates()
{
    // Rows go back to what was read: appended ones go, changed ones and deleted ones return.
    std::vector<QVariantMap> originals;
    for (const RowState& s : m_states) {
        if (!s.original.isEmpty())
            originals.push_back(s.original);
    }
    originals.insert(originals.end(), m_deleted.begin(), m_deleted.end());
    m_rows.clear();
    m_states.clear();
    m_deleted.clear();
    for (const QVariantMap& original : originals) {
        QVariantList row(int(m_columns.size()));
        for (size_t c = 0; c < m_columns.size(); ++c)
            row[int(c)] = original.value(m_columns[c].name);
        m_rows.push_back(row);
        m_states.push_back({original, {}});
    }
}

bool ClientDataSet::applyUpdates()
{
    vellumex::ApplyUpdatesRequest request;
    request.set_name(toWire(m_provider));
    auto add = [&](vellumex::RowChange::Kind kind, const QVariantMap& key, const QVariantMap& values) {
        vellumex::RowChange* out = request.add_changes();
        out->set_kind(kind);
        for (auto it = key.begin(); it != key.end(); ++it) {
            out->add_key_columns(toWire(it.key()));
            toWireValue(*out->add_key_values(), it.value());
        }
        for (auto it = values.begin(); it != values.end(); ++it) {
            out->add_columns(toWire(it.key()));
            toWireValue(*out->add_values(), it.value());
        }
    };
    for (const QVariantMap& original : m_deleted)
        add(vellumex::RowChange::DELETE, original, {});
    for (const RowState& s : m_states) {
        if (s.original.isEmpty())
            add(vellumex::RowChange::INSERT, {}, s.changed);
        else if (!s.changed.isEmpty())
            add(vellumex::RowChange::UPDATE, s.original, s.changed);
    }
    if (request.changes_size() == 0)
        return true;
    vellumex::ApplyUpdatesReply reply;
    m_connection.call(m_connection.admin(), &vellumex::TdocAdmin::Stub::ApplyUpdates, request, reply);
    if (!reply.ok()) {
        m_error = fromWire(reply.error());
        return false;
    }
    m_deleted.clear();
    for (int r = 0; r < recordCount(); ++r) {
        QVariantMap now = rowAsMap(r);
        m_states[size_t(r)] = {now, {}};
    }
    return true;
}
