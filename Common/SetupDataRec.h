#pragma once

#include <QDateTime>
#include <QString>

// The archive's settings as the server holds them in memory (filled from the Settings table).
struct TSetupDataRec
{
    QString Version;
    QString Storage_path;
    qint32 BackupLastDate = 0; // yyyymmdd
    bool DoBackup = false;
    QString BackupPath;
    qint32 BackupCount = 0;
    bool Enable_File_Name_Format = false;
    QString NamePrefix;
    QString NamePostfix;
    QString NameSeparator;
    QString DateFormat;
    QString DateSeparator;
    QString TimeFormat;
    bool Orignal_File_Name = false;
    bool Add_Date = false;
    bool Add_Time = false;
    bool Numbering = false;
    bool User_id = false; // append the adding user's id to file names

    friend bool operator==(const TSetupDataRec&, const TSetupDataRec&) = default;
};

// The name a newly added document gets when the file-name format is enabled: prefix, original
// name, date, time, user id and postfix as the settings ask, joined by the name separator.
QString GetDocFileName(const TSetupDataRec& setup, const QString& fileName, const QString& userId,
                       const QDateTime& now = QDateTime::currentDateTime());
// The date part: the "dd", "mm" and "yyyy" tokens of DateFormat (split at "_") joined by
// DateSeparator; other tokens give nothing.
QString GetDateString(const TSetupDataRec& setup, const QDateTime& now = QDateTime::currentDateTime());
// The time part: hour, then "_" minute, "_" second and "_" millisecond, one for each non-empty
// token among the first four of TimeFormat (split at "_").
QString GetTimeString(const TSetupDataRec& setup, const QDateTime& now = QDateTime::currentDateTime());
