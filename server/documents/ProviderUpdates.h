#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

class Tx11AdoConnection;

// One row changed by a client in a provider's dataset.
struct ProviderRowChange
{
    enum class Kind
    {
        Insert,
        Update,
        Delete,
    };
    Kind kind = Kind::Update;
    QVariantMap key;    // the row's key columns as they were (update, delete)
    QVariantMap values; // the new values (insert, update)
};

// What a session's user may change: adding and deleting principals, and changing them.
struct UpdateRights
{
    bool canAddUser = false;
    bool canEditPerm = false;
};

// Applies a client's changes to the base table of one of the providers the administration windows
// edit (users, classes, class fields, custom fields, value lists and their rows), only to their
// editable columns, keyed by the table's key columns, in one transaction: all or nothing. A new
// password arrives as the column User_pass in plain text and is stored as its hash; no other
// provider or column is accepted. Users' rows need the user administration flags; every change to
// the catalogue (classes, class fields, custom fields, value lists and their rows) needs
// CanEditPerm. Returns an empty text, or the reason nothing was changed.
QString ApplyProviderUpdates(Tx11AdoConnection& connection, const QString& provider,
                             const std::vector<ProviderRowChange>& changes, const UpdateRights& rights,
                             const std::function<QString(const QString&)>& hashPassword);
