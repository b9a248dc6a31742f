#pragma once

#include <QString>

// The checks of the user dialog before a user's row is stored, in their order. Passwords are never
// sent to the client, so an existing user's boxes start empty: both left empty keep the stored
// password; a new user needs one.
enum class AccountRefusal
{
    None,
    InvalidName,      // the user dialog's message 3
    EmptyPassword,    // message 2
    PasswordMismatch, // message 1
};

struct AccountCheck
{
    AccountRefusal refusal = AccountRefusal::None;
    bool passwordChanged = false; // store the password box as the new password
};

AccountCheck CheckUserAccount(bool newUser, const QString& name, const QString& password,
                              const QString& confirm);
