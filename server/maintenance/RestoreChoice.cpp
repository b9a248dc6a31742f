/*
 * Bilingual message texts for restoring, a check of the entered year and month that answers with a
 * message id, and the path of that month's backup file.
 */
#include "RestoreChoice.h"

#include "BiLang.h"

#include <QDir>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace RestoreChoice {

QString Message(int id)
{
    // Ids 1 to 6 have texts; any other id gives an empty string.
    switch (id) {
    case 1:
        return BiStr(u"سيتم اغلاق الاتصال الحالى لاسترجاع البيانات"_s,
                     u"Current connection will be closed to restore database"_s);
    case 2:
        return BiStr(u"ستقوم باستبدال النسخة الحالية بهذه النسخة"_s,
                     u"You will restore the current DB with this DB."_s);
    case 3:
        return BiStr(u"رقم الشهر غير صحيح ."_s, u"Invalid month number."_s);
    case 4:
        return BiStr(u"رقم السنة غير صحيح."_s, u"Invalide Year Number."_s);
    case 5:
        return BiStr(u"لا يوجد نسخة فى هذا التاريخ ."_s, u"No backup files at this date."_s);
    case 6:
        return BiStr(u"فشل فى عملية الاسترجاع"_s, u"Restore Failed"_s);
    default:
        return {};
    }
}

int checkDate(const QString& year, const QString& month)
{
    bool ok = false;
    const int m = month.trimmed().toInt(&ok);
    // The result is the id of the matching Message text: 3 for a bad month, 4 for a bad year, 0
    // when both pass.
    if (!ok || m < 1 || m > 12)
        return 3;
    // An empty year is accepted, so only the month is checked then.
    if (year.isEmpty())
        return 0;
    // The year must be at most four plain digits, untrimmed, from 1420 up to 2099.
    const bool digits = year.size() <= 4 &&
                        std::all_of(year.begin(), year.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const int y = digits ? year.toInt() : 0;
    if (!digits || y < 1420 || y >= 2100)
        return 4;
    return 0;
}

QString monthFile(const QString& folder, const QString& year, const QString& month)
{
    // The month is zero-padded to two digits after the year text: an empty year and month " 7"
    // give "07.bak" in the folder.
    return QDir(folder).filePath(year + u"%1.bak"_s.arg(month.trimmed().toInt(), 2, 10, QChar(u'0')));
}

} // namespace RestoreChoice
