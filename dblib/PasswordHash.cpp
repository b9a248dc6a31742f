/*
 * Hashes and checks passwords with libsodium's crypto_pwhash string API. Stored values that do not
 * start with "$argon2" are instead compared with EncryptStr output. Every hashing path goes
 * through sodiumReady, so the library is initialised before its first use.
 */
#include "PasswordHash.h"

#include "PasswordForm.h"

#include <sodium.h>

using namespace Qt::Literals::StringLiterals;

namespace {

bool sodiumReady()
{
    // The function-local static runs sodium_init once, on the first call; later calls reuse its
    // result.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QByteArray hashBytes(const QByteArray& password)
{
    char out[crypto_pwhash_STRBYTES];
    if (!sodiumReady() ||
        crypto_pwhash_str(out, password.constData(), quint64(password.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    // crypto_pwhash_str writes a NUL-terminated string, which QByteArray copies up to the NUL. Any
    // failure gives an empty array instead.
    return QByteArray(out);
}

} // namespace

QString HashPassword(const QString& password)
{
    return QString::fromLatin1(hashBytes(password.toUtf8()));
}

bool IsPasswordHash(const QString& stored)
{
    return stored.startsWith(u"$argon2"_s);
}

PasswordCheck CheckStoredPassword(const QString& stored, const QString& password)
{
    PasswordCheck check;
    if (!IsPasswordHash(stored)) {
        // EncryptStr is one-to-one, so comparing the encoded password is comparing code units,
        // and a malformed stored value matches nothing.
        check.matches = EncryptStr(password) == stored;
        check.needsRehash = check.matches;
        return check;
    }
    if (!sodiumReady())
        return check;
    const QByteArray hash = stored.toLatin1();
    const QByteArray plain = password.toUtf8();
    check.matches = crypto_pwhash_str_verify(hash.constData(), plain.constData(), quint64(plain.size())) == 0;
    // Only a matching hash is checked against the current limits, so a wrong password never asks
    // for a rewrite.
    check.needsRehash =
        check.matches && crypto_pwhash_str_needs_rehash(hash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0;
    return check;
}

void VerifyAgainstNoAccount(const QString& password)
{
    // The decoy is hashed once, on the first call; if that hashing failed, every call returns at
    // once.
    static const QByteArray decoy = hashBytes(QByteArray("no account has this password"));
    if (decoy.isEmpty())
        return;
    const QByteArray plain = password.toUtf8();
    // The outcome is known: nothing matches a name without an account.
    [[maybe_unused]] const int ignored =
        crypto_pwhash_str_verify(decoy.constData(), plain.constData(), quint64(plain.size()));
}
