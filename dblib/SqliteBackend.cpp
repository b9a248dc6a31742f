/*
 * Implements the database backend over one SQLite file. open configures the connection, registers
 * vx_fold and switches to WAL. execute and visitRows each run one statement through a cache of
 * prepared statements keyed by their SQL text. A Lease takes the statement out of the cache for
 * the call and puts it back, reset and unbound, when the call ends, even if it throws. Values are
 * bound by QVariant type and read back by SQLite storage class. Writes start with BEGIN IMMEDIATE,
 * and readyForReuse rolls back any transaction a previous user left open.
 */
#include "DbBackend.h"
#include "SqlDialect.h"
#include "TextFold.h"

#include <QHash>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// SQL side of FoldText. NULL stays NULL; any other value is read as UTF-16 text and folded. The
// byte count is halved to get UTF-16 units, so 10 bytes give 5 characters. SQLITE_TRANSIENT makes
// SQLite copy the result before the local QString is destroyed.
void foldFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = static_cast<const char16_t*>(sqlite3_value_text16(args[0]));
    const int bytes = sqlite3_value_bytes16(args[0]);
    const QString folded = FoldText(QString::fromUtf16(text, bytes / 2));
    sqlite3_result_text16(context, folded.utf16(), int(folded.size() * 2), SQLITE_TRANSIENT);
}

// Substring tests on the declared type run in order, so "INTEGER" is Integer, "VARCHAR" is Text
// and "NUMERIC" is Float. A declared type that matches none of them, or a column with no declared
// type, falls back to the storage class of the current value, with NULL and blobs reported as
// Text.
DbColumnKind kindOfDeclared(const char* declared, int valueType)
{
    if (declared) {
        const QByteArray d = QByteArray(declared).toUpper();
        if (d.contains("INT"))
            return DbColumnKind::Integer;
        if (d.contains("CHAR") || d.contains("TEXT"))
            return DbColumnKind::Text;
        if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB") || d.contains("NUM"))
            return DbColumnKind::Float;
    }
    switch (valueType) {
    case SQLITE_INTEGER:
        return DbColumnKind::Integer;
    case SQLITE_FLOAT:
        return DbColumnKind::Float;
    default:
        return DbColumnKind::Text;
    }
}

// One SQLite file in WAL mode. The folding function is registered on every connection, because a
// connection without it cannot touch the tables whose indexes use it.
class SqliteBackend final : public DbBackend
{
public:
    ~SqliteBackend() override { close(); }

    void open(const ConnectionParams& params) override
    {
        // Any earlier connection and its cached statements are dropped first, so a second open
        // replaces the first.
        close();
        const QByteArray path = params.database.toUtf8();
        sqlite3* db = nullptr;
        // A connection serves one thread at a time (its kept statements are not shared either),
        // so SQLite's lock around every call on it, a lock and an unlock per value read, is left out.
        const int rc = sqlite3_open_v2(
            path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // A failed open may still return a handle that carries the message and must be closed;
            // a null handle means SQLite could not allocate one.
            const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : u"out of memory"_s;
            sqlite3_close(db);
            throw DbError(u"Cannot open "_s + params.database + u": "_s + message);
        }
        m_db = db;
        sqlite3_extended_result_codes(m_db, 1);
        // Waits up to 60 seconds for another connection's lock before a statement fails as busy.
        sqlite3_busy_timeout(m_db, 60'000);
        // Deterministic is required for the function to appear in indexes on expressions, which
        // the folded-name indexes rely on.
        sqlite3_create_function_v2(m_db, "vx_fold", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                   nullptr, foldFunction, nullptr, nullptr, nullptr);
        try {
            execute(u"PRAGMA journal_mode=WAL"_s, {});
            execute(u"PRAGMA synchronous=FULL"_s, {});
        } catch (...) {
            close();
            throw;
        }
    }

    void close() override
    {
        for (sqlite3_stmt* stmt : std::as_const(m_prepared))
            sqlite3_finalize(stmt);
        m_prepared.clear();
        if (m_db) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
        }
    }

    bool isOpen() const override { return m_db != nullptr; }
    const SqlDialect& dialect() const override { return DialectFor(DbBackendKind::SQLite); }

