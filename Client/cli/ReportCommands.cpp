/*
 * Implements label printing and the folder, history and log reports, each written to a PDF through
 * `writePdf`. `printLabels` checks its options and the serial against the stored last serial. It
 * then prepares and writes the labels, and only after that stores the new last serial and any
 * given title. `printReport` loads rows from one of three sources, binds them to the report
 * definition's dataset and writes the prepared report.
 */
#include "ReportCommands.h"

#include "BarcodeLabel.h"
#include "BiLang.h"
#include "CliCommand.h"
#include "CliCommon.h"
#include "ClientDataSet.h"
#include "FolderDetails.h"
#include "IntDates.h"
#include "Report.h"
#include "ReportFiles.h"
#include "ReportPainter.h"
#include "ReportRows.h"
#include "Settings.h"
#include "UserLogRules.h"

#include <QCommandLineParser>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace Cli {

namespace {

int writePdf(const PreparedReport& prepared, const QString& pdf, const QString& title)
{
    QString error;
    // The title is passed to the PDF. On success the file name, page count and detail row count
    // are printed.
    if (!ReportPainter::writePdf(prepared, pdf, &error, title))
        return fail(error);
    out(u"%1: %2 page(s), %3 row(s)"_s.arg(pdf).arg(prepared.pageCount()).arg(prepared.detailRows()));
    return 0;
}

} // namespace

int printLabels(ClientSession& session, const QCommandLineParser& p)
{
    const QString pdf = p.value(u"pdf"_s);
    if (pdf.isEmpty())
        return usage(u"label needs --pdf OUT."_s);
    bool ok = false;
    // `--count` defaults to 1 and is range-checked only when given.
    const int count = p.isSet(u"count"_s) ? p.value(u"count"_s).toInt(&ok) : 1;
    if (p.isSet(u"count"_s) && (!ok || count < 1 || count > 100000))
        return usage(u"--count takes a number of labels from 1 to 100000."_s);
    QDate date = QDate::currentDate();
    if (p.isSet(u"date"_s)) {
        date = dateArgument(p.value(u"date"_s));
        if (!date.isValid())
            return usage(u"--date takes a date as yyyy-mm-dd."_s);
    }
    const QString serial = p.value(u"serial"_s).trimmed();
    const qint64 last = BarcodeLabel::ReadLastSerial(session.admin());
    // Going by its messages, 1 means the serial is not above the stored one and 2 means it is not
    // valid. Any other result goes on.
    switch (BarcodeLabel::CheckSerial(serial, last)) {
    case 1:
        return fail(BiStr(u"رقم المسلل يجب ان يكون اكبر من الرقم السابق"_s,
                          u"Serial  No must be greater than the saved serial "_s)
                        .trimmed() +
                    u" (%1)."_s.arg(last));
    case 2:
        return fail(BiStr(u"رقم المسلسل غير صحيح"_s, u"Invalid serial No."_s));
    default:
        break;
    }
    const QString section = u"BarcodeSetting"_s;
    // The logo comes from the option or from the stored setting. Only a logo given on the command
    // line is checked to exist.
    const QString logo =
        p.isSet(u"logo"_s) ? p.value(u"logo"_s) : ReadSetting(section, u"Picture"_s, QString());
    if (p.isSet(u"logo"_s) && !QFileInfo(logo).isFile())
        return fail(u"The logo %1 does not exist."_s.arg(logo));
    const QString title =
        p.isSet(u"title"_s) ? p.value(u"title"_s) : ReadSetting(section, u"Title"_s, QString());
    // A `ReportError` from loading or preparing is caught here. A failed PDF write returns its
    // code before the serial is stored.
    try {
        const ReportDefinition label = ReportDefinition::load(ReportFile(u"DocBarcodePrint.fr3"_s));
        const PreparedReport prepared =
            BarcodeLabel::Prepare(label, {serial, date, p.value(u"attachments"_s), title, logo}, count);
        if (const int code = writePdf(prepared, pdf, u"Labels"_s))
            return code;
    } catch (const ReportError& e) {
        return fail(e.text());
    }
    // Like the window: the last serial printed, and the title, are kept for the next labels.
    BarcodeLabel::StoreSerial(session.admin(), serial.toLongLong() + count - 1);
    // The title is saved only when given; the logo is never saved.
    if (p.isSet(u"title"_s))
        SaveSetting(section, u"Title"_s, title);
    return 0;
}

