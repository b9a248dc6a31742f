/*
 * Implements the archive gateway. Every public operation first checks Connected(); it then reaches
 * the database through backend(), which either returns the gateway's own connection or, for a
 * pooled gateway that has been opened, borrows one from the pool on first use. release() gives
 * that connection back once no transaction is open on it. Table and column names pass through
 * requireTable/requireColumn, and the SQL always uses the canonical names from the schema
 * definition. Most operations catch DbError into m_errorMessage through fail() and return a
 * neutral value. Datasets register themselves here so that Close, the destructor and Refresh can
 * reach them.
 */
#include "Tx11AdoConnection.h"

#include "ArchiveSchema.h"
#include "ConnectionPool.h"
#include "DbBackend.h"
#include "Messages.h"
#include "SqlDialect.h"
#include "Tx11AdoDataSet.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Table and column names come from the server's own code; they must name the archive's tables
// and columns, so no text from elsewhere can reach the SQL through them.
const TableDef& requireTable(const QString& table)
{
    // Any DbError thrown here is caught by the calling operation and recorded through fail(), so
    // an unknown name surfaces as a neutral result.
    const TableDef* def = FindArchiveTable(table);
    if (!def)
        throw DbError(u"Unknown table \""_s + table + u'"');
    return *def;
}

const ColumnDef& requireColumn(const TableDef& table, const QString& field)
{
    const ColumnDef* column = table.column(field);
    if (!column)
        throw DbError(u"Unknown column \""_s + field + u"\" of table "_s + table.name);
    return *column;
}

// Passes each alias that aggregate() uses to RegisterArchiveSpelling once, during static
// initialisation; the bool exists only so that the lambda runs.
const bool g_aliasesKnown = [] {
    for (const char16_t* alias : {u"The_Total_Count", u"The_Max_Value", u"The_Min_Value", u"The_Sum_Amount"})
        RegisterArchiveSpelling(QString::fromUtf16(alias));
    return true;
}();

// Worked cases: "" becomes "0" and then "1". "A" has a non-digit last character, so it gets "1"
// appended ("A1"). "A7" becomes "A8". "A9" turns its 9 into "1" and appends "0" ("A10"). The
// characters before the last one are never changed.
QString stepLastCharacter(QString text)
{
    if (text.isEmpty())
        text = u"0"_s;
    const QChar last = text.back();
    if (last < u'0' || last > u'9')
        return text + u'1';
    if (last == u'9') {
        text.back() = u'1';
        return text + u'0';
    }
    text.back() = QChar(last.unicode() + 1);
    return text;
}

} // namespace

// The parentheses keep an OR inside the criteria from binding with anything the caller appends
// after the clause.
QString WhereClause(const BoundSql& criteria)
{
    return criteria.isEmpty() ? QString() : u"WHERE ("_s + criteria.sql + u')';
}

Tx11AdoConnection::Tx11AdoConnection() = default;

Tx11AdoConnection::Tx11AdoConnection(ConnectionParams params) : m_params(std::move(params)) {}

Tx11AdoConnection::Tx11AdoConnection(std::shared_ptr<ConnectionPool> pool)
    : m_params(pool->params()), m_pool(std::move(pool))
{}

// Datasets are closed before the rollback. Rollback errors are swallowed because a destructor must
// not throw. The borrowed connection goes back to the pool with no transaction left open on it.
Tx11AdoConnection::~Tx11AdoConnection()
{
    for (Tx11AdoDataSet* dataSet : m_dataSets)
        dataSet->close();
    if (m_backend) {
        try {
            m_backend->rollback();
        } catch (const DbError&) {
        }
    }
    if (m_pool && m_backend)
        m_pool->giveBack(std::move(m_backend));
}

// Borrows only after Open() has set m_poolOpen, so a pooled gateway that was never opened fails
// here instead of taking a pool connection. acquire may throw.
DbBackend& Tx11AdoConnection::backend()
{
    if (!m_backend && m_pool && m_poolOpen)
        m_backend = m_pool->acquire();
    if (!m_backend)
        throw DbError(u"The archive database is not connected."_s);
    return *m_backend;
}

