/*
 * GetDocFileName builds a document's name from the optional pieces in the settings, joined by
 * NameSeparator. GetDateString and GetTimeString make the date and time pieces from formats split
 * at "_".
 */
#include "SetupDataRec.h"

#include "Helpers.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Splits DateFormat and TimeFormat into tokens; this separator is never copied into the output.
const QString kFormatDelimiter = u"_"_s;

} // namespace

QString GetDateString(const TSetupDataRec& setup, const QDateTime& now)
{
    const QDate date = now.date();
    QStringList pieces;
    QString rest = setup.DateFormat;
    while (!rest.isEmpty()) {
        const QString token = GetToken(rest, kFormatDelimiter);
        // Tokens are matched exactly, so "DD" or "yy" add no piece to the date.
        if (token == u"dd"_s)
            pieces.append(Int2Str(2, date.day()));
        else if (token == u"mm"_s)
            pieces.append(Int2Str(2, date.month()));
        else if (token == u"yyyy"_s)
            pieces.append(Int2Str(4, date.year()));
    }
    return pieces.join(setup.DateSeparator);
}

QString GetTimeString(const TSetupDataRec& setup, const QDateTime& now)
{
    const QTime time = now.time();
    const int parts[] = {time.hour(), time.minute(), time.second(), time.msec()};
    QString rest = setup.TimeFormat;
    QString result;
    for (int i = 0; i < 4; ++i) {
        // Only whether a token is present counts, not what it says: "hh_nn" yields the hour and
        // the minute, and the milliseconds also go through Int2Str with width 2.
        if (GetToken(rest, kFormatDelimiter).isEmpty())
            break;
        // This "_" is fixed; neither DateSeparator nor NameSeparator changes it.
        if (i > 0)
            result += u'_';
        result += Int2Str(2, parts[i]);
    }
    return result;
}

QString GetDocFileName(const TSetupDataRec& setup, const QString& fileName, const QString& userId,
                       const QDateTime& now)
{
    if (!setup.Enable_File_Name_Format)
        return fileName;
    const QString& sep = setup.NameSeparator;
    QString text;
    // A prefix of spaces alone is dropped, whereas the postfix is tested without trimming.
    if (!setup.NamePrefix.trimmed().isEmpty())
        text = setup.NamePrefix;
    // The separator goes between the prefix and the original name only when both are present; with
    // neither, a date piece makes the name start with the separator.
    if (setup.Orignal_File_Name)
        text = text.isEmpty() ? fileName : text + sep + fileName;
    if (setup.Add_Date)
        text += sep + GetDateString(setup, now);
    if (setup.Add_Time)
        text += sep + GetTimeString(setup, now);
    // setup.User_id is only the flag; the id text comes from the caller as userId.
    if (setup.User_id)
        text += sep + userId;
    if (!setup.NamePostfix.isEmpty())
        text += sep + setup.NamePostfix;
    return text;
}
