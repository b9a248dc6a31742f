#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <stdexcept>
#include <vector>

// An error reported by the database or by the data layer's own checks. Its text is the one the
// operations keep in ErrorMessage.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message)
    {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A failure of a call that is the call's own answer, not a fault of the database: the module
// returns the method's failure value and keeps the text for ErrorMessage, and the remote layer
// reports it the same way. Never caught as a DbError.
class CallFailure : public std::runtime_error
{
public:
    explicit CallFailure(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The acting user may not do what the call asks.
class RefusalError final : public CallFailure
{
public:
    using CallFailure::CallFailure;
};

// A row the call names (folder, document, principal, class, provider, open file) does not exist.
class NotFoundError final : public CallFailure
{
public:
    using CallFailure::CallFailure;
};

// A piece of SQL in the common dialect with "?" for every bound value, in order. Values are
// never pasted into the text.
struct BoundSql
{
    QString sql;
    QVariantList params;

    bool isEmpty() const { return sql.trimmed().isEmpty(); }
};

// The kind of value a result column carries, as the remote layer sends it.
enum class DbColumnKind
{
    Integer,
    Float,
    Text,
    Bool,
};

struct DbColumn
{
    QString name;
    DbColumnKind kind = DbColumnKind::Text;
};

// A result read completely: column names and kinds, then the rows. Integers come as qint64, text as
// QString, null as an invalid QVariant.
struct DbResult
{
    std::vector<DbColumn> columns;
    std::vector<QVariantList> rows;
    qint64 rowsAffected = 0;

    int columnIndex(const QString& name) const; // case-insensitive, -1 when absent
};

// One row of a result while it is being read, its values as the engine holds them: no variant or
// string is made for a value the reader does not ask for. Valid only during the visit.
class DbRowView
{
public:
    virtual bool isNull(int column) const = 0;
    virtual qint64 integer(int column) const = 0;
    // The value as UTF-8 text; empty for null.
    virtual QByteArrayView utf8(int column) const = 0;

protected:
    ~DbRowView() = default;
};

using DbRowVisitor = std::function<void(const DbRowView&)>;

enum class DbBackendKind
{
    SQLite,
    PostgreSQL,
};

// Where an archive database lives. For SQLite `database` is the file path; for PostgreSQL it is
// the database name on the server at host:port.
struct ConnectionParams
{
    DbBackendKind backend = DbBackendKind::SQLite;
    QString database;
    QString host;
    int port = 0;
    QString user;
    QString password;

    QString describe() const; // for messages; never shows the password
    // A PostgreSQL server named in the keyword form "host=127.0.0.1 port=55432 user=postgres"
    // (host, port, user, password and dbname; dbname defaults to "postgres").
    static ConnectionParams fromKeywords(const QString& keywords);
};
