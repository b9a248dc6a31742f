#pragma once

#include <QDateTime>
#include <QString>

class Tx11AdoConnection;

inline constexpr int kLogRemarkLength = 100;

// Writes one row of the user activity log: the date and the time of day (to the millisecond) of
// `now`, the acting user, one operation code per area and a remark. The remark is bound as it is
// (";" and quotes included) and shortened to the column's length rather than lost; a second row
// of the same user in the same millisecond takes the next free millisecond. Returns false, with
// the connection's ErrorMessage, when the row could not be written.
bool WriteUserLog(Tx11AdoConnection& connection, qint32 userId, qint32 opSecurity, qint32 opFolder,
                  qint32 opDoc, const QString& remark, const QDateTime& now = QDateTime::currentDateTime());
