#pragma once

#include "SecUserInfo.h"

#include <QString>

#include <vector>

// The group of rights a check box belongs to, and the mask that carries it.
enum class RightArea
{
    Administration, // Features
    Folder,         // Folder_perm
    Document,       // Doc_perm
};

// One right as the permission panels show it: the permission row's field, its captions and the flag
// of TzSecUserInfo it stands for.
struct PermissionRight
{
    QString field; // "GGAdd", "FAdd", "DCopyOut" ...
    RightArea area;
    QString captionA;
    QString captionE;
    bool& (*flag)(TzSecUserInfo&);
    bool inUserDialog; // the user dialog shows the folder and document rights only
};

// The 19 rights in panel order: administration, folder, document.
const std::vector<PermissionRight>& PermissionRights();
const PermissionRight* FindPermissionRight(const QString& field);

// The box values of a permission row, by field, from the three masks (bits above the defined
// rights count for nothing).
std::vector<std::pair<QString, bool>> MasksToBoxes(const TzSecMasks& masks);
// The three masks from box values; a field not given counts as unticked.
TzSecMasks BoxesToMasks(const std::vector<std::pair<QString, bool>>& boxes);
// The masks a user's row takes when its dialog saves its folder and document boxes: the
// administration rights (CanViewUserLog included, which has no box there) stay as stored.
TzSecMasks UserDialogMasks(const TzSecMasks& stored, const TzSecMasks& fromBoxes);
// The masks a group's row takes when its dialog saves boxes showing these masks: the known rights
// only (4095 each becomes 63, 31 and 255).
TzSecMasks GroupDialogMasks(const TzSecMasks& shown);

// One folder of the effective-permissions answer.
struct EffectiveFolderRights
{
    enum class Source
    {
        MainMasks = 0,
        OwnRow = 1,
        GroupRow = 2,
    };
    qint32 folder = 0;
    Source source = Source::MainMasks;
    bool visible = false;
    qint32 folderPerm = 0;
    qint32 docPerm = 0;
    friend bool operator==(const EffectiveFolderRights&, const EffectiveFolderRights&) = default;
};
// Reads GetEffectivePermissions' text; malformed entries are left out.
std::vector<EffectiveFolderRights> ParseEffectivePermissions(const QString& text);
// "own row", "group row", "main masks" in the language in force.
QString EffectiveSourceName(EffectiveFolderRights::Source source);
// The names of the rights a mask of that area holds, joined by ", " in the language in force.
QString RightNames(RightArea area, qint32 mask);