    // rowsAffected is sqlite3_changes64 for statements without result columns and the row count
    // otherwise. An UPDATE that touches 3 rows gives 3; a SELECT that returns 2 rows gives 2.
    DbResult execute(const QString& sql, const QVariantList& params) override
    {
        if (!m_db)
            throw DbError(u"The database is not open."_s);
        // The lease exists before binding and stepping, so its destructor puts the statement back
        // even when bindAll or a step throws.
        Lease lease{*this, sql, prepared(sql)};
        sqlite3_stmt* stmt = lease.stmt;
        // Text holding no statement prepares to a null handle; it returns an empty result instead
        // of failing.
        if (!stmt)
            return {}; // only blanks or a comment
        bindAll(stmt, params);

        DbResult result;
        int columnCount = 0;
        for (;;) {
            const int rc = sqlite3_step(stmt);
            // A kept statement is prepared again within the step when the schema changed since,
            // so its columns are read only now.
            columnCount = sqlite3_column_count(stmt);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                throw DbError(lastError());
            if (result.columns.empty() && columnCount > 0)
                describeColumns(stmt, columnCount, result);
            QVariantList row;
            row.reserve(columnCount);
            for (int c = 0; c < columnCount; ++c)
                row.append(value(stmt, c));
            result.rows.push_back(std::move(row));
        }
        // A query that returns no rows still gets its column names here, with kinds taken from the
        // declared types because no value is present.
        if (result.columns.empty() && columnCount > 0)
            describeColumns(stmt, columnCount, result);
        result.rowsAffected = columnCount == 0 ? sqlite3_changes64(m_db) : qint64(result.rows.size());
        return result;
    }

    void visitRows(const QString& sql, const QVariantList& params, const DbRowVisitor& visit) override
    {
        if (!m_db)
            throw DbError(u"The database is not open."_s);
        Lease lease{*this, sql, prepared(sql)};
        sqlite3_stmt* stmt = lease.stmt;
        if (!stmt)
            return;
        bindAll(stmt, params);
        // The same view is passed for every row and reads the statement's current step, so a
        // visitor must read what it needs before it returns.
        const StatementRow row{stmt};
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE)
                return;
            if (rc != SQLITE_ROW)
                throw DbError(lastError());
            visit(row);
        }
    }

    void beginWrite() override { execute(u"BEGIN IMMEDIATE"_s, {}); }
    void commit() override { execute(u"COMMIT"_s, {}); }
    void rollback() override
    {
        // ROLLBACK with no open transaction is an error in SQLite, so it runs only when one is
        // open, e.g. after SQLite has already ended the transaction itself.
        if (inTransaction())
            execute(u"ROLLBACK"_s, {});
    }
    bool inTransaction() const override { return m_db && !sqlite3_get_autocommit(m_db); }
    void lockForIds(const QString&) override {} // BEGIN IMMEDIATE already holds the write lock

    // A connection is reusable only if it is open and no transaction survives the rollback; a
    // failing rollback marks it unusable instead of throwing.
    bool readyForReuse() override
    {
        if (!m_db)
            return false;
        try {
            rollback();
        } catch (const DbError&) {
            return false;
        }
        return !inTransaction();
    }

    QStringList tableNames() override
    {
        // The prefix test leaves out SQLite's internal tables such as sqlite_sequence.
        return firstColumn(execute(u"SELECT name FROM sqlite_master WHERE type = 'table' "
                                   u"AND name NOT LIKE 'sqlite%' ORDER BY name"_s,
                                   {}));
    }
    QStringList columnNames(const QString& table) override
    {
        return firstColumn(execute(u"SELECT name FROM pragma_table_info(?)"_s, {table}));
    }
    QStringList indexNames(const QString& table) override
    {
        return firstColumn(execute(u"SELECT name FROM pragma_index_list(?)"_s, {table}));
    }

