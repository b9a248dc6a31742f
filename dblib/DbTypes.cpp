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
    QString where = host.isEmpty() ? u"local socket"_s : host;
    if (port > 0)
        where += u':' + QString::number(port);
    return u"PostgreSQL database "_s + database + u" on "_s + where;
}