int printReport(ClientSession& session, const QStringList& args, const QCommandLineParser& p)
{
    const QString kind = args.value(1);
    const QString pdf = p.value(u"pdf"_s);
    // Exactly three positional arguments: `report`, the kind and the id.
    if (pdf.isEmpty() || args.size() != 3)
        return usage(u"report needs folder ID, history DOC or log USER, and --pdf OUT."_s);
    const QString lang = p.value(u"lang"_s).toLower();
    if (!lang.isEmpty() && lang != u"ar"_s && lang != u"en"_s)
        return usage(u"--lang takes ar or en."_s);
    // Right-to-left is set for `ar` only; an empty or `en` language clears it.
    SetRightToLeft(lang == u"ar"_s);
    // The id is parsed once and each kind checks it is positive.
    const qint32 id = idArgument(args.at(2));
    ReportData rows;
    QString name;
    QString error;
    if (kind == u"folder"_s) {
        if (id <= 0)
            return usage(u"report folder needs a folder id."_s);
        // A missing folder is reported by name here, before any rows are fetched.
        if (!findFolder(session, id))
            return fail(noFolder(id));
        if (!FolderDetails::Fetch(session, id, p.isSet(u"subfolders"_s), &rows, &error))
            return fail(error);
        name = u"FolderDetails.fr3"_s;
    } else if (kind == u"history"_s) {
        if (id <= 0)
            return usage(u"report history needs a document id."_s);
        ClientDataSet history(session.connection(), u"Doc_His"_s);
        if (!openProvider(u" [Doc_Ver].[Doc_id] =%1"_s.arg(id), history, error))
            return fail(error);
        // No rows is taken to mean the document does not exist or the user may not see it.
        if (history.recordCount() == 0)
            return fail(u"There is no document %1 that you may see."_s.arg(id));
        rows = ReportRows::DocHistory(history);
        name = u"DocHist.fr3"_s;
    } else if (kind == u"log"_s) {
        if (id <= 0)
            return usage(u"report log needs a user id."_s);
        qint32 from = 0;
        qint32 to = 0;
        // A nonzero return from `dateRange` is a bad date, and it becomes the exit code.
        if (const int code = dateRange(p, from, to))
            return code;
        const QString criteria = UserLogCriteria(id, from, to);
        ClientDataSet log(session.connection(), u"User_log"_s);
        if (!openProvider(criteria, log, error))
            return fail(error);
        rows = ReportRows::UserLog(log);
        name = u"UserLog.fr3"_s;
    } else {
        return usage(u"report prints folder, history or log, not '%1'."_s.arg(kind));
    }
    try {
        Report report = Report::load(ReportFileFor(name));
        // The rows are moved into the report's dataset and are not used afterwards. The PDF title
        // comes from the definition's name.
        report.bindDataset(u"frxDBDataset1"_s, std::move(rows));
        return writePdf(report.prepare(), pdf, report.definition().name);
    } catch (const ReportError& e) {
        return fail(e.text());
    }
}

// Each command entry ends with two `true` flags. The options follow as name, help text and value
// name, and `subfolders` has no value name.
CommandGroup reportCommands()
{
    return {
        u"Printing (to PDF, with the definitions of the program's Reports folder)"_s,
        {
            {u"label"_s,
             u"label --serial N [--count K] [--title T] [--date D] [--attachments A] [--logo FILE] --pdf OUT"_s,
             u"K labels from serial N, one a page; the stored\n"
             u"serial advances to N+K-1 (a lower N is refused)"_s,
             true, [](const Invocation& c) { return printLabels(c.session, c.options); }, true},
            {u"report"_s, u"report folder ID [--subfolders] [--lang ar|en] --pdf OUT"_s,
             u"also: report history DOC_ID [--lang ar|en] --pdf OUT\n"
             u"and: report log USER_ID [--from D] [--to D] [--lang ar|en] --pdf OUT\n"
             u"(dates as yyyy-mm-dd)"_s,
             true, [](const Invocation& c) { return printReport(c.session, c.args, c.options); }, true},
        },
        {
            {u"pdf"_s, u"label, report: the PDF file to write."_s, u"file"_s},
            {u"serial"_s, u"label: the first serial."_s, u"n"_s},
            {u"count"_s, u"label: how many labels (default 1)."_s, u"k"_s},
            {u"title"_s, u"label: the title (default: the last one used)."_s, u"text"_s},
            {u"date"_s, u"label: the date (default today)."_s, u"yyyy-mm-dd"_s},
            {u"attachments"_s, u"label: the attachments note."_s, u"text"_s},
            {u"logo"_s, u"label: the logo picture (default: the stored one)."_s, u"file"_s},
            {u"subfolders"_s, u"report folder: with every subfolder."_s},
            {u"lang"_s, u"report: ar or en (default en)."_s, u"lang"_s},
        }};
}

} // namespace Cli
