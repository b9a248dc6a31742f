/*
 * Turns rows of the activity log into the text that the viewer, its report and its CSV export
 * show. Three code tables map single operation codes to names. LogOperationName looks a row's
 * codes up in them, and UserLogExportRows applies it to every record of a data set. UserLogCsv
 * writes those rows after a header from UserLogCsvHeader, passing every cell through csvCell. The
 * date, time and criteria helpers build plain strings from integer values and hold no state.
 */
#include "UserLogRules.h"

#include "BiLang.h"
#include "ClientDataSet.h"
#include "IntDates.h"
#include "LogTime.h"

#include <QDir>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

struct CodeName
{
    qint32 code;
    const char16_t* name;
};

// Each table matches one exact code value, not a bit inside a mask, so a code of 3 in any column
// finds no name.
const CodeName kSecurity[] = {{1, u" Add_edit_group"}, {2, u" Delete_group"},      {4, u" Add_edit_user"},
                              {8, u" Delete_user"},    {16, u" Edit_permissions"}, {32, u" Add_edit_op"},
                              {64, u" Delete_op"},     {128, u" Log_in_user"}};
const CodeName kFolder[] = {{1, u" Add_edit_Folder"},
                            {2, u" Delete_Folder"},
                            {4, u" Move_Folder"},
                            {8, u" Lock_unlock_Folder"},
                            {16, u" Assignment_Folder"}};
const CodeName kDoc[] = {{1, u" Add_import_Doc"},         {2, u" Extract_copy_out_Doc"}, {4, u" Delete_Doc"},
                         {8, u" Check_out_check_in_Doc"}, {16, u" Undo_check_out_Doc"},  {32, u" Move_Doc"},
                         {64, u" Edit_properties_Doc"},   {128, u" Lock_unlock_Doc"}};

template <size_t N> const char16_t* nameOf(const CodeName (&table)[N], qint32 code)
{
    for (const CodeName& c : table) {
        if (c.code == code)
            return c.name;
    }
    return nullptr;
}

// Two steps run in order. A first character of =, +, -, @, tab or CR gets a leading apostrophe,
// then text holding a comma, quote or line break is quoted with its quotes doubled. So -5 becomes
// '-5 and a,"b" becomes "a,""b""".
QString csvCell(QString text)
{
    if (!text.isEmpty() && QStringView(u"=+-@\t\r").contains(text.front()))
        text.prepend(u'\'');
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r'))
        text = u'"' + text.replace(u"\""_s, u"\"\""_s) + u'"';
    return text;
}

} // namespace

// Later lookups overwrite earlier ones: security 1, folder 2 and document 4 give " Delete_Doc",
// while security 1 alone gives " Add_edit_group".
QString LogOperationName(qint32 opSecurity, qint32 opFolder, qint32 opDoc)
{
    const char16_t* name = nullptr;
    if (const char16_t* n = nameOf(kSecurity, opSecurity))
        name = n;
    if (const char16_t* n = nameOf(kFolder, opFolder))
        name = n;
    if (const char16_t* n = nameOf(kDoc, opDoc))
        name = n;
    return name ? QString::fromUtf16(name) : QString();
}

QString UserLogCriteria(qint32 userId, qint32 fromDate, qint32 toDate)
{
    // The bounds are appended with no blank before "and": user 7 from 100 gives Where
    // ([secLog].[User_id] =7)and ([secLog].[Log_Date] >=100).
    QString criteria = u"Where ([secLog].[User_id] ="_s + QString::number(userId) + u')';
    if (fromDate != 0)
        criteria += u"and ([secLog].[Log_Date] >="_s + QString::number(fromDate) + u')';
    if (toDate != 0)
        criteria += u"and ([secLog].[Log_Date] <="_s + QString::number(toDate) + u')';
    return criteria;
}

QString LogDateBoxText(qint32 date, bool arabic)
{
    if (date == 0)
        return {};
    // DateDecode fills year, month and day from the stored integer, and each part is zero-padded,
    // so year 5 shows as 0005.
    int y = 0, m = 0, d = 0;
    DateDecode(date, y, m, d);
    const QString year = QString::number(y).rightJustified(4, u'0');
    const QString month = QString::number(m).rightJustified(2, u'0');
    const QString day = QString::number(d).rightJustified(2, u'0');
    return arabic ? year + u'/' + month + u'/' + day : day + u'/' + month + u'/' + year;
}

QString LogDateText(qint32 date)
{
    // Padding to eight digits keeps the 4-2-2 split aligned for short values: 1234567 becomes
    // 0123-45-67.
    const QString digits = QString::number(date).rightJustified(8, u'0');
    return digits.left(4) + u'-' + digits.mid(4, 2) + u'-' + digits.mid(6, 2);
}

QString LogTimeText(qint32 time)
{
    // Four pairs: hours, minutes, seconds and hundredths of the stored time of day.
    const QTime t = DecodeLogTime(time);
    // A time that cannot be decoded gives an empty cell rather than a mask of zeros.
    if (!t.isValid())
        return {};
    auto two = [](int n) {
        return QString::number(n).rightJustified(2, u'0');
    };
    // Milliseconds are cut to hundredths, so 250 ms shows as 25.
    return two(t.hour()) + u':' + two(t.minute()) + u':' + two(t.second()) + u':' + two(t.msec() / 10);
}

QString UserLogReportFile(const QString& reportPath, bool arabic)
{
    return QDir(reportPath).filePath(arabic ? u"UserLog.fr3"_s : u"eUserLog.fr3"_s);
}

std::vector<UserLogRow> UserLogExportRows(const ClientDataSet& rows)
{
    std::vector<UserLogRow> exported;
    for (int r = 0; r < rows.recordCount(); ++r) {
        exported.push_back(
            {rows.value(r, u"Log_date"_s).toInt(), rows.value(r, u"Log_time"_s).toInt(),
             LogOperationName(rows.value(r, u"Op_security"_s).toInt(), rows.value(r, u"Op_folder"_s).toInt(),
                              rows.value(r, u"Op_doc"_s).toInt()),
             rows.value(r, u"OP_Remarks"_s).toString(), rows.value(r, u"User_name"_s).toString()});
    }
    return exported;
}

QStringList UserLogCsvHeader()
{
    return {BiStr(u"التاريخ"_s, u"Date"_s), BiStr(u"الوقت"_s, u"Time"_s), BiStr(u"الاجراء"_s, u"Operation"_s),
            BiStr(u"ملحوظة"_s, u"Remark"_s), BiStr(u"اسم المستخدم"_s, u"User name"_s)};
}

QByteArray UserLogCsv(const QStringList& header, const std::vector<UserLogRow>& rows)
{
    QString text;
    QStringList cells;
    for (const QString& h : header)
        cells.append(csvCell(h));
    text += cells.join(u',') + u"\r\n"_s;
    for (const UserLogRow& r : rows) {
        // The operation is trimmed so the leading blank of the code names does not reach the file;
        // remark and user name go out as stored.
        text += QStringList{csvCell(LogDateText(r.date)), csvCell(LogTimeText(r.time)),
                            csvCell(r.operation.trimmed()), csvCell(r.remark), csvCell(r.userName)}
                    .join(u',') +
                u"\r\n"_s;
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}
