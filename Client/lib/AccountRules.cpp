/*
 * Checks the user dialog's name and password boxes in a fixed order and reports the first refusal,
 * or whether the password box should be stored as the new password.
 */
#include "AccountRules.h"

AccountCheck CheckUserAccount(bool newUser, const QString& name, const QString& password,
                              const QString& confirm)
{
    if (name.trimmed().isEmpty())
        return {AccountRefusal::InvalidName, false};
    // Untouched boxes of an existing user: the stored password stays.
    if (!newUser && password.isEmpty() && confirm.isEmpty())
        return {AccountRefusal::None, false};
    // A new user with both boxes empty is refused here, and so is a password made only of blanks.
    if (password.trimmed().isEmpty())
        return {AccountRefusal::EmptyPassword, false};
    if (password != confirm)
        return {AccountRefusal::PasswordMismatch, false};
    return {AccountRefusal::None, true};
}
