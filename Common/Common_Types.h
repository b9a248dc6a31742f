#pragma once

// The shared records and helper routines of both programs in one include.
#include "BiLang.h"
#include "FileSize.h"
#include "Keyword.h"
#include "LogTime.h"
#include "PasswordForm.h"
#include "SecUserInfo.h"
#include "SetupDataRec.h"
#include "TempFiles.h"

// What the client knows of one document while adding or copying it.
struct TzDocInfo
{
    qint32 Doc_id = 0;
    qint32 Doc_type = 0;
    QString Doc_Arch_name;
    QString Doc_Name;
    qint32 Folder_id = 0;
    qint32 Class_id = 0;
    QString Remarks;
    qint32 Shortcut = 0;
    qint32 Link_id = 0;
    qint32 Status_id = 0;
    qint32 Status_date = 0;
    QString Doc_path;
    qint32 Locked = 0;
    qint32 User_id = 0;
};

// The pair rule as the shared routines offer it (messages of the server are in its own language).
inline QString BiMsg(const QString& arabic, const QString& english)
{
    return BiStr(arabic, english);
}
