/*
 * Converts between a principal's three permission masks and the per-right check boxes of the
 * permission panels, using one static table of rights in which each entry points at a flag of
 * TzSecUserInfo. Masks become flags through GetUserPremRecValues, and flags become masks through
 * GetUserPremMainValues, so every conversion goes through a TzSecUserInfo. The table's order sets
 * the order of the boxes and of the listed right names. The same file also reads the server's
 * effective-permissions text and names its sources and rights in the language in force.
 */
#include "PermissionRights.h"

#include "BiLang.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

// Built once on the first call and kept for the life of the program, so FindPermissionRight can
// hand out pointers into it. Each lambda captures nothing, so it converts to the flag function
// pointer. Only the administration rows carry false in the last field, so the user dialog shows
// just the folder and document rights.
const std::vector<PermissionRight>& PermissionRights()
{
    using A = RightArea;
    // clang-format off
    static const std::vector<PermissionRight> rights{
        {u"GGAdd"_s, A::Administration, u"اضافة / تعديل  مجموعة"_s, u"Add/edit group"_s, [](TzSecUserInfo& i) -> bool& { return i.secUser.CanAddGroup; }, false},
        {u"GGDelete"_s, A::Administration, u"حذف مجموعة"_s, u"Delete group"_s, [](TzSecUserInfo& i) -> bool& { return i.secUser.CanDelGroup; }, false},
        {u"GAddUser"_s, A::Administration, u"اضافة / تعديل مستخدم"_s, u"Add/edit user"_s, [](TzSecUserInfo& i) -> bool& { return i.secUser.CanAddUser; }, false},
        {u"GDeleteUser"_s, A::Administration, u"حذف مستخدم"_s, u"Delete user"_s, [](TzSecUserInfo& i) -> bool& { return i.secUser.CanDelUser; }, false},
        {u"GEditPerm"_s, A::Administration, u"تعديل الصلاحيات"_s, u"Edit permissions"_s, [](TzSecUserInfo& i) -> bool& { return i.secUser.CanEditPerm; }, false},
        {u"GViewUserLog"_s, A::Administration, u"رؤية سجل مستخدم"_s, u"View user log"_s, [](TzSecUserInfo& i) -> bool& { return i.secUser.CanViewUserLog; }, false},
        {u"FAdd"_s, A::Folder, u"اضافة / تعديل مجلد"_s, u"Add/edit folder"_s, [](TzSecUserInfo& i) -> bool& { return i.secFolder.CanAdd; }, true},
        {u"FDelete"_s, A::Folder, u"حذف مجلد"_s, u"Delete folder"_s, [](TzSecUserInfo& i) -> bool& { return i.secFolder.CanDel; }, true},
        {u"FMove"_s, A::Folder, u"تغيير مجلد"_s, u"Move folder"_s, [](TzSecUserInfo& i) -> bool& { return i.secFolder.CanMove; }, true},
        {u"FLock"_s, A::Folder, u"قفل / فتح مجلد"_s, u"Lock/unlock"_s, [](TzSecUserInfo& i) -> bool& { return i.secFolder.CanLock; }, true},
        {u"FAssign"_s, A::Folder, u"توجيه لمستخدم اخر"_s, u"Assignment"_s, [](TzSecUserInfo& i) -> bool& { return i.secFolder.CanAssign; }, true},
        {u"DAddImport"_s, A::Document, u"اضافة / استيراد"_s, u"Add/import"_s, [](TzSecUserInfo& i) -> bool& { return i.secDoc.CanAdd; }, true},
        {u"DCopyOut"_s, A::Document, u"نسخ"_s, u"Copy out"_s, [](TzSecUserInfo& i) -> bool& { return i.secDoc.CanCopyOut; }, true},
        {u"DDelete"_s, A::Document, u"حذف"_s, u"Delete"_s, [](TzSecUserInfo& i) -> bool& { return i.secDoc.CanDel; }, true},
        {u"DCheck"_s, A::Document, u"ادخال / اخراج "_s, u"Check in/out"_s, [](TzSecUserInfo& i) -> bool& { return i.secDoc.CanCheck; }, true},
        {u"DUndoCheckOut"_s, A::Document, u"الغاء اخراج مجلد"_s, u"Undo check-out"_s, [](TzSecUserInfo& i) -> bool& { return i.secDoc.CanUndo; }, true},
        {u"DMove"_s, A::Document, u"تغيير"_s, u"Move"_s, [](TzSecUserInfo& i) -> bool& { return i.secDoc.CanMove; }, true},
        {u"DEdit"_s, A::Document, u"تعديل خصائص"_s, u"Edit properties"_s, [](TzSecUserInfo& i) -> bool& { return i.secDoc.CanEdit; }, true},
        {u"DLock"_s, A::Document, u"قفل / الغاء القفل"_s, u"Lock/unlock"_s, [](TzSecUserInfo& i) -> bool& { return i.secDoc.CanLock; }, true},
    };
    // clang-format on
    return rights;
}

