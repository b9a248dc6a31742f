/*
 * Stores a user's password as its hash with one UPDATE inside the connection's Transaction, and
 * turns each kind of failure into a message for the caller.
 */
#include "AccountPassword.h"

#include "BiLang.h"
#include "PasswordHash.h"
#include "Tx11AdoConnection.h"

using namespace Qt::Literals::StringLiterals;

bool SetAccountPassword(Tx11AdoConnection& connection, qint32 userId, const QString& password, QString* error)
{
    QString failure;
    const QString hash = HashPassword(password);
    // An empty hash means hashing failed; nothing is written then.
    if (hash.isEmpty()) {
        failure = BiStr(u"تعذر حفظ كلمة المرور."_s, u"The password cannot be stored."_s);
    } else {
        try {
            const bool done = connection.Transaction([&] {
                const DbResult r = connection.query(u"UPDATE secUsers SET User_pass = ? WHERE User_id = ?"_s,
                                                    {hash, userId});
                // Zero rows changed means no row has this id, and the message names it.
                if (r.rowsAffected == 0)
                    throw NotFoundError(BiStr(u"لا يوجد مستخدم أو مجموعة برقم %1."_s,
                                              u"There is no user or group with the id %1."_s)
                                            .arg(userId));
            });
            if (done)
                return true;
            // A false result from Transaction without a throw takes its message from the
            // connection.
            failure = connection.ErrorMessage();
        } catch (const DbError& e) {
            failure = e.message();
        } catch (const CallFailure& e) {
            failure = e.message();
        }
    }
    // With a null `error`, the caller gets only false.
    if (error)
        *error = failure;
    return false;
}
