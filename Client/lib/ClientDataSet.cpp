/*
 * Holds a table of rows, either read from a named server provider or kept locally from given
 * columns, and tracks edits per row until they are sent back. open streams the provider's batches
 * and openContents runs a content search; both end in finishOpen, which applies stored display
 * masks and appends calculated columns. appendRow, setValue and deleteRow record each row's
 * original values and changes in m_states, and deleted rows in m_deleted. applyUpdates turns these
 * into one request of deletes, inserts and updates, while cancelUpdates rebuilds the rows as read.
 * Masks and calculated fields may be set before opening and outlive close.
 */
#include "ClientDataSet.h"

#include "DisplayMask.h"
#include "WireValue.h"

#include <algorithm>
#include <numeric>

using namespace Qt::Literals::StringLiterals;

namespace {

// Column kinds other than integer, float and bool are read as text.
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
    : m_connection(&connection), m_provider(std::move(providerName))
{}

ClientDataSet::ClientDataSet(std::vector<ClientColumn> columns) : m_open(true), m_columns(std::move(columns))
{
    // Calculated columns named here have no calculation; they hold what is stored in them.
    for (ClientColumn& c : m_columns)
        c.calculated = false;
}

void ClientDataSet::setParams(const QString& params)
{
    // Nothing is sent for a local set.
    if (isLocal())
        return;
    vellumex::AdminSetProviderParamsRequest request;
    request.set_pprovidername(toWire(m_provider));
    request.set_pparams(toWire(params));
    vellumex::AdminSetProviderParamsReply reply;
    m_connection->call(m_connection->admin(), &vellumex::TdocAdmin::Stub::SetProviderParams, request, reply);
}

bool ClientDataSet::open()
{
    if (isLocal()) {
        m_open = true;
        return true;
    }
    // The columns and rows of an earlier open are dropped, so reopening reads afresh.
    close();
    vellumex::OpenProviderRequest request;
    request.set_name(toWire(m_provider));
    const auto ctx = m_connection->context();
    auto reader = m_connection->admin().OpenProvider(ctx.get(), request);
    vellumex::ProviderRows message;
    bool first = true;
    while (reader->Read(&message)) {
        // Only the first message's ok flag and column list are read; rows are read from every
        // message, the first included.
        if (first) {
            first = false;
            if (!message.ok()) {
                m_error = fromWire(message.error());
                reader->Finish();
                // A provider refusal is not a transport failure: it returns false with the
                // server's text in m_error.
                return false;
            }
            for (const vellumex::Column& c : message.columns())
                m_columns.emplace_back(fromWire(c.name()), kindOf(c.kind()));
        }
        QString malformed;
        if (!readRowBatch(message, m_columns.size(), m_rows, &malformed)) {
            // A malformed batch cancels the stream so the server stops sending, and the half-read
            // set is closed before throwing.
            ctx->TryCancel();
            reader->Finish();
            close();
            throw RemoteError(malformed);
        }
    }
    const grpc::Status status = reader->Finish();
    // A transport failure at the end still throws, even when rows were read.
    if (!status.ok())
        throw RemoteError(ClientConnection::describe(status));
    if (first) {
        // Answered without rows or columns: the server refused before opening the provider.
        m_error = u"The server did not open provider "_s + m_provider + u'.';
        return false;
    }
    finishOpen();
    return true;
}

bool ClientDataSet::openContents(const QString& text, const QString& where, qint32 userId, int maxRows)
{
    // A content search needs the server, so a local set reports failure.
    if (isLocal())
        return false;
    close();
    vellumex::SearchDocContentsRequest request;
    request.set_ptext(toWire(text));
    request.set_pwhere(toWire(where));
    request.set_pmaxrows(maxRows);
    request.set_puser_id(userId);
    vellumex::ProviderRows reply;
    // Unlike open, the search result arrives in one reply.
    m_connection->call(m_connection->admin(), &vellumex::TdocAdmin::Stub::SearchDocContents, request, reply);
    if (!reply.ok()) {
        m_error = fromWire(reply.error());
        if (m_error.isEmpty()) {
            // Refused before the search ran: the reason is the module's error text.
            vellumex::AdminErrorMessageReply message;
            m_connection->call(m_connection->admin(), &vellumex::TdocAdmin::Stub::ErrorMessage,
                               vellumex::AdminErrorMessageRequest(), message);
            m_error = fromWire(message.result());
        }
        return false;
    }
    for (const vellumex::Column& c : reply.columns())
        m_columns.emplace_back(fromWire(c.name()), kindOf(c.kind()));
    QString malformed;
    if (!readRowBatch(reply, m_columns.size(), m_rows, &malformed)) {
        close();
        throw RemoteError(malformed);
    }
    finishOpen();
    return true;
}

void ClientDataSet::finishOpen()
{
    // Masks set before the columns were known are applied now; masks for columns that are absent
    // stay stored for later opens.
    for (auto& [column, mask] : m_masks) {
        const int c = columnIndex(column);
        if (c >= 0)
            m_columns[size_t(c)].displayMask = mask;
    }
    // Calculated columns always follow the read columns, so their indexes start at the provider's
    // column count.
    for (const ClientColumn& c : m_calculated)
        m_columns.push_back(c);
    for (QVariantList& row : m_rows)
        row.reserve(int(m_columns.size()));
    // Every row starts unchanged.
    m_states.assign(m_rows.size(), RowState{});
    if (!m_calculated.empty()) {
        for (int r = 0; r < recordCount(); ++r) {
            // Each row gets one empty slot per calculated column before calculate fills it; 5 read
            // columns and 2 calculated ones give 7 values.
            for (size_t i = 0; i < m_calculated.size(); ++i)
                m_rows[size_t(r)].append(QVariant());
            calculate(r);
        }
    }
    m_open = true;
}

void ClientDataSet::close()
{
    m_open = false;
    m_error.clear();
    // A local set keeps its columns, since they were given rather than read.
    if (!isLocal())
        m_columns.clear();
    m_rows.clear();
    m_states.clear();
    m_deleted.clear();
}

int ClientDataSet::columnIndex(const QString& name) const
{
    // Names match case-insensitively and the first match wins.
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QVariant ClientDataSet::value(int row, const QString& column) const
{
    return value(row, columnIndex(column));
}

QVariant ClientDataSet::value(int row, int column) const
{
    if (row < 0 || row >= recordCount() || column < 0 || column >= int(m_columns.size()))
        return {};
    // A calculated column is computed at each read from the row's other values instead of being
    // taken from its stored slot.
    if (m_columns[size_t(column)].calculated)
        return calculatedValue(m_columns[size_t(column)].name, rowValues(row));
    return m_rows[size_t(row)].value(column);
}

ClientDataSet::RowValues ClientDataSet::rowValues(int row) const
{
    // The lambda reads through value, so a calculation also sees calculated columns. It holds this
    // set and a row index, so it is only valid while the set lives, and after a sort or delete the
    // index names whatever row is now there.
    return [this, row](const QString& column) {
        return value(row, column);
    };
}

bool ClientDataSet::isCalculated(const QString& column) const
{
    return std::any_of(m_calculated.begin(), m_calculated.end(), [&](const ClientColumn& c) {
        return c.name.compare(column, Qt::CaseInsensitive) == 0;
    });
}

QVariant ClientDataSet::calculatedValue(const QString& column, const RowValues& row) const
{
    for (size_t i = 0; i < m_calculated.size(); ++i) {
        if (m_calculated[i].name.compare(column, Qt::CaseInsensitive) == 0)
            return m_calculations[i](row);
    }
    return {};
}

QVariantMap ClientDataSet::originalOf(int row) const
{
    const RowState& state = m_states[size_t(row)];
    // A row never changed has no snapshot, so its current values are its originals; appended rows
    // have an empty original, and callers skip them.
    return state.original.isEmpty() && state.changed.isEmpty() ? rowAsMap(row) : state.original;
}

QVariantMap ClientDataSet::rowAsMap(int row) const
{
    QVariantMap map;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        // Calculated columns are left out, so they are never sent as keys or restored.
        if (!m_columns[c].calculated)
            map.insert(m_columns[c].name, m_rows[size_t(row)].value(int(c)));
    }
    return map;
}

void ClientDataSet::calculate(int row)
{
    for (size_t i = 0; i < m_calculated.size(); ++i) {
        const int c = columnIndex(m_calculated[i].name);
        // The result is also stored in the row, so the slot matches what value() computes.
        if (c >= 0)
            m_rows[size_t(row)][c] = m_calculations[i](rowValues(row));
    }
}

void ClientDataSet::calculateAll()
{
    for (int r = 0; r < recordCount(); ++r)
        calculate(r);
}

void ClientDataSet::addCalculatedField(const QString& name, ClientColumn::Kind kind, Calculation calculation)
{
    ClientColumn column(name, kind);
    column.calculated = true;
    for (auto& [masked, mask] : m_masks) {
        if (masked.compare(name, Qt::CaseInsensitive) == 0)
            column.displayMask = mask;
    }
    const auto known = std::find_if(m_calculated.begin(), m_calculated.end(), [&](const ClientColumn& c) {
        return c.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    // A name already known replaces only its calculation; its column, kind and mask stay as first
    // added.
    if (known != m_calculated.end()) {
        m_calculations[size_t(known - m_calculated.begin())] = std::move(calculation);
    } else {
        m_calculated.push_back(column);
        m_calculations.push_back(std::move(calculation));
    }
    // On a set not yet opened, the column waits for finishOpen; if a column of that name already
    // exists, no second one is added.
    if (columnIndex(name) < 0 && (m_open || isLocal())) {
        m_columns.push_back(column);
        for (QVariantList& row : m_rows)
            row.append(QVariant());
    }
    calculateAll();
}

void ClientDataSet::setDisplayMask(const QString& column, const QString& mask)
{
    auto known = std::find_if(m_masks.begin(), m_masks.end(), [&](const auto& m) {
        return m.first.compare(column, Qt::CaseInsensitive) == 0;
    });
    // The mask is kept for later opens, given to a pending calculated column, and applied to the
    // current column if there is one.
    if (known != m_masks.end())
        known->second = mask;
    else
        m_masks.emplace_back(column, mask);
    for (ClientColumn& c : m_calculated) {
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            c.displayMask = mask;
    }
    const int c = columnIndex(column);
    if (c >= 0)
        m_columns[size_t(c)].displayMask = mask;
}

QString ClientDataSet::displayText(int row, int column) const
{
    if (column < 0 || column >= int(m_columns.size()))
        return {};
    return ApplyDisplayMask(value(row, column), m_columns[size_t(column)].displayMask);
}

QString ClientDataSet::displayText(int row, const QString& column) const
{
    return displayText(row, columnIndex(column));
}

void ClientDataSet::sortBy(const QString& column, bool ascending)
{
    const int c = columnIndex(column);
    // Unknown columns and sets of fewer than two rows are left as they are.
    if (c < 0 || m_rows.size() < 2)
        return;
    std::vector<size_t> order(m_rows.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // The sort is stable, so equal values keep their order, and it compares stored slots, so a
    // calculated column sorts by its last calculated values. Values 3, 1, 2 sorted ascending give
    // the order 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int k = CompareValues(m_rows[a].value(c), m_rows[b].value(c));
        return ascending ? k < 0 : k > 0;
    });
    std::vector<QVariantList> rows;
    std::vector<RowState> states;
    rows.reserve(order.size());
    states.reserve(order.size());
    // Row states move with their rows, so edits stay attached.
    for (size_t i : order) {
        rows.push_back(std::move(m_rows[i]));
        states.push_back(std::move(m_states[i]));
    }
    m_rows = std::move(rows);
    m_states = std::move(states);
}

int ClientDataSet::appendRow(const QVariantMap& values)
{
    QVariantList row(int(m_columns.size()));
    for (auto it = values.begin(); it != values.end(); ++it) {
        const int c = columnIndex(it.key());
        // Keys that match no column are left out of the row but kept in the change map, so an
        // insert still sends them.
        if (c >= 0)
            row[c] = it.value();
    }
    m_rows.push_back(row);
    // An appended row's changes are all the given values; it has no original.
    m_states.push_back({true, {}, values});
    calculate(recordCount() - 1);
    return recordCount() - 1;
}

bool ClientDataSet::setValue(int row, const QString& column, const QVariant& value)
{
    const int c = columnIndex(column);
    // A new password has no column to show it in; it goes to the server only.
    const bool password = column.compare(u"User_pass"_s, Qt::CaseInsensitive) == 0;
    if (row < 0 || row >= recordCount() || (c < 0 && !password))
        return false;
    if (c >= 0 && m_columns[size_t(c)].calculated)
        return false;
    RowState& state = m_states[size_t(row)];
    // The first change of a read row takes a snapshot, so later changes keep the values as read.
    if (!state.appended && state.changed.isEmpty())
        state.original = rowAsMap(row);
    if (c >= 0)
        m_rows[size_t(row)][c] = value;
    // Changes are keyed by the column's own spelling, or by the given name for a password; setting
    // the same column again overwrites the earlier change.
    state.changed.insert(c >= 0 ? m_columns[size_t(c)].name : column, value);
    calculate(row);
    return true;
}

bool ClientDataSet::deleteRow(int row)
{
    if (row < 0 || row >= recordCount())
        return false;
    // An appended row leaves no trace; a read row is remembered by its original values, so the
    // server can find it.
    if (!m_states[size_t(row)].appended)
        m_deleted.push_back(originalOf(row));
    m_rows.erase(m_rows.begin() + row);
    m_states.erase(m_states.begin() + row);
    return true;
}

bool ClientDataSet::hasChanges() const
{
    if (!m_deleted.empty())
        return true;
    return std::any_of(m_states.begin(), m_states.end(),
                       [](const RowState& s) { return s.appended || !s.changed.isEmpty(); });
}

void ClientDataSet::cancelUpdates()
{
    // Rows go back to what was read: appended ones go, changed ones and deleted ones return.
    std::vector<QVariantMap> originals;
    // Remaining read rows come first in their current order, then deleted rows, so restored rows
    // reappear at the end.
    for (int r = 0; r < recordCount(); ++r) {
        if (!m_states[size_t(r)].appended)
            originals.push_back(originalOf(r));
    }
    originals.insert(originals.end(), m_deleted.begin(), m_deleted.end());
    m_rows.clear();
    m_states.clear();
    m_deleted.clear();
    for (const QVariantMap& original : originals) {
        QVariantList row(int(m_columns.size()));
        // Calculated columns are missing from the originals and come back null until calculateAll
        // fills them.
        for (size_t c = 0; c < m_columns.size(); ++c)
            row[int(c)] = original.value(m_columns[c].name);
        m_rows.push_back(row);
        m_states.push_back({});
    }
    calculateAll();
}

bool ClientDataSet::applyUpdates()
{
    vellumex::ApplyUpdatesRequest request;
    request.set_name(toWire(m_provider));
    // Each change carries its key columns and values, and its changed columns and values, as
    // parallel lists in the maps' key order.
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
    // Deletes go first, keyed by each row's full original values.
    for (const QVariantMap& original : m_deleted)
        add(vellumex::RowChange::DELETE, original, {});
    // Inserts and updates follow in row order; an update is keyed by every original non-calculated
    // value and carries only the changed columns.
    for (const RowState& s : m_states) {
        if (s.appended)
            add(vellumex::RowChange::INSERT, {}, s.changed);
        else if (!s.changed.isEmpty())
            add(vellumex::RowChange::UPDATE, s.original, s.changed);
    }
    // With no changes, no call is made.
    if (request.changes_size() == 0)
        return true;
    // A local set accepts its changes without a server.
    if (isLocal()) {
        m_deleted.clear();
        m_states.assign(m_rows.size(), RowState{});
        return true;
    }
    vellumex::ApplyUpdatesReply reply;
    m_connection->call(m_connection->admin(), &vellumex::TdocAdmin::Stub::ApplyUpdates, request, reply);
    // On refusal the pending changes stay, so they can be retried or cancelled.
    if (!reply.ok()) {
        m_error = fromWire(reply.error());
        return false;
    }
    m_deleted.clear();
    // After success every row counts as read and unchanged.
    m_states.assign(m_rows.size(), RowState{});
    return true;
}
