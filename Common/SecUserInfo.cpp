/*
 * Three constexpr lists of pointers to bool members fix each flag's bit number and its position in
 * the text. Generic helpers walk those lists to build masks or "|" fields, so a flag added to a
 * struct must also be added to its list to take part in both forms. RecToString and StringToRec
 * handle the text form, while GetUserPremMainValues and GetUserPremRecValues handle the masks.
 */
#include "SecUserInfo.h"

#include "Helpers.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

// The flags in wire and bit order; the position in each list is the flag's bit number.
constexpr std::array kUserFlags{
    &TzSecUsersPreviliges::CanAddGroup, &TzSecUsersPreviliges::CanDelGroup,
    &TzSecUsersPreviliges::CanAddUser,  &TzSecUsersPreviliges::CanDelUser,
    &TzSecUsersPreviliges::CanEditPerm, &TzSecUsersPreviliges::CanViewUserLog,
};
// The position in this list is the bit: CanAdd and CanAssign set give 1 + 16 = 17.
constexpr std::array kFolderFlags{
    &TzSecFolderPreviliges::CanAdd,  &TzSecFolderPreviliges::CanDel,    &TzSecFolderPreviliges::CanMove,
    &TzSecFolderPreviliges::CanLock, &TzSecFolderPreviliges::CanAssign,
};
// Eight flags here, so the document mask uses bits 0 to 7.
constexpr std::array kDocFlags{
    &TzSecDocPreviliges::CanAdd,   &TzSecDocPreviliges::CanCopyOut, &TzSecDocPreviliges::CanDel,
    &TzSecDocPreviliges::CanCheck, &TzSecDocPreviliges::CanUndo,    &TzSecDocPreviliges::CanMove,
    &TzSecDocPreviliges::CanEdit,  &TzSecDocPreviliges::CanLock,
};

template <typename Record, size_t N>
qint32 encodeMask(const Record& record, const std::array<bool Record::*, N>& flags)
{
    qint32 mask = 0;
    for (size_t bit = 0; bit < N; ++bit) {
        // Each set flag ORs in its bit; unset flags leave the mask unchanged.
        if (record.*flags[bit])
            mask |= qint32(1) << bit;
    }
    return mask;
}

template <typename Record, size_t N>
void decodeMask(qint32 mask, Record& record, const std::array<bool Record::*, N>& flags)
{
    for (size_t bit = 0; bit < N; ++bit)
        record.*flags[bit] = (mask >> bit) & 1;
}

template <typename Record, size_t N>
void appendFlags(QString& text, const Record& record, const std::array<bool Record::*, N>& flags)
{
    for (auto flag : flags)
        text += u'|' + AsString(record.*flag);
}

template <typename Record, size_t N>
void readFlags(QString& text, Record& record, const std::array<bool Record::*, N>& flags)
{
    static const QString separator = u"|"_s;
    // One field is read per flag, in list order, matching the order appendFlags wrote them.
    for (auto flag : flags)
        record.*flag = GetBoolean(text, separator);
}

} // namespace

QString RecToString(const TzSecUserInfo& info)
{
    // The name is inserted unescaped between the id and the parent id.
    QString text =
        QString::number(info.User_id) + u'|' + info.User_name + u'|' + QString::number(info.Parent_ID);
    appendFlags(text, info.secUser, kUserFlags);
    appendFlags(text, info.secFolder, kFolderFlags);
    appendFlags(text, info.secDoc, kDocFlags);
    return text;
}

TzSecUserInfo StringToRec(const QString& text)
{
    static const QString separator = u"|"_s;
    TzSecUserInfo info;
    // The Get* helpers take this copy by non-const reference, and the calls are made in the field
    // order RecToString writes.
    QString rest = text;
    info.User_id = GetInteger(rest, separator);
    info.User_name = GetToken(rest, separator);
    info.Parent_ID = GetInteger(rest, separator);
    readFlags(rest, info.secUser, kUserFlags);
    readFlags(rest, info.secFolder, kFolderFlags);
    readFlags(rest, info.secDoc, kDocFlags);
    return info;
}

TzSecMasks GetUserPremMainValues(const TzSecUserInfo& info)
{
    // A user with CanAddUser and CanEditPerm set gives Features 4 + 16 = 20.
    return {encodeMask(info.secUser, kUserFlags), encodeMask(info.secFolder, kFolderFlags),
            encodeMask(info.secDoc, kDocFlags)};
}

void GetUserPremRecValues(const TzSecMasks& masks, TzSecUserInfo& info)
{
    // Only the flags are overwritten; id, name and parent keep their values.
    decodeMask(masks.Features, info.secUser, kUserFlags);
    decodeMask(masks.Folder_perm, info.secFolder, kFolderFlags);
    decodeMask(masks.Doc_perm, info.secDoc, kDocFlags);
}
