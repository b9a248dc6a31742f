#include "UserLog.h"

#include "LogTime.h"
#include "Tx11AdoConnection.h"

using namespace Qt::Literals::StringLiterals;

bool WriteUserLog(Tx11AdoConnection& connection, qint32 userId, qint32 opSecurity, qint32 opFolder,
                  qint32 opDoc, const QString& remark, const QDateTime& now)
{
    const qint32 date = EncodeLogDate(now.date());
    const qint32 time = EncodeLogTime(now.time());
    QString text = remark;
    if (text.size() > kLogRemarkLength) {
        text.truncate(kLogRemarkLength);
        if (text.back().isHighSurrogate())
            text.chop(1);
    }
    return connection.Transaction([&] {
        // The row is keyed by date, time and user: a row already written in this millisecond (or a
        // clock that stepped back) moves this one to the next free instant.
        connection.lockForKeys(u"secLog"_s);
        const DbResult taken = connection.query(
            u"SELECT MAX(Log_time) FROM secLog WHERE Log_date = ? AND User_id = ? AND Log_time >= ?"_s,
            {date, userId, time});
        const QVariant latest = taken.rows.empty() ? QVariant() : taken.rows.front().value(0);
        const qint64 slot = latest.isValid() ? latest.toLongLong() + 1 : time;
        connection.query(u"INSERT INTO secLog (Log_date, Log_time, User_id, Op_security, Op_folder, Op_doc, "
                         u"OP_Remarks) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                         {date, slot, userId, opSecurity, opFolder, opDoc, text});
    });
}
