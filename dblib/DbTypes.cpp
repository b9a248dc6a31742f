/*
 * Provides case-insensitive result column look-up, a password-free description of connection
 * parameters, and parsing of the PostgreSQL keyword form.
 */
#include "DbTypes.h"

using namespace Qt::Literals::StringLiterals;

int DbResult::columnIndex(const QString& name) const
{
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QString ConnectionParams::describe() const
{
    if (backend == DbBackendKind::SQLite)
        return u"SQLite file "_s + database;
    // For example, an empty host with port 5432 gives "PostgreSQL database x on local
    // socket:5432".
    QString where = host.isEmpty() ? u"local socket"_s : host;
    if (port > 0)
        where += u':' + QString::number(port);
    return u"PostgreSQL database "_s + database + u" on "_s + where;
}

ConnectionParams ConnectionParams::fromKeywords(const QString& keywords)
{
    ConnectionParams p;
    p.backend = DbBackendKind::PostgreSQL;
    p.database = u"postgres"_s;
    for (const QString& part : keywords.split(u' ', Qt::SkipEmptyParts)) {
        const QString key = part.section(u'=', 0, 0).trimmed();
        const QString value = part.section(u'=', 1).trimmed();
        if (key == u"host"_s)
            p.host = value;
        else if (key == u"port"_s)
            p.port = value.toInt();
        else if (key == u"user"_s)
            p.user = value;
        else if (key == u"password"_s)
            p.password = value;
        else if (key == u"dbname"_s)
            p.database = value;
    }
    return p;
}