void Tx11AdoConnection::hold()
{
    backend();
}

// A connection with an open transaction is kept, so the commit or rollback later runs on the same
// connection that began the transaction.
void Tx11AdoConnection::release()
{
    if (m_pool && m_backend && !m_backend->inTransaction())
        m_pool->giveBack(std::move(m_backend));
}

// Closes first, so a connection opened under the old parameters is never used under the new ones.
void Tx11AdoConnection::setParams(ConnectionParams params)
{
    Close();
    m_params = std::move(params);
}

bool Tx11AdoConnection::fail(const QString& message)
{
    m_errorMessage = message;
    return false;
}

// For a gateway with its own connection, the backend is stored only after open() succeeds. A
// failed open therefore leaves m_backend empty, and Connected() stays false.
bool Tx11AdoConnection::Open()
{
    if (Connected()) {
        ++m_totalUsers;
        return true;
    }
    if (m_pool) {
        // The connection is borrowed when an operation needs it.
        m_poolOpen = true;
        ++m_totalUsers;
        return true;
    }
    try {
        auto backend = MakeBackend(m_params.backend);
        backend->open(m_params);
        m_backend = std::move(backend);
    } catch (const DbError& e) {
        return fail(e.message());
    }
    ++m_totalUsers;
    return true;
}

// The credentials are replaced only while disconnected; an already-connected gateway just counts
// one more user.
bool Tx11AdoConnection::Open(const QString& userId, const QString& password)
{
    if (!Connected()) {
        m_params.user = userId;
        m_params.password = password;
    }
    return Open();
}

// Each call ends the connection outright, whatever TotalUsers says. The count only drops by one
// and never goes below zero.
void Tx11AdoConnection::Close()
{
    if (!Connected())
        return;
    for (Tx11AdoDataSet* dataSet : m_dataSets)
        dataSet->close();
    if (m_backend) {
        try {
            m_backend->rollback();
        } catch (const DbError&) {
        }
    }
    if (m_pool) {
        m_poolOpen = false;
        if (m_backend)
            m_pool->giveBack(std::move(m_backend));
    } else {
        m_backend->close();
        m_backend.reset();
    }
    m_totalUsers = std::max(0, m_totalUsers - 1);
}

// A pooled gateway counts as connected from Open() to Close(), even while it holds no borrowed
// connection.
bool Tx11AdoConnection::Connected() const
{
    if (m_pool)
        return m_poolOpen;
    return m_backend && m_backend->isOpen();
}

void Tx11AdoConnection::setConnected(bool connected)
{
    if (connected)
        Open();
    else
        Close();
}

const SqlDialect& Tx11AdoConnection::dialect() const
{
    return DialectFor(m_params.backend);
}

// Unlike the neutral-result operations, query and visitRows throw when disconnected, so the
// layer's own modules always see the failure.
DbResult Tx11AdoConnection::query(const QString& sql, const QVariantList& params)
{
    if (!Connected())
        throw DbError(u"The archive database is not connected."_s);
    return backend().execute(sql, params);
}

void Tx11AdoConnection::visitRows(const QString& sql, const QVariantList& params, const DbRowVisitor& visit)
{
    if (!Connected())
        throw DbError(u"The archive database is not connected."_s);
    backend().visitRows(sql, params, visit);
}

// Returns false when disconnected without recording any message, as the header promises.
bool Tx11AdoConnection::Exec(const QString& sql, const QVariantList& params)
{
    if (!Connected())
        return false;
    try {
        backend().execute(sql, params);
        return true;
    } catch (const DbError& e) {
        return fail(e.message());
    }
}

// Blank statements are skipped. On a failure m_errorMessage holds that statement's error.
bool Tx11AdoConnection::Exec(const QStringList& statements)
{
    if (!Connected())
        return false;
    for (const QString& statement : statements) {
        if (statement.trimmed().isEmpty())
            continue;
        if (!Exec(statement))
            return false;
    }
    return true;
}

