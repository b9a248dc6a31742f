#include "ArchiveSchema.h"
#include "DbBackend.h"
#include "SqlDialect.h"

#include <QRegularExpression>

#include <libpq-fe.h>

#include <charconv>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// PostgreSQL type oids the archive's columns and aggregates come back as.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700;
// The advisory lock every writing transaction holds ("VXWR").
constexpr qint64 kWriteLockKey = 0x56585752;

struct ResultDeleter
{
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, ResultDeleter>;

// Rewrites the common dialect's "?" placeholders as $1, $2, … outside quoted text.
QString numberPlaceholders(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            out += u'$' + QString::number(++n);
            continue;
        }
        out += c;
    }
    return out;
}

// PostgreSQL takes a backslash in a LIKE pattern as an escape; the other engines, and the
// archive's users, take it as a character. Patterns of the folded comparison say so, unless they
// name an escape character of their own.
QString literalBackslashInLike(const QString& sql)
{
    static const QRegularExpression pattern(u"(LIKE vx_fold\\(\\$\\d+\\))(?! ESCAPE)"_s);
    QString out = sql;
    return out.replace(pattern, u"\\1 ESCAPE ''"_s);
}

DbColumnKind kindOf(Oid type)
{
    switch (type) {
    case kInt2:
    case kInt4:
    case kInt8:
        return DbColumnKind::Integer;
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return DbColumnKind::Float;
    case kBool:
        return DbColumnKind::Bool;
    default:
        return DbColumnKind::Text;
    }
}

// A value's text as a whole number; 0 when it is none.
qint64 wholeNumber(const char* text, int length)
{
    qint64 value = 0;
    std::from_chars(text, text + length, value);
    return value;
}

QVariant valueOf(const PGresult* r, int row, int col, Oid type)
{
    if (PQgetisnull(r, row, col))
        return {};
    const char* text = PQgetvalue(r, row, col);
    switch (type) {
    case kInt2:
    case kInt4:
    case kInt8:
        return wholeNumber(text, PQgetlength(r, row, col));
    case kNumeric: {
        // Sums of integer columns arrive as numeric; keep whole numbers whole.
        const QByteArray t(text);
        return t.contains('.') ? QVariant(t.toDouble()) : QVariant(t.toLongLong());
    }
    case kFloat4:
    case kFloat8:
        return QByteArray(text).toDouble();
    case kBool:
        return text[0] == 't';
    default:
        return QString::fromUtf8(text, PQgetlength(r, row, col));
    }
}

QByteArray paramText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? "1" : "0";
    case QMetaType::Double:
    case QMetaType::Float:
        return QByteArray::number(v.toDouble(), 'g', 17);
    default:
        return v.toString().toUtf8();
    }
}

// The engine folds unquoted names to lower case; results and name lists are given back in the
// archive's own spelling so both backends answer alike.
QString spelled(const char* name)
{
    return ArchiveSpelling(QString::fromUtf8(name));
}

// A connection to one PostgreSQL database. After a failed statement inside a transaction the
// engine refuses everything until rollback; the backend remembers that, so commit becomes a
// rollback and reports the first error.
class PgBackend final : public DbBackend
{
public:
    ~PgBackend() override { close(); }

    void open(const ConnectionParams& params) override
    {
        close();
        const QByteArray host = params.host.toUtf8(), port = QByteArray::number(params.port),
                         db = params.database.toUtf8(), user = params.user.toUtf8(),
                         password = params.password.toUtf8();
        std::vector<const char*> keys, values;
        auto add = [&](const char* k, const QByteArray& v) {
            if (!v.isEmpty()) {
                keys.push_back(k);
                values.push_back(v.constData());
            }
        };
        add("host", host);
        if (params.port > 0)
            add("port", port);
        add("dbname", db);
        add("user", user);
        add("password", password);
        keys.push_back("client_encoding");
        values.push_back("UTF8");
        keys.push_back("connect_timeout");
        values.push_back("10");
        keys.push_back(nullptr);
        values.push_back(nullptr);
        PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
        if (PQstatus(conn) != CONNECTION_OK) {
            const QString message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
            PQfinish(conn);
            throw DbError(u"Cannot open "_s + params.describe() + u": "_s + message);
        }
        m_conn = conn;
        PgResult r(PQexec(m_conn, "SET client_min_messages = warning"));
    }

    void close() override
    {
        if (m_conn) {
            PQfinish(m_conn);
            m_conn = nullptr;
        }
        m_inTransaction = false;
        m_failure.clear();
    }

    bool isOpen() const override { return m_conn != nullptr; }
    const SqlDialect& dialect() const override { return DialectFor(DbBackendKind::PostgreSQL); }

    DbResult execute(const QString& sql, const QVariantList& params) override
    {
        const PgResult r = run(sql, params);
        DbResult result;
        if (PQresultStatus(r.get()) == PGRES_TUPLES_OK) {
            const int columns = PQnfields(r.get());
            std::vector<Oid> types;
            for (int c = 0; c < columns; ++c) {
                types.push_back(PQftype(r.get(), c));
                result.columns.push_back({spelled(PQfname(r.get(), c)), kindOf(types.back())});
            }
            const int rows = PQntuples(r.get());
            result.rows.reserve(size_t(rows));
            for (int row = 0; row < rows; ++row) {
                QVariantList values;
                values.reserve(columns);
                for (int c = 0; c < columns; ++c)
                    values.append(valueOf(r.get(), row, c, types[size_t(c)]));
                result.rows.push_back(std::move(values));
            }
            result.rowsAffected = rows;
        } else {
            result.rowsAffected = QByteArray(PQcmdTuples(r.get())).toLongLong();
        }
        return result;
    }

