#pragma once

#include <QString>

// User-administration rights; bit values 1, 2, 4, 8, 16, 32 in the "features" mask.
struct TzSecUsersPreviliges
{
    bool CanAddGroup = false;
    bool CanDelGroup = false;
    bool CanAddUser = false;
    bool CanDelUser = false;
    bool CanEditPerm = false;
    bool CanViewUserLog = false;
    friend bool operator==(const TzSecUsersPreviliges&, const TzSecUsersPreviliges&) = default;
};

// Folder rights; bit values 1, 2, 4, 8, 16 in the folder mask.
struct TzSecFolderPreviliges
{
    bool CanAdd = false;
    bool CanDel = false;
    bool CanMove = false;
    bool CanLock = false;
    bool CanAssign = false;
    friend bool operator==(const TzSecFolderPreviliges&, const TzSecFolderPreviliges&) = default;
};

// Document rights; bit values 1, 2, 4, ... 128 in the document mask.
struct TzSecDocPreviliges
{
    bool CanAdd = false;
    bool CanCopyOut = false;
    bool CanDel = false;
    bool CanCheck = false;
    bool CanUndo = false;
    bool CanMove = false;
    bool CanEdit = false;
    bool CanLock = false;
    friend bool operator==(const TzSecDocPreviliges&, const TzSecDocPreviliges&) = default;
};

// A user or group with its group and its 19 permission flags, as it crosses the wire.
struct TzSecUserInfo
{
    qint32 User_id = 0;
    QString User_name;
    qint32 Parent_ID = 0;
    TzSecUsersPreviliges secUser;
    TzSecFolderPreviliges secFolder;
    TzSecDocPreviliges secDoc;
    friend bool operator==(const TzSecUserInfo&, const TzSecUserInfo&) = default;
};

// The three permission masks of a principal.
struct TzSecMasks
{
    qint32 Features = 0;
    qint32 Folder_perm = 0;
    qint32 Doc_perm = 0;
    friend bool operator==(const TzSecMasks&, const TzSecMasks&) = default;
};

// The text form: 22 fields joined by "|" (id, name, parent id, then the 19 flags as "TRUE" or
// "FALSE" in the order user, folder, document flags). There is no escaping, so a name holding "|"
// cannot be carried.
QString RecToString(const TzSecUserInfo& info);
// Decodes the text form; short or malformed text gives zeros and false flags, never an error.
TzSecUserInfo StringToRec(const QString& text);

// Each mask is the sum of the bits of the flags that are set.
TzSecMasks GetUserPremMainValues(const TzSecUserInfo& info);
// Sets the 19 flags from the masks; id, name and parent stay as they were. Bits above the defined
// ones are ignored.
void GetUserPremRecValues(const TzSecMasks& masks, TzSecUserInfo& info);
