#pragma once

#include <QDateTime>
#include <QString>

class Tx11AdoConnection;

// Every logged operation of the server, with the area and code it writes into the activity log
// and the fixed English remark that precedes the name or id it concerns. The log viewer names
// rows by these codes, and existing archives hold these remarks, so both stay exactly as they are
// (odd spellings and double blanks included). The folder and document codes are the bits of the
// folder and document flags the operations need.

enum class LogArea
{
    Security, // Op_security
    Folder,   // Op_folder
    Document, // Op_doc
};

// One kind of log row.
struct LogOperation
{
    LogArea area;
    qint32 code;
    const char16_t* remark;

    QString remarkFor(const QString& subject) const { return QString::fromUtf16(remark) + subject; }
    QString remarkFor(qint64 id) const { return remarkFor(QString::number(id)); }
};

// The codes of each area, as the log viewer names them. Some are written by no operation of the
// server; they are kept because the viewer and older archives know them.
namespace LogCode {
inline constexpr qint32 kSecurityGroupEdit = 1;   // add or edit a group
inline constexpr qint32 kSecurityGroupDelete = 2; // delete a group
inline constexpr qint32 kSecurityUserEdit = 4;    // add or edit a user
inline constexpr qint32 kSecurityUserDelete = 8;  // delete a user
inline constexpr qint32 kSecurityPermissions = 16;
inline constexpr qint32 kSecuritySetupEdit = 32;
inline constexpr qint32 kSecuritySetupDelete = 64; // a class, a custom field or a value list
inline constexpr qint32 kSecurityLogin = 128;

inline constexpr qint32 kFolderAddEdit = 1;
inline constexpr qint32 kFolderDelete = 2;
inline constexpr qint32 kFolderMove = 4;
inline constexpr qint32 kFolderLock = 8; // lock or unlock
inline constexpr qint32 kFolderAssign = 16;

inline constexpr qint32 kDocAdd = 1;
inline constexpr qint32 kDocCopyOut = 2;
inline constexpr qint32 kDocDelete = 4;
inline constexpr qint32 kDocCheck = 8; // check out, check in, copy out for preview
inline constexpr qint32 kDocUndoCheckout = 16;
inline constexpr qint32 kDocMove = 32;
inline constexpr qint32 kDocEdit = 64; // properties, class data, keywords, relationships
inline constexpr qint32 kDocLock = 128;
} // namespace LogCode

// The rows the operations write, named after the operation (and the case where one operation
// writes two kinds). The remark is followed directly by the subject given to WriteLogRow.
namespace LogOp {
inline constexpr LogOperation Login_UserSuccess{LogArea::Security, LogCode::kSecurityLogin,
                                                u"Log in  success of User Name :"};
inline constexpr LogOperation Login_UserFailure{LogArea::Security, LogCode::kSecurityLogin,
                                                u"Log in Failed of User Name :"};
inline constexpr LogOperation DeleteClass{LogArea::Security, LogCode::kSecuritySetupDelete,
                                          u"Delete Class ID :"};
inline constexpr LogOperation DeleteCustomField{LogArea::Security, LogCode::kSecuritySetupDelete,
                                                u"Delete properity Id :"};
inline constexpr LogOperation DeleteVlaueLists{LogArea::Security, LogCode::kSecuritySetupDelete,
                                               u"Delete value List Id  :"};

inline constexpr LogOperation FolderAdd{LogArea::Folder, LogCode::kFolderAddEdit, u"New Folder :"};
inline constexpr LogOperation FolderEdit{LogArea::Folder, LogCode::kFolderAddEdit, u"Edit Folder Id :"};
inline constexpr LogOperation FolderDelete{LogArea::Folder, LogCode::kFolderDelete, u"Delete Folder Id :"};
inline constexpr LogOperation FolderMove{LogArea::Folder, LogCode::kFolderMove, u"Move Folder ID "};
inline constexpr LogOperation FolderLock{LogArea::Folder, LogCode::kFolderLock, u"lOCK Folder Id :"};
inline constexpr LogOperation FolderUnlock{LogArea::Folder, LogCode::kFolderLock, u"lOCK Folder Id :"};

inline constexpr LogOperation DocAddNew{LogArea::Document, LogCode::kDocAdd, u"New Doc :"};
inline constexpr LogOperation DocDelete{LogArea::Document, LogCode::kDocDelete, u"Delete doc ID :"};
inline constexpr LogOperation DocCopyOut{LogArea::Document, LogCode::kDocCheck, u"Copy out  Doc ID:"};
inline constexpr LogOperation DocCopyOutForPreview{LogArea::Document, LogCode::kDocCheck,
                                                   u"Copy out for preview Doc ID:"};
inline constexpr LogOperation DocCheckIn{LogArea::Document, LogCode::kDocCheck, u"Check in Doc Id:"};
inline constexpr LogOperation DocUndoCheckout{LogArea::Document, LogCode::kDocUndoCheckout,
                                              u"Undo check out Doc Id :"};
inline constexpr LogOperation DocMove{LogArea::Document, LogCode::kDocMove, u"Move Doc Doc ID :"};
inline constexpr LogOperation DocLock{LogArea::Document, LogCode::kDocLock, u"Lock Doc ID :"};
inline constexpr LogOperation DocUnLock{LogArea::Document, LogCode::kDocLock, u"Unlock Doc ID :"};
inline constexpr LogOperation UpdateClassFieldsDataOfDoc{LogArea::Document, LogCode::kDocEdit,
                                                         u"Update Doc Class data of Doc ID :"};
inline constexpr LogOperation UpdateClassFieldsDataOfFolder{LogArea::Document, LogCode::kDocEdit,
                                                            u"Update Doc Class data of Folder ID :"};
inline constexpr LogOperation AddDocRelationShip{LogArea::Document, LogCode::kDocEdit,
                                                 u"Update Document Reltionshiips Of Doc Id:"};
inline constexpr LogOperation UpdateDocKeywords{LogArea::Document, LogCode::kDocEdit,
                                                u"Update Doc Key words  Of Doc Id:"};
inline constexpr LogOperation UpdateFolderDocPropOfDoc{LogArea::Document, LogCode::kDocEdit,
                                                       u"Update properities Of Doc Id:"};
inline constexpr LogOperation UpdateFolderDocPropOfFolder{LogArea::Document, LogCode::kDocEdit,
                                                          u"Update properities Of Folder Id:"};
} // namespace LogOp

// Writes the operation's row for the acting user: its code in its area, 0 in the other two, and
// the remark followed by the subject (shortened to the column, never lost). Inside a caller's
// Transaction a failure throws DbError, so the caller's work is undone with it; on its own it
// returns false with the connection's ErrorMessage.
bool WriteLogRow(Tx11AdoConnection& connection, qint32 userId, const LogOperation& operation,
                 const QString& subject, const QDateTime& now = QDateTime::currentDateTime());
bool WriteLogRow(Tx11AdoConnection& connection, qint32 userId, const LogOperation& operation,
                 qint64 subjectId, const QDateTime& now = QDateTime::currentDateTime());
