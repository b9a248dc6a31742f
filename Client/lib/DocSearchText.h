#pragma once

#include <QList>
#include <QString>

// What the search asks for. Empty texts and zero ids mean "any".
struct DocSearchCriteria
{
    QString keywords; // words separated by blanks
    qint32 folderId = 0;
    struct FieldValue
    {
        qint32 fieldId = 0;
        QString value; // "*" matches any run of characters
    };
    QList<FieldValue> fields;
    QString docName; // matched as a prefix; "*" matches any run of characters
    qint32 classId = 0;
    qint32 statusDate = 0;  // integer date of the last change, 0 for any
    qint32 checkInDate = 0; // integer date of a check-in, 0 for any
    enum class Status
    {
        Any,
        Archived,
        CheckedOut
    } status = Status::Any;
    enum class Lock
    {
        Any,
        Locked,
        Unlocked
    } lock = Lock::Any;
};

// The two halves of the search's WHERE text, as the server's grammar takes them. Typed values
// are quoted with inner single quotes doubled.
QString GetKeywordsCri(const DocSearchCriteria& criteria);
QString GetClassDataCri(const DocSearchCriteria& criteria);
// The whole parameter of provider "Doc_Search" for a user and the user's group; empty when
// nothing is asked for (and then nothing is searched).
QString BuildDocSearchText(const DocSearchCriteria& criteria, qint32 userId, qint32 groupId);