// The return values differ by case. A disconnected gateway gives an invalid QVariant. A missing
// row, a null value or a caught error gives qint64 0, so callers cannot tell those three apart.
QVariant Tx11AdoConnection::DLookup(const QString& table, const QString& field, const BoundSql& criteria)
{
    if (!Connected())
        return {};
    try {
        const TableDef& def = requireTable(table);
        const ColumnDef& column = requireColumn(def, field);
        const DbResult r = backend().execute(u"SELECT "_s + column.name + u" FROM "_s + def.name + u' ' +
                                                 WhereClause(criteria) + u" LIMIT 1"_s,
                                             criteria.params);
        if (!r.rows.empty() && r.rows.front().value(0).isValid())
            return r.rows.front().value(0);
    } catch (const DbError& e) {
        fail(e.message());
    }
    return qint64(0);
}

// The caller presizes values to the expected column count; for example, a list of two entries for
// a two-column query. On success the first row replaces the list.
bool Tx11AdoConnection::DLookup(const BoundSql& query, QVariantList& values)
{
    auto dataSet = OpenRecordSet(query, true);
    if (!dataSet || dataSet->isEmpty())
        return false;
    if (int(dataSet->columns().size()) != values.size()) {
        ShowError(u"DLookup: number of fields not the same as output array."_s);
        return false;
    }
    values = dataSet->rows().front();
    return true;
}

// function and alias come only from the fixed calls below. For example, DCount("X", c) runs
// "SELECT COUNT(*) AS The_Total_Count FROM X WHERE (c)". An empty field becomes "*".
QVariant Tx11AdoConnection::aggregate(const QString& function, const QString& alias, const QString& table,
                                      const QString& field, const BoundSql& criteria)
{
    if (!Connected())
        return {};
    try {
        const TableDef& def = requireTable(table);
        const QString argument = field.isEmpty() ? u"*"_s : requireColumn(def, field).name;
        const DbResult r = backend().execute(u"SELECT "_s + function + u'(' + argument + u") AS "_s + alias +
                                                 u" FROM "_s + def.name + u' ' + WhereClause(criteria),
                                             criteria.params);
        if (!r.rows.empty() && r.rows.front().value(0).isValid())
            return r.rows.front().value(0);
    } catch (const DbError& e) {
        fail(e.message());
    }
    return qint64(0);
}

qint64 Tx11AdoConnection::DCount(const QString& table, const BoundSql& criteria)
{
    return aggregate(u"COUNT"_s, u"The_Total_Count"_s, table, QString(), criteria).toLongLong();
}

QVariant Tx11AdoConnection::DMax(const QString& table, const QString& field, const BoundSql& criteria)
{
    return aggregate(u"MAX"_s, u"The_Max_Value"_s, table, field, criteria);
}

QVariant Tx11AdoConnection::DMin(const QString& table, const QString& field, const BoundSql& criteria)
{
    return aggregate(u"MIN"_s, u"The_Min_Value"_s, table, field, criteria);
}

// The connection is checked here as well, so a disconnected gateway yields an invalid value rather
// than the text "0".
QVariant Tx11AdoConnection::DSum(const QString& table, const QString& field, const BoundSql& criteria)
{
    if (!Connected())
        return {};
    const QVariant sum = aggregate(u"SUM"_s, u"The_Sum_Amount"_s, table, field, criteria);
    return sum.toString().isEmpty() ? QVariant(u"0"_s) : sum;
}

// FieldExists reads the live column list of the database, case-insensitively, so the throw
// reflects the actual schema. A stored text "0" also reads as empty, the same as not found.
QString Tx11AdoConnection::NameLookup(const QString& table, const BoundSql& criteria,
                                      const QString& englishField, const QString& arabicField,
                                      bool rightToLeft)
{
    const QString field = rightToLeft ? arabicField : englishField;
    if (!FieldExists(table, field)) {
        throw DbError(
            rightToLeft
                ? u"ربما أحد أو كلا الحقلين ["_s + arabicField + u"] و ["_s + englishField + u"] غير موجود."_s
                : u"Either ["_s + arabicField + u"] or ["_s + englishField + u"] field doesn't exist."_s);
    }
    const QString value = DLookup(table, field, criteria).toString();
    return value == u"0"_s ? QString() : value;
}

