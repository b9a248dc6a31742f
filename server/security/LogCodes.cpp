/*
 * Spreads a LogOperation over WriteUserLog's three area columns: its code in its own area's column
 * and 0 in the other two. The remark is followed directly by the subject.
 */
#include "LogCodes.h"

#include "UserLog.h"

bool WriteLogRow(Tx11AdoConnection& connection, qint32 userId, const LogOperation& operation,
                 const QString& subject, const QDateTime& now)
{
    const qint32 code = operation.code;
    return WriteUserLog(connection, userId, operation.area == LogArea::Security ? code : 0,
                        operation.area == LogArea::Folder ? code : 0,
                        operation.area == LogArea::Document ? code : 0, operation.remarkFor(subject), now);
}

bool WriteLogRow(Tx11AdoConnection& connection, qint32 userId, const LogOperation& operation,
                 qint64 subjectId, const QDateTime& now)
{
    // An id is written as its decimal text, e.g. 42 as "42".
    return WriteLogRow(connection, userId, operation, QString::number(subjectId), now);
}
