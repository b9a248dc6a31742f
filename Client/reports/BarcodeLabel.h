#pragma once

#include "Report.h"

#include <QDate>

class TdocAdminClient;

// The label printer's rules: the running serial kept on the server, the checks on a typed serial
// and the variables the label definition reads.
namespace BarcodeLabel {

// The server's general setting that holds the last printed serial.
inline constexpr qint32 kSerialSettingId = 112;
inline constexpr char16_t kSerialSettingName[] = u"LastBarcodeDocSerial";

// The last printed serial on the server (0 when none was stored).
qint64 ReadLastSerial(TdocAdminClient& admin);
// Stores a printed serial. The server keeps the larger of this and what it holds, so that two
// workstations printing at once never lower it.
void StoreSerial(TdocAdminClient& admin, qint64 serial);

// Why a typed serial is refused: 1 when it is below the last printed one, 2 when it is empty or
// not a number; 0 when it may be printed (an equal one is a re-print).
int CheckSerial(const QString& typed, qint64 last);

// What one label shows.
struct Fields
{
    QString serial;
    QDate date;
    QString attachments;
    QString title;
    QString logo; // picture file, read when the label is printed
};
// Sets RepTitle, DocSerial, docDate ("yyyy/mm/dd"), DocAttachement and ImageName.
void SetVariables(Report& report, const Fields& fields);
// Lays out `count` labels with consecutive serials from fields.serial, one per page. Throws
// ReportError.
PreparedReport Prepare(const ReportDefinition& definition, Fields fields, int count = 1);

} // namespace BarcodeLabel