// The lock is taken before MAX is read, so two writers inside transactions cannot read the same
// maximum. Outside a transaction, lockForKeys does nothing. On an empty table, MAX is null: an
// integer column gives 0 + 1 = 1, and a text column steps "" to "1". Column types not listed in
// the switch give an invalid value.
QVariant Tx11AdoConnection::GetNextID(const QString& table, const QString& field, const BoundSql& criteria)
{
    if (!Connected())
        return {};
    try {
        const TableDef& def = requireTable(table);
        const ColumnDef& column = requireColumn(def, field);
        lockForKeys(def.name);
        const DbResult r = backend().execute(u"SELECT MAX("_s + column.name + u") FROM "_s + def.name + u' ' +
                                                 WhereClause(criteria),
                                             criteria.params);
        const QVariant max = r.rows.empty() ? QVariant() : r.rows.front().value(0);
        switch (column.type) {
        case ColumnType::Text:
        case ColumnType::LongText:
            return stepLastCharacter(max.toString());
        case ColumnType::Integer:
        case ColumnType::SmallInt:
        case ColumnType::Bit:
            return max.toLongLong() + 1;
        }
    } catch (const DbError& e) {
        fail(e.message());
    }
    return {};
}

std::unique_ptr<Tx11AdoDataSet> Tx11AdoConnection::OpenRecordSet(const BoundSql& query, bool readOnly)
{
    if (!Connected())
        return nullptr;
    auto dataSet = std::make_unique<Tx11AdoDataSet>(*this, query, readOnly);
    try {
        dataSet->open();
    } catch (const DbError& e) {
        // The SQL is appended after the error text so the failing statement can be seen in
        // ErrorMessage.
        fail(e.message() + u"\r\n"_s + query.sql);
        return nullptr;
    }
    return dataSet;
}

// Shared by the three name lists. A backend error gives an empty list, which makes the Exists
// tests below answer false.
QStringList Tx11AdoConnection::names(const std::function<QStringList(DbBackend&)>& list)
{
    if (!Connected())
        return {};
    try {
        return list(backend());
    } catch (const DbError& e) {
        fail(e.message());
        return {};
    }
}

QStringList Tx11AdoConnection::TableNames()
{
    return names([](DbBackend& b) { return b.tableNames(); });
}

QStringList Tx11AdoConnection::FieldNames(const QString& table)
{
    return names([&](DbBackend& b) { return b.columnNames(table); });
}

QStringList Tx11AdoConnection::IndexNames(const QString& table)
{
    return names([&](DbBackend& b) { return b.indexNames(table); });
}

bool Tx11AdoConnection::TableExists(const QString& table)
{
    return TableNames().contains(table, Qt::CaseInsensitive);
}

bool Tx11AdoConnection::FieldExists(const QString& table, const QString& field)
{
    return FieldNames(table).contains(field, Qt::CaseInsensitive);
}

bool Tx11AdoConnection::IndexExists(const QString& table, const QString& index)
{
    return IndexNames(table).contains(index, Qt::CaseInsensitive);
}

QString Tx11AdoConnection::settingText(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? u"True"_s : u"False"_s;
    return value.toString();
}

// A missing row is created through SaveSetting; its DbError is caught here and recorded. Inside an
// outer transaction, that insert joins the outer transaction.
QVariant Tx11AdoConnection::ReadSetting(int settingId, const QVariant& defaultValue)
{
    if (!Connected())
        return defaultValue;
    QVariant result = defaultValue;
    try {
        const DbResult r =
            backend().execute(u"SELECT Setting_value FROM Settings WHERE Setting_id = ?"_s, {settingId});
        if (r.rows.empty())
            SaveSetting(settingId, QString(), defaultValue);
        else
            result = r.rows.front().value(0);
    } catch (const DbError& e) {
        fail(e.message());
    }
    if (!result.isValid() || result.toString().isEmpty())
        return defaultValue;
    return result;
}

