#pragma once

#include <QString>

// The administration flags a call may require of the session's user.
enum class UserFlag
{
    CanAddUser,
    CanEditPerm,
    CanViewUserLog,
};

// Who may make a call. A session is anonymous until a login succeeds on it; afterwards every
// argument naming the acting user must name the session's user, and calls about other users need
// one of the administration flags.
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
        Refused,  // never served
    };
    Kind kind = Kind::LoggedIn;
    qint32 user = 0;
    QString name;
    UserFlag requiredFlag = UserFlag::CanEditPerm;

    static CallPolicy open() { return make(Kind::Open); }
    static CallPolicy loggedIn() { return make(Kind::LoggedIn); }
    static CallPolicy acting(qint32 userId) { return make(Kind::Acting, userId); }
    static CallPolicy self(qint32 userId) { return make(Kind::Self, userId); }
    static CallPolicy selfName(const QString& userName) { return make(Kind::SelfName, 0, userName); }
    static CallPolicy flag(UserFlag required) { return make(Kind::Flag, 0, {}, required); }
    static CallPolicy refused() { return make(Kind::Refused); }

    // Reads about a folder or a document also need the session's user to see it: the document's
    // own folder when a document is named, else the folder. A document that does not exist is
    // left to the method, which says so.
    CallPolicy viewing(qint32 folderId, qint32 docId = 0) const
    {
        CallPolicy p = *this;
        p.checksView = true;
        p.viewFolder = folderId;
        p.viewDoc = docId;
        return p;
    }
    bool checksView = false;
    qint32 viewFolder = 0;
    qint32 viewDoc = 0;

private:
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