private:
    // Statements are kept prepared by their text: an added document runs the same few dozen
    // statements every time, and preparing them anew cost more than running them.
    static constexpr qsizetype MaxPrepared = 200;

    // A prepared statement taken out of the cache for one execution; it goes back reset, with
    // its values cleared, whether the execution succeeded or not.
    struct Lease
    {
        SqliteBackend& backend;
        const QString& sql;
        sqlite3_stmt* stmt;
        // The cache is emptied entirely when it is full, not trimmed by one entry, so it never
        // holds more than MaxPrepared statements. For example, returning a statement while 200
        // others are cached finalizes all 200 and leaves it alone in the cache.
        ~Lease()
        {
            if (!stmt)
                return;
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            if (backend.m_prepared.size() >= MaxPrepared) {
                for (sqlite3_stmt* old : std::as_const(backend.m_prepared))
                    sqlite3_finalize(old);
                backend.m_prepared.clear();
            }
            backend.m_prepared.insert(sql, stmt);
        }
    };

    // The statement for this text: the cached one when there is one, else newly prepared. A text
    // holding more than one statement is refused.
    sqlite3_stmt* prepared(const QString& sql)
    {
        // Taking the statement out of the cache means a nested call with the same text, such as
        // one from a visitor, prepares its own copy instead of stepping the one in use.
        if (sqlite3_stmt* cached = m_prepared.take(sql))
            return cached;
        sqlite3_stmt* stmt = nullptr;
        const void* tail = nullptr;
        // The length is given in bytes, twice the UTF-16 unit count. PERSISTENT tells SQLite the
        // statement will be kept for reuse.
        if (sqlite3_prepare16_v3(m_db, sql.utf16(), int(sql.size() * 2), SQLITE_PREPARE_PERSISTENT, &stmt,
                                 &tail) != SQLITE_OK)
            throw DbError(lastError());
        // tail points just past the first statement, so its distance from the start is the number
        // of UTF-16 units consumed. Anything other than blanks after that point is a second
        // statement.
        const qsizetype consumed =
            (static_cast<const char16_t*>(tail) - reinterpret_cast<const char16_t*>(sql.utf16()));
        if (!sql.mid(consumed).trimmed().isEmpty()) {
            sqlite3_finalize(stmt);
            throw DbError(u"Only one statement may be run at a time."_s);
        }
        return stmt;
    }

    // The current row of a stepped statement.
    struct StatementRow final : DbRowView
    {
        explicit StatementRow(sqlite3_stmt* s) : stmt(s) {}
        bool isNull(int c) const override { return sqlite3_column_type(stmt, c) == SQLITE_NULL; }
        qint64 integer(int c) const override { return sqlite3_column_int64(stmt, c); }
        // The view points into SQLite's own buffer and is valid only until the next step; a NULL
        // column gives an empty view.
        QByteArrayView utf8(int c) const override
        {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            return text ? QByteArrayView(text, sqlite3_column_bytes(stmt, c)) : QByteArrayView();
        }
        sqlite3_stmt* stmt;
    };

    QString lastError() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

    void bindAll(sqlite3_stmt* stmt, const QVariantList& params)
    {
        // A count mismatch is refused before anything is bound, so a missing value is never bound
        // as NULL without notice.
        if (sqlite3_bind_parameter_count(stmt) != params.size())
            throw DbError(
                u"The statement expects %1 values, %2 were given."_s.arg(sqlite3_bind_parameter_count(stmt))
                    .arg(params.size()));
        for (int i = 0; i < params.size(); ++i)
            bind(stmt, i + 1, params.at(i));
    }

    static QStringList firstColumn(const DbResult& result)
    {
        QStringList names;
        for (const auto& row : result.rows)
            names.append(row.value(0).toString());
        return names;
    }

    static void describeColumns(sqlite3_stmt* stmt, int count, DbResult& result)
    {
        for (int c = 0; c < count; ++c) {
            const auto* name = static_cast<const char16_t*>(sqlite3_column_name16(stmt, c));
            result.columns.push_back(
                {QString::fromUtf16(name),
                 kindOfDeclared(sqlite3_column_decltype(stmt, c), sqlite3_column_type(stmt, c))});
        }
    }

    // Every integer type is bound as a 64-bit integer and byte arrays as blobs. Any other type is
    // bound as the text QVariant::toString gives. SQLITE_TRANSIENT makes SQLite copy the data,
    // since the temporaries end with their case.
    void bind(sqlite3_stmt* stmt, int index, const QVariant& v)
    {
        int rc = SQLITE_OK;
        // An invalid QVariant and a typed null both bind SQL NULL.
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(stmt, index);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(stmt, index, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
                rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, index, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                rc = sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QString text = v.toString();
                rc = sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            throw DbError(lastError());
    }

    // Integers come back as qint64 whatever the column declares, and text is read as UTF-16 with
    // the byte count halved. NULL comes back as an invalid QVariant.
    static QVariant value(sqlite3_stmt* stmt, int c)
    {
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
            return qint64(sqlite3_column_int64(stmt, c));
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt, c);
        case SQLITE_TEXT: {
            const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, c));
            return QString::fromUtf16(text, sqlite3_column_bytes16(stmt, c) / 2);
        }
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                              sqlite3_column_bytes(stmt, c));
        default:
            return {};
        }
    }

    sqlite3* m_db = nullptr;
    // Holds only statements that are not in use, keyed by their exact SQL text; a leased statement
    // is absent until its Lease ends.
    QHash<QString, sqlite3_stmt*> m_prepared;
};

} // namespace

// The class sits in an anonymous namespace, so this function is the only way to create it.
std::unique_ptr<DbBackend> MakeSqliteBackend()
{
    return std::make_unique<SqliteBackend>();
}