// An UPDATE, then an INSERT when no row matched, runs the same on both engines. Both statements
// run in one transaction, so a failure leaves the row unchanged. A non-empty name is kept.
void Tx11AdoConnection::SaveSetting(int settingId, const QString& settingName, const QVariant& value)
{
    const QString text = settingText(value);
    std::optional<DbError> error;
    const bool done = Transaction([&] {
        const DbResult updated =
            query(u"UPDATE Settings SET Setting_value = ?, Setting_name = CASE WHEN "
                  u"Setting_name IS NULL OR Setting_name = '' THEN ? ELSE Setting_name END "
                  u"WHERE Setting_id = ?"_s,
                  {text, settingName, settingId});
        if (updated.rowsAffected == 0)
            query(u"INSERT INTO Settings (Setting_id, Setting_name, Setting_value) VALUES (?, ?, ?)"_s,
                  {settingId, settingName, text});
    });
    if (!done)
        throw DbError(m_errorMessage);
}

// Datasets that are not open are skipped. A failed requery leaves that dataset's earlier rows and
// does not stop the others.
void Tx11AdoConnection::Refresh()
{
    for (Tx11AdoDataSet* dataSet : m_dataSets) {
        if (!dataSet->isOpen())
            continue;
        try {
            dataSet->requery();
        } catch (const DbError&) {
        }
    }
}

// tryAcquire does not wait for a connection. The new gateway's m_poolOpen is set directly instead
// of through Open(), so its TotalUsers stays 0.
std::unique_ptr<Tx11AdoConnection> Tx11AdoConnection::spare()
{
    if (!m_pool || !m_poolOpen || inTransaction())
        return nullptr;
    std::unique_ptr<DbBackend> backend = m_pool->tryAcquire();
    if (!backend)
        return nullptr;
    auto other = std::make_unique<Tx11AdoConnection>(m_pool);
    other->m_poolOpen = true;
    other->m_backend = std::move(backend);
    return other;
}

bool Tx11AdoConnection::inTransaction() const
{
    return m_backend && m_backend->inTransaction();
}

// inTransaction() requires a held connection, so this call never borrows one. Outside a
// transaction, even the table name goes unchecked.
void Tx11AdoConnection::lockForKeys(const QString& table)
{
    if (Connected() && inTransaction())
        m_backend->lockForIds(requireTable(table).name);
}

// A nested call runs work without catching anything, so its exceptions reach the outer
// Transaction, which rolls back the whole unit. Rollback errors are swallowed so that the original
// error is the one reported. The afterCommit hook runs only after a successful commit. If the hook
// fails, the result is false even though the work stays committed.
bool Tx11AdoConnection::Transaction(const std::function<void()>& work)
{
    if (!Connected())
        return fail(u"The archive database is not connected."_s);
    if (inTransaction()) {
        work(); // the outer transaction commits or rolls back
        return true;
    }
    try {
        backend().beginWrite();
    } catch (const DbError& e) {
        return fail(e.message());
    }
    try {
        work();
        m_backend->commit();
    } catch (const DbError& e) {
        try {
            m_backend->rollback();
        } catch (const DbError&) {
        }
        return fail(e.message());
    } catch (...) {
        try {
            m_backend->rollback();
        } catch (const DbError&) {
        }
        throw;
    }
    if (m_afterCommit) {
        try {
            m_afterCommit();
        } catch (const DbError& e) {
            return fail(e.message());
        }
    }
    return true;
}

void Tx11AdoConnection::registerDataSet(Tx11AdoDataSet* dataSet)
{
    m_dataSets.push_back(dataSet);
}

// std::erase removes every occurrence of the pointer, so a dataset registered twice is fully
// forgotten.
void Tx11AdoConnection::unregisterDataSet(Tx11AdoDataSet* dataSet)
{
    std::erase(m_dataSets, dataSet);
}
