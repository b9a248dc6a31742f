#pragma once

#include <QString>

class Tx11AdoConnection;

// Sets a user's password the only way the archive keeps one: as its Argon2id hash. For the
// user-administration code; a caller that writes User_pass together with other columns stores
// HashPassword() of the text instead (PasswordHash.h), never the text itself. Runs in one
// transaction (or the caller's). False with `error` when there is no such principal, the hash
// cannot be computed or the database refuses.
bool SetAccountPassword(Tx11AdoConnection& connection, qint32 userId, const QString& password,
                        QString* error = nullptr);
