#pragma once

#include <QString>
#include <QVariantList>

#include <vector>

class ClientDataSet;

// The activity-log viewer's rules that need no window: operation names, the provider's criteria,
// the date boxes, the report file and the CSV export.

// The name of a log row's operation: the document code's name, else the folder code's, else the
// security code's, else empty. Each known name begins with one blank.
QString LogOperationName(qint32 opSecurity, qint32 opFolder, qint32 opDoc);

// The "User_log" provider's criteria for one user's rows; a bound of 0 is left out.
QString UserLogCriteria(qint32 userId, qint32 fromDate, qint32 toDate);

// An integer date as its box shows it: "yyyy/mm/dd" in Arabic, "dd/mm/yyyy" in English; empty for 0.
QString LogDateBoxText(qint32 date, bool arabic);
// A log date through the mask "####-##-##", a time through "##:##:##:##" (hours, minutes, seconds,
// hundredths).
QString LogDateText(qint32 date);
QString LogTimeText(qint32 time);

// The report definition the log prints with: "UserLog.fr3" in Arabic, "eUserLog.fr3" in English,
// inside the reports folder.
QString UserLogReportFile(const QString& reportPath, bool arabic);

// One listed row as exported.
struct UserLogRow
{
    qint32 date = 0;
    qint32 time = 0;
    QString operation;
    QString remark;
    QString userName;
};
// The rows of the "User_log" provider as exported, their operation named from the row's codes.
std::vector<UserLogRow> UserLogExportRows(const ClientDataSet& rows);
// The header of the export: the list's captions in the language in force.
QStringList UserLogCsvHeader();
// The rows as CSV in UTF-8 with a byte-order mark (so spreadsheet programs read Arabic), a header
// line of the given captions, CRLF line ends. Cells that a spreadsheet would take for a formula are
// prefixed with an apostrophe.
QByteArray UserLogCsv(const QStringList& header, const std::vector<UserLogRow>& rows);