    void visitRows(const QString& sql, const QVariantList& params, const DbRowVisitor& visit) override
    {
        const PgResult r = run(sql, params);
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            return;
        ResultRow row{r.get()};
        const int rows = PQntuples(r.get());
        for (row.row = 0; row.row < rows; ++row.row)
            visit(row);
    }

    void beginWrite() override
    {
        execute(u"BEGIN"_s, {});
        m_inTransaction = true;
        m_failure.clear();
        // Writing transactions take turns, as SQLite's BEGIN IMMEDIATE makes them: every session
        // of every server on this database waits here for the one writing. Without it a move (two
        // folder rows, then the version table's id lock) and a delete (version rows, then the
        // folder row) running at once took their locks in opposite orders and one of them failed
        // with "deadlock detected". The lock goes with the transaction's end.
        try {
            execute(u"SELECT 1 FROM (SELECT pg_advisory_xact_lock(%1)) AS writing"_s.arg(kWriteLockKey), {});
        } catch (...) {
            rollback();
            throw;
        }
    }

    void commit() override
    {
        if (!m_failure.isEmpty()) {
            const QString failure = m_failure;
            rollback();
            throw DbError(failure);
        }
        m_inTransaction = false;
        execute(u"COMMIT"_s, {});
    }

    void rollback() override
    {
        if (!m_inTransaction)
            return;
        m_inTransaction = false;
        m_failure.clear();
        execute(u"ROLLBACK"_s, {});
    }

    bool inTransaction() const override { return m_inTransaction; }

    void lockForIds(const QString& table) override
    {
        // Share-row-exclusive conflicts with itself and with every writer of the table, so the
        // largest id stays the largest until this transaction ends.
        const TableDef* def = FindArchiveTable(table);
        if (!def)
            throw DbError(u"Unknown table "_s + table);
        execute(u"LOCK TABLE "_s + def->name + u" IN SHARE ROW EXCLUSIVE MODE"_s, {});
    }

    bool readyForReuse() override
    {
        if (!m_conn || PQstatus(m_conn) != CONNECTION_OK)
            return false;
        switch (PQtransactionStatus(m_conn)) {
        case PQTRANS_IDLE:
            m_inTransaction = false;
            m_failure.clear();
            return true;
        case PQTRANS_INTRANS:
        case PQTRANS_INERROR: {
            m_inTransaction = false;
            m_failure.clear();
            PgResult r(PQexec(m_conn, "ROLLBACK"));
            return PQresultStatus(r.get()) == PGRES_COMMAND_OK && PQtransactionStatus(m_conn) == PQTRANS_IDLE;
        }
        case PQTRANS_ACTIVE:
        case PQTRANS_UNKNOWN:
            break;
        }
        return false;
    }

    QStringList tableNames() override
    {
        return names(execute(u"SELECT table_name FROM information_schema.tables WHERE table_schema = "
                             u"current_schema() AND table_type = 'BASE TABLE' ORDER BY table_name"_s,
                             {}));
    }
    QStringList columnNames(const QString& table) override
    {
        return names(execute(u"SELECT column_name FROM information_schema.columns WHERE table_schema = "
                             u"current_schema() AND table_name = lower(?) ORDER BY ordinal_position"_s,
                             {table}));
    }
    QStringList indexNames(const QString& table) override
    {
        return names(execute(u"SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() "
                             u"AND tablename = lower(?) ORDER BY indexname"_s,
                             {table}));
    }

private:
    // One row of a result read whole.
    struct ResultRow final : DbRowView
    {
        explicit ResultRow(const PGresult* result) : r(result) {}
        bool isNull(int c) const override { return PQgetisnull(r, row, c) != 0; }
        qint64 integer(int c) const override
        {
            return wholeNumber(PQgetvalue(r, row, c), PQgetlength(r, row, c));
        }
        QByteArrayView utf8(int c) const override
        {
            return QByteArrayView(PQgetvalue(r, row, c), PQgetlength(r, row, c));
        }
        const PGresult* r;
        int row = 0;
    };

    // Runs one statement and gives its result; a failure throws DbError and, inside a
    // transaction, is kept as the transaction's failure.
    PgResult run(const QString& sql, const QVariantList& params)
    {
        if (!m_conn)
            throw DbError(u"The database is not open."_s);
        std::vector<QByteArray> texts;
        std::vector<const char*> values;
        texts.reserve(size_t(params.size()));
        for (const QVariant& v : params) {
            if (!v.isValid() || v.isNull()) {
                values.push_back(nullptr);
            } else {
                texts.push_back(paramText(v));
                values.push_back(texts.back().constData());
            }
        }
        const QByteArray query = literalBackslashInLike(numberPlaceholders(sql)).toUtf8();
        PgResult r(PQexecParams(m_conn, query.constData(), int(values.size()), nullptr, values.data(),
                                nullptr, nullptr, 0));
        const ExecStatusType status = PQresultStatus(r.get());
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            const char* primary = PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY);
            const QString message =
                primary ? QString::fromUtf8(primary) : QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
            if (m_inTransaction && m_failure.isEmpty())
                m_failure = message;
            throw DbError(message);
        }
        return r;
    }

    static QStringList names(const DbResult& result)
    {
        QStringList list;
        for (const auto& row : result.rows)
            list.append(ArchiveSpelling(row.value(0).toString()));
        return list;
    }

    PGconn* m_conn = nullptr;
    bool m_inTransaction = false;
    QString m_failure;
};

} // namespace

std::unique_ptr<DbBackend> MakePgBackend()
{
    return std::make_unique<PgBackend>();
}
