/*
 * Holds the widget-free rules of the Groups & Users window and of its user and group dialogs. Each
 * of the three message tables is built once from its bilingual items. The checks return 0 or a
 * message number of the matching table, and they run their cheap local tests before they ask the
 * TdocSecurityClient server proxy. Deleting a principal is split between the refusal check and
 * RemovePrincipalPermissionRows, which clears the folder and document permission rows before the
 * principal's own row goes.
 */
#include "PrincipalRules.h"

#include "AccountRules.h"
#include "BiLang.h"
#include "TdocSecurityClient.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Copies each item into a TxBiStrings under its ID, so a message number looks up its text.
TxBiStrings table(std::initializer_list<TxBilingualItem> items)
{
    TxBiStrings strings;
    for (const TxBilingualItem& item : items)
        strings.Add(item.ID, item.StrArabic, item.StrEnglish);
    return strings;
}

} // namespace

const TxBiStrings& GroupsUsersMessages()
{
    // Built once on the first call and returned by reference, so callers share one table.
    static const TxBiStrings messages = table({
        {GroupsUsersMsg::HasMembers, u"هذه المجموعة تحتوى على مجموعات أو مستخدمين"_s,
         u"This Group contain groups or users"_s},
        {GroupsUsersMsg::WillDelete, u"هذا السجل سيتم حذفه "_s, u"This record will be deleted : "_s},
        {GroupsUsersMsg::NoRight, u"ليس لديك الصلاحيات لاداء هذه الوظيفة"_s,
         u"You don't have permission to do this task"_s},
        {GroupsUsersMsg::RelatedData, u"لا يمكن حذف هذا السجل لوجود بيانات مرتبطة به"_s,
         u"You can't delete this record it has related data"_s},
        {GroupsUsersMsg::SelectFirst, u"من فضلك اختر مجموعة او مستخدم أولا."_s,
         u"Please select user or group first."_s},
    });
    return messages;
}

const TxBiStrings& UserDetailsMessages()
{
    static const TxBiStrings messages = table({
        {UserDetailsMsg::PasswordNotSame, u"يوجد اختلاف فى كلمة السر"_s, u"Password not the same"_s},
        {UserDetailsMsg::PasswordEmpty, u"لا يوجد كلمة سر"_s, u"Password is empty"_s},
        {UserDetailsMsg::InvalidName, u"اسم المستخدم غير صحيح"_s, u"Invalid user name"_s},
        {UserDetailsMsg::NameTaken, u"اسم المستخدم موجود مسبقا"_s, u"User name already exist"_s},
    });
    return messages;
}

const TxBiStrings& GroupDetailsMessages()
{
    static const TxBiStrings messages = table({
        {GroupDetailsMsg::NameTaken, u"اسم المجموعة موجود مسبقا"_s, u"Group name already Exist"_s},
        {GroupDetailsMsg::InvalidName, u"اسم المجموعة غير صحيح"_s, u"Invalid group name"_s},
    });
    return messages;
}

QString NoPermissionText()
{
    return BiStr(u"ليس لديك الصلاحية لتنفيذ هذا الامر"_s, u"You have no premission to do this task"_s);
}

QVariantMap NewPrincipalRow(qint32 id, qint32 parentId, const TzSecMasks& masks)
{
    // A new principal starts with every expiry field at 0.
    return {{u"User_id"_s, id},
            {u"Parent_id"_s, parentId},
            {u"Features"_s, masks.Features},
            {u"Folder_perm"_s, masks.Folder_perm},
            {u"Doc_perm"_s, masks.Doc_perm},
            {u"Expires"_s, 0},
            {u"Expire_date"_s, 0},
            {u"Expired"_s, 0}};
}

qint32 CheckAddOrDeleteRight(const TzSecUserInfo& actor)
{
    // 0 means allowed, so callers can test the result as a refusal in an if.
    return actor.secUser.CanAddUser ? 0 : GroupsUsersMsg::NoRight;
}

qint32 CheckDeletePrincipal(TdocSecurityClient& security, const TzSecUserInfo& actor, qint32 id, bool isGroup,
                            bool hasMembers)
{
    // Local refusals come first, so the server's CanDeleteUser is asked only for an actor who has
    // the right and a principal without members.
    if (const qint32 refusal = CheckAddOrDeleteRight(actor))
        return refusal;
    if (hasMembers)
        return GroupsUsersMsg::HasMembers;
    if (!security.CanDeleteUser(id, isGroup))
        return GroupsUsersMsg::RelatedData;
    return 0;
}

bool RemovePrincipalPermissionRows(TdocSecurityClient& security, qint32 id, QString* error)
{
    if (security.EmptyDeletedUserFolderDocPerm(id))
        return true;
    // The error pointer is optional. When it is given, it receives the server's ErrorMessage at
    // the moment of failure.
    if (error)
        *error = security.ErrorMessage();
    return false;
}

qint32 CheckUserRow(TdocSecurityClient& security, qint32 id, bool newUser, const QString& name,
                    const QString& password, const QString& confirm, bool* passwordChanged)
{
    const AccountCheck check = CheckUserAccount(newUser, name, password, confirm);
    // Cleared first, so the flag is false on every refusal and is set only at the end of a
    // successful check.
    if (passwordChanged)
        *passwordChanged = false;
    // Maps each local account refusal to the user dialog's message number. Only None goes on to
    // the server check.
    switch (check.refusal) {
    case AccountRefusal::InvalidName:
        return UserDetailsMsg::InvalidName;
    case AccountRefusal::EmptyPassword:
        return UserDetailsMsg::PasswordEmpty;
    case AccountRefusal::PasswordMismatch:
        return UserDetailsMsg::PasswordNotSame;
    case AccountRefusal::None:
        break;
    }
    // The server's name check runs only after all local checks pass. A taken name gives NameTaken.
    if (!security.IsUserNameValid(id, name))
        return UserDetailsMsg::NameTaken;
    if (passwordChanged)
        *passwordChanged = check.passwordChanged;
    return 0;
}

qint32 CheckGroupRow(TdocSecurityClient& security, qint32 id, const QString& name)
{
    // A name made only of whitespace is refused here. The untrimmed name is what goes to the
    // server's check.
    if (name.trimmed().isEmpty())
        return GroupDetailsMsg::InvalidName;
    if (!security.IsUserNameValid(id, name))
        return GroupDetailsMsg::NameTaken;
    return 0;
}

bool MaySeeEffectivePermissions(const TzSecUserInfo& actor, qint32 principal)
{
    // Allowed when the actor has CanEditPerm or the principal is the actor itself.
    return actor.secUser.CanEditPerm || principal == actor.User_id;
}
