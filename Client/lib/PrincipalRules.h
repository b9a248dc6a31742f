#pragma once

#include "SecUserInfo.h"
#include "TxBiStrings.h"

#include <QString>
#include <QVariantMap>

class TdocSecurityClient;

// The rules of the Groups & Users window and of its user and group dialogs that need no widget:
// their message tables, the checks of adding, deleting and storing a group or a user in their
// order, and who may see whose effective permissions. The windows and the command line both go
// through them, so both refuse the same things with the same words.

// Message numbers of the Groups & Users window.
namespace GroupsUsersMsg {
enum : qint32
{
    HasMembers = 1,
    WillDelete = 2,
    NoRight = 3,
    RelatedData = 4,
    SelectFirst = 5,
};
} // namespace GroupsUsersMsg

// Message numbers of the user dialog.
namespace UserDetailsMsg {
enum : qint32
{
    PasswordNotSame = 1,
    PasswordEmpty = 2,
    InvalidName = 3,
    NameTaken = 4,
};
} // namespace UserDetailsMsg

// Message numbers of the group dialog.
namespace GroupDetailsMsg {
enum : qint32
{
    NameTaken = 1,
    InvalidName = 2,
};
} // namespace GroupDetailsMsg

const TxBiStrings& GroupsUsersMessages();
const TxBiStrings& UserDetailsMessages();
const TxBiStrings& GroupDetailsMessages();
// "You have no premission to do this task", in the language in force.
QString NoPermissionText();

// The masks a new group starts with: every right (the bits above the known ones are dropped when
// the group is stored).
inline constexpr qint32 kNewGroupMask = 4095;

// The fields a new group (parentId 0) or user starts with, before its name and password are given.
QVariantMap NewPrincipalRow(qint32 id, qint32 parentId, const TzSecMasks& masks);

// Adding a group or a user, and deleting either, need CanAddUser: 0 when the actor has it, else
// GroupsUsersMsg::NoRight.
qint32 CheckAddOrDeleteRight(const TzSecUserInfo& actor);
// Whether a principal may go, in this order: the actor's right, a group that still has users
// (HasMembers), then the server's CanDeleteUser (RelatedData). 0 when it may go.
qint32 CheckDeletePrincipal(TdocSecurityClient& security, const TzSecUserInfo& actor, qint32 id, bool isGroup,
                            bool hasMembers);
// Removes the principal's folder and document permission rows, which go before its own row.
// False, with the server's reason, when they could not.
bool RemovePrincipalPermissionRows(TdocSecurityClient& security, qint32 id, QString* error);

// The user dialog's checks before a user row is stored, the server's name check last: 0, or the
// UserDetailsMsg that refuses it. passwordChanged tells whether the password is to be stored.
qint32 CheckUserRow(TdocSecurityClient& security, qint32 id, bool newUser, const QString& name,
                    const QString& password, const QString& confirm, bool* passwordChanged);
// The group dialog's checks before a group row is stored: 0, or the GroupDetailsMsg.
qint32 CheckGroupRow(TdocSecurityClient& security, qint32 id, const QString& name);

// Whether the actor may see a principal's effective permissions: its own, or anyone's with
// CanEditPerm (the server refuses the rest).
bool MaySeeEffectivePermissions(const TzSecUserInfo& actor, qint32 principal);