const PermissionRight* FindPermissionRight(const QString& field)
{
    // A linear search in table order that ignores case: "fadd" finds FAdd. An unknown field gives
    // nullptr.
    for (const PermissionRight& r : PermissionRights()) {
        if (r.field.compare(field, Qt::CaseInsensitive) == 0)
            return &r;
    }
    return nullptr;
}

std::vector<std::pair<QString, bool>> MasksToBoxes(const TzSecMasks& masks)
{
    // Starts from a default TzSecUserInfo and fills its flags from the masks, so only bits that
    // some table flag carries can show up in the boxes.
    TzSecUserInfo info;
    GetUserPremRecValues(masks, info);
    std::vector<std::pair<QString, bool>> boxes;
    // One pair per table row, in table order: six administration, five folder and eight document
    // rights.
    for (const PermissionRight& r : PermissionRights())
        boxes.emplace_back(r.field, r.flag(info));
    return boxes;
}

TzSecMasks BoxesToMasks(const std::vector<std::pair<QString, bool>>& boxes)
{
    TzSecUserInfo info;
    // Boxes whose field is not in the table are ignored. A field given twice keeps its last value,
    // and a field not given keeps the default of the fresh TzSecUserInfo.
    for (const auto& [field, ticked] : boxes) {
        if (const PermissionRight* r = FindPermissionRight(field))
            r->flag(info) = ticked;
    }
    return GetUserPremMainValues(info);
}

TzSecMasks UserDialogMasks(const TzSecMasks& stored, const TzSecMasks& fromBoxes)
{
    TzSecUserInfo info;
    // Takes Features from the stored row and the folder and document masks from the boxes. The
    // round trip through the flags then normalises all three masks, CanViewUserLog included,
    // although it has no box in this dialog.
    GetUserPremRecValues({stored.Features, fromBoxes.Folder_perm, fromBoxes.Doc_perm}, info);
    return GetUserPremMainValues(info);
}

TzSecMasks GroupDialogMasks(const TzSecMasks& shown)
{
    // A round trip from masks to boxes and back keeps only the bits that some right carries. Six,
    // five and eight rights give 63, 31 and 255 when every shown bit is set.
    return BoxesToMasks(MasksToBoxes(shown));
}

std::vector<EffectiveFolderRights> ParseEffectivePermissions(const QString& text)
{
    std::vector<EffectiveFolderRights> result;
    // Entries are separated by '|' and empty ones are skipped. Each entry must have five ';'
    // fields: folder, source, visible, folder mask and document mask. For example, "12;1;1;7;3"
    // gives folder 12, OwnRow, visible, 7 and 3.
    for (const QString& entry : text.split(u'|', Qt::SkipEmptyParts)) {
        const QStringList f = entry.split(u';');
        if (f.size() != 5)
            continue;
        bool ok[5] = {};
        const int values[5] = {f[0].toInt(&ok[0]), f[1].toInt(&ok[1]), f[2].toInt(&ok[2]), f[3].toInt(&ok[3]),
                               f[4].toInt(&ok[4])};
        // A field that is not an integer, or a source outside 0..2, drops only that entry. The
        // range check keeps the cast to Source within the enum.
        if (!(ok[0] && ok[1] && ok[2] && ok[3] && ok[4]) || values[1] < 0 || values[1] > 2)
            continue;
        // Any non-zero third field counts as visible.
        result.push_back(
            {values[0], EffectiveFolderRights::Source(values[1]), values[2] != 0, values[3], values[4]});
    }
    return result;
}

QString EffectiveSourceName(EffectiveFolderRights::Source source)
{
    // MainMasks breaks out of the switch and shares the final return with any value outside the
    // enum.
    switch (source) {
    case EffectiveFolderRights::Source::OwnRow:
        return BiStr(u"صلاحية خاصة"_s, u"own row"_s);
    case EffectiveFolderRights::Source::GroupRow:
        return BiStr(u"صلاحية المجموعة"_s, u"group row"_s);
    case EffectiveFolderRights::Source::MainMasks:
        break;
    }
    return BiStr(u"الصلاحيات الرئيسية (المجلد غير ظاهر)"_s, u"main masks (folder hidden)"_s);
}

QString RightNames(RightArea area, qint32 mask)
{
    TzSecUserInfo info;
    // The mask goes into its own area's slot only and the other two are zero, so no flag of
    // another area can be set.
    GetUserPremRecValues({area == RightArea::Administration ? mask : 0, area == RightArea::Folder ? mask : 0,
                          area == RightArea::Document ? mask : 0},
                         info);
    QStringList names;
    for (const PermissionRight& r : PermissionRights()) {
        // simplified() strips the trailing space and the doubled inner space that some Arabic
        // captions carry. A mask that holds no known right gives an empty string.
        if (r.area == area && r.flag(info))
            names.append(BiStr(r.captionA, r.captionE).simplified());
    }
    return names.join(u", "_s);
}
