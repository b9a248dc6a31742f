#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The administration flags a call may require of the session's user.
enum class UserFlag
{
    CanAddUser,
    CanEditPerm,
    CanViewUserLog,
};

// Who may make a call. A session is anonymous until a login succeeds on it; afterwards every
// argument naming the acting user must name the session's user, and calls about other users need
// one of the administration flags. A call about existing documents and folders also states what it
// does with each (reads it, changes it, adds into it): hidden folders stay hidden, and locks and
// check-outs are kept by the server whatever the client does.
struct CallPolicy
{
    enum class Kind
    {
        Open,     // also before a login: GetVersion, ErrorMessage, Login_User
        LoggedIn, // any user who logged in on this session
        Acting,   // the acting-user argument must be the session's user
        Self,     // about the session's user, or by a holder of an administration flag
        SelfName, // the same, naming the user by name
        Flag,     // only for holders of the flag
        SelfOr,   // about the session's user, or by a holder of the flag
        Refused,  // never served
    };
    // What a call does with a folder or a document it names.
    enum class Access
    {
        Read,         // the user must see it
        Change,       // must see it, and no one else holds its lock, its folder's lock or its check-out
        UndoCheckOut, // as Change, except that another user's check-out may be undone
        AddInto,      // a folder: no one else holds its lock (seeing it is not needed)
    };
    struct Subject
    {
        Access access = Access::Read;
        qint32 folder = 0; // when doc is 0, or when the document does not exist
        qint32 doc = 0;    // a document is judged by the folder stored in its row
    };

    Kind kind = Kind::LoggedIn;
    qint32 user = 0;
    QString name;
    UserFlag requiredFlag = UserFlag::CanEditPerm;
    bool needsFlag = false; // requiredFlag also for kinds other than Flag
    std::vector<Subject> subjects;
    // A table argument that must be one of these (compared without case, brackets ignored).
    bool limitsTable = false;
    QString table;
    QStringList allowedTables;

    static CallPolicy open() { return make(Kind::Open); }
    static CallPolicy loggedIn() { return make(Kind::LoggedIn); }
    static CallPolicy acting(qint32 userId) { return make(Kind::Acting, userId); }
    static CallPolicy self(qint32 userId) { return make(Kind::Self, userId); }
    static CallPolicy selfName(const QString& userName) { return make(Kind::SelfName, 0, userName); }
    static CallPolicy flag(UserFlag required) { return make(Kind::Flag, 0, {}, required); }
    static CallPolicy selfOr(qint32 userId, UserFlag required)
    {
        return make(Kind::SelfOr, userId, {}, required);
    }
    static CallPolicy refused() { return make(Kind::Refused); }

    // Reads about a folder or a document also need the session's user to see it: the document's
    // own folder when a document is named, else the folder. A document that does not exist is
    // left to the method, which says so.
    CallPolicy viewing(qint32 folderId, qint32 docId = 0) const
    {
        return with({Access::Read, folderId, docId});
    }
    // Changes to an existing document (docId) or folder (docId 0).
    CallPolicy changing(qint32 folderId, qint32 docId = 0) const
    {
        return with({Access::Change, folderId, docId});
    }
    CallPolicy undoingCheckOut(qint32 docId) const { return with({Access::UndoCheckOut, 0, docId}); }
    // A new document or folder inside the folder.
    CallPolicy addingInto(qint32 folderId) const { return with({Access::AddInto, folderId, 0}); }
    // The session's user must also hold the flag.
    CallPolicy requiring(UserFlag required) const
    {
        CallPolicy p = *this;
        p.needsFlag = true;
        p.requiredFlag = required;
        return p;
    }
    // The call's table argument must be one of `allowed`.
    CallPolicy onTables(const QString& tableArgument, const QStringList& allowed) const
    {
        CallPolicy p = *this;
        p.limitsTable = true;
        p.table = tableArgument;
        p.allowedTables = allowed;
        return p;
    }

private:
    CallPolicy with(const Subject& subject) const
    {
        CallPolicy p = *this;
        p.subjects.push_back(subject);
        return p;
    }
    static CallPolicy make(Kind kind, qint32 user = 0, const QString& name = {},
                           UserFlag required = UserFlag::CanEditPerm)
    {
        CallPolicy p;
        p.kind = kind;
        p.user = user;
        p.name = name;
        p.requiredFlag = required;
        return p;
    }
};
