#pragma once

#include <QDateTime>

// The activity log keeps the time of day of each row as one integer, HHMMSSmmm in decimal:
// hour * 10,000,000 + minute * 100,000 + second * 1,000 + millisecond. Distinct instants of a day
// stay distinct and the integer order is the time order.
qint32 EncodeLogTime(const QTime& time);
QTime DecodeLogTime(qint32 value); // a null QTime for a value that is no time of day
// "hh:mm:ss.zzz".
QString LogTimeToString(qint32 value);
// The log's date column: year * 10000 + month * 100 + day.
qint32 EncodeLogDate(const QDate& date);
