/*
 * Keeps the label printer's running serial in the admin client's general setting and fills a label
 * definition's variables from a Fields value. Prepare builds one Report per label from the same
 * definition, numbering serials upward from the typed one, and appends each prepared report to a
 * single result.
 */
#include "BarcodeLabel.h"

#include "TdocAdminClient.h"

using namespace Qt::Literals::StringLiterals;

namespace BarcodeLabel {

qint64 ReadLastSerial(TdocAdminClient& admin)
{
    // A missing setting reads as "0", and text that is not a number also parses to 0.
    return admin.ReadGeneralSetting(kSerialSettingId, u"0"_s).trimmed().toLongLong();
}

void StoreSerial(TdocAdminClient& admin, qint64 serial)
{
    admin.SaveGeneralSetting(kSerialSettingId, QString::fromUtf16(kSerialSettingName),
                             QString::number(serial));
}

int CheckSerial(const QString& typed, qint64 last)
{
    const QString t = typed.trimmed();
    bool ok = false;
    const qint64 serial = t.isEmpty() ? 0 : t.toLongLong(&ok);
    // The below-last test comes first. With last 5, "3" gives 1 and "7" gives 0; with last 0,
    // "abc" parses to 0 without ok and gives 2.
    if (serial < last)
        return 1;
    if (t.isEmpty() || !ok || serial < 0)
        return 2;
    return 0;
}

void SetVariables(Report& report, const Fields& fields)
{
    ReportVariables& v = report.variables();
    v.setExpression(u"RepTitle"_s, ReportVariables::quoted(fields.title));
    v.setExpression(u"DocSerial"_s, ReportVariables::quoted(fields.serial));
    v.setExpression(u"docDate"_s, ReportVariables::quoted(fields.date.toString(u"yyyy/MM/dd"_s)));
    v.setExpression(u"DocAttachement"_s, ReportVariables::quoted(fields.attachments));
    v.setExpression(u"ImageName"_s, ReportVariables::quoted(fields.logo));
}

PreparedReport Prepare(const ReportDefinition& definition, Fields fields, int count)
{
    PreparedReport all;
    const qint64 first = fields.serial.trimmed().toLongLong();
    // A count below 1 still lays out one label. The serial is rewritten only when count is above
    // 1, so "40" with count 3 prints 40, 41 and 42.
    for (int i = 0; i < std::max(1, count); ++i) {
        Report report(definition);
        if (count > 1)
            fields.serial = QString::number(first + i);
        SetVariables(report, fields);
        all.append(report.prepare());
    }
    return all;
}

} // namespace BarcodeLabel
