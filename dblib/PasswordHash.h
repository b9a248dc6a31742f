#pragma once

#include <QString>

// How the archive keeps passwords: Argon2id hashes in libsodium's string form (with its
// interactive limits), verified in constant time. Older archives, and rows written by older
// clients, still hold the reversible letter-pair form; a login that matches such a value replaces
// it with a hash, so the reversible form disappears account by account.
//
// The UTF-8 bytes of the password are hashed: a password of any characters works.

// The stored form of a new password; empty only when the hash could not be computed (out of
// memory).
QString HashPassword(const QString& password);

// Whether a stored value is a hash rather than the letter-pair form (which holds letters only).
bool IsPasswordHash(const QString& stored);

// The outcome of comparing a password with a stored value.
struct PasswordCheck
{
    bool matches = false;
    // The stored value should be replaced by a fresh hash: it is in the letter-pair form, or a
    // hash made with other limits.
    bool needsRehash = false;
};

// Compares a password with a stored value of either form, code unit for code unit.
PasswordCheck CheckStoredPassword(const QString& stored, const QString& password);

// Spends about the time of one hash verification and matches nothing, so that a name without an
// account cannot be told from a wrong password by the answer's delay.
void VerifyAgainstNoAccount(const QString& password);
