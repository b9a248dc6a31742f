#include "TdocAdmin.h"

#include "BiLang.h"
#include "FileSize.h"
#include "FolderCode.h"
#include "LogCodes.h"
#include "SetupData.h"
#include "Tx11AdoConnection.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

// The folder methods of the document service module. Every change of a method is one
// transaction, and a folder's storage sub-folder is made before its rows and removed only after
// they are gone, so a failure leaves neither a row without its storage nor a half-deleted folder.

namespace {

constexpr int kCaptionLength = 64; // Folders.Caption

QString noFolder(qint32 id)
{
    return BiStr(u"لا يوجد مجلد برقم %1."_s, u"There is no folder with the id %1."_s).arg(id);
}

struct FolderRow
{
    qint32 id = 0;
    qint32 parent = 0;
    QString map;
};

FolderRow requireFolder(Tx11AdoConnection& connection, qint32 id)
{
    const DbResult r = connection.query(u"SELECT Parent_id, Map FROM Folders WHERE Folder_id = ?"_s, {id});
    if (r.rows.empty())
        throw NotFoundError(noFolder(id));
    return {id, r.rows.front().value(0).toInt(), r.rows.front().value(1).toString()};
}

void requireCaption(const QString& caption)
{
    if (caption.size() > kCaptionLength)
        throw DbError(
            BiStr(u"اسم المجلد لا يزيد عن %1 حرفا."_s, u"A folder name has at most %1 characters."_s)
                .arg(kCaptionLength));
}

QString storagePath(Tx11AdoConnection& connection)
{
    const DbResult r = connection.query(u"SELECT Setting_value FROM Settings WHERE Setting_id = ?"_s,
                                        {int(SettingStoragePath)});
    const QString path = r.rows.empty() ? QString() : r.rows.front().value(0).toString().trimmed();
    // An archive without the setting reads "False"; folders must not appear beside the server.
    if (path.isEmpty() || path.compare(u"False"_s, Qt::CaseInsensitive) == 0)
        throw DbError(BiStr(u"لم يحدد مسار التخزين للأرشيف."_s, u"The archive has no storage path."_s));
    return path;
}

// The folder's own storage sub-folder, or nothing: the root's empty Map stands for the storage
// path itself, which belongs to the whole archive, and a Map that is not one plain name is never
// followed out of the storage path.
QString ownStorageFolder(Tx11AdoConnection& connection, const FolderRow& folder)
{
    const QString map = folder.map.trimmed();
    if (map.isEmpty())
        return {};
    if (map == u"."_s || map == u".."_s || map.contains(u'/') || map.contains(u'\\'))
        throw DbError(
            BiStr(u"مكان تخزين المجلد %1 غير صالح."_s, u"The storage folder of folder %1 is not valid."_s)
                .arg(folder.id));
    return QDir(storagePath(connection)).filePath(map);
}

qint64 countOf(Tx11AdoConnection& connection, const QString& sql, const QVariantList& params)
{
    const DbResult r = connection.query(sql, params);
    return r.rows.empty() ? 0 : r.rows.front().value(0).toLongLong();
}

} // namespace

qint32 TdocAdmin::FolderAdd(qint32 pParent_id, const QString& pFolderName, const QString& strUserList,
                            qint32 pUser_ID)
{
    return guarded<qint32>(0, [&] {
        require(m_foldDocSec.GetUserFolderDocPermissions(pUser_ID, pParent_id, 0).secFolder.CanAdd);
        requireFolder(m_connection, pParent_id);
        requireCaption(pFolderName);

        const QString map = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
        const QString directory = QDir(storagePath(m_connection)).filePath(map);
        if (!QDir().mkpath(directory))
            throw DbError(BiStr(u"تعذر إنشاء مجلد التخزين "_s, u"The storage folder cannot be created: "_s) +
                          directory);
        qint32 id = 0;
        try {
            writeAll(m_connection, [&] {
                const QVariant next = m_connection.GetNextID(u"Folders"_s, u"Folder_id"_s);
                if (!next.isValid())
                    throw DbError(m_connection.ErrorMessage());
                id = next.toInt();
                m_connection.query(
                    u"INSERT INTO Folders (Folder_id, Parent_id, Caption, Doc_count, Map, Locked, "
                    u"User_id, Folder_Code) VALUES (?, ?, ?, 0, ?, 0, 0, ?)"_s,
                    {id, pParent_id, pFolderName, map, NextFolderCode(m_connection, pParent_id)});
                if (!m_foldDocSec.AssignFolderPrincipals(pUser_ID, id, strUserList))
                    throw DbError(m_foldDocSec.ErrorMsg());
                WriteLogRow(m_connection, pUser_ID, LogOp::FolderAdd, pFolderName);
            });
        } catch (...) {
            QDir().rmdir(directory);
            throw;
        }
        return id;
    });
}

bool TdocAdmin::FolderEdit(qint32 pFolder_id, const QString& pFolderName, const QString& strUserList,
                           qint32 pUser_ID)
{
    return guarded(false, [&] {
        require(m_foldDocSec.GetUserFolderDocPermissions(pUser_ID, pFolder_id, 0).secFolder.CanAdd);
        requireFolder(m_connection, pFolder_id);
        requireCaption(pFolderName);
        writeAll(m_connection, [&] {
            // An empty list keeps the folder's assignments.
            if (!m_foldDocSec.ReplaceFolderAssignments(pFolder_id, strUserList))
                throw DbError(m_foldDocSec.ErrorMsg());
            m_connection.query(u"UPDATE Folders SET Caption = ? WHERE Folder_id = ?"_s,
                               {pFolderName, pFolder_id});
            WriteLogRow(m_connection, pUser_ID, LogOp::FolderEdit, pFolder_id);
        });
        return true;
    });
}

bool TdocAdmin::FolderDelete(qint32 pFolder_id, qint32 pUser_ID)
{
    return guarded(false, [&] {
        require(m_foldDocSec.GetUserFolderDocPermissions(pUser_ID, pFolder_id, 0).secFolder.CanDel);
        const FolderRow folder = requireFolder(m_connection, pFolder_id);
        if (folder.parent == 0)
            throw DbError(BiStr(u"لا يمكن حذف المجلد الرئيسي للأرشيف."_s,
                                u"The archive's top folder cannot be deleted."_s));
        const QString directory = ownStorageFolder(m_connection, folder);
        writeAll(m_connection, [&] {
            if (countOf(m_connection, u"SELECT COUNT(*) FROM Doc_Store WHERE Folder_id = ?"_s, {pFolder_id}) >
                0)
                throw DbError(u"Folder has child documents"_s);
            // Their rows would name a parent that no longer exists.
            if (countOf(m_connection, u"SELECT COUNT(*) FROM Folders WHERE Parent_id = ?"_s, {pFolder_id}) >
                0)
                throw DbError(BiStr(u"المجلد يحتوى على مجلدات فرعية"_s, u"Folder has sub-folders"_s));
            // Versions of documents moved elsewhere keep their files where they were stored.
            if (countOf(m_connection, u"SELECT COUNT(*) FROM Doc_Ver WHERE Folder_ID = ?"_s, {pFolder_id}) >
                0)
                throw DbError(BiStr(u"ما زالت إصدارات بعض الوثائق محفوظة فى هذا المجلد"_s,
                                    u"Versions of documents are still stored in this folder"_s));
            if (!directory.isEmpty() && QDir(directory).exists() &&
                !QDir(directory).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                         QDir::System))
                throw DbError(BiStr(u"مجلد التخزين ليس فارغا: "_s, u"The storage folder is not empty: "_s) +
                              directory);
            m_connection.query(u"DELETE FROM Folders WHERE Folder_id = ?"_s, {pFolder_id});
            // A later folder may get the same id; it must not find this one's class values.
            m_connection.query(u"DELETE FROM VellumexInfo WHERE Doc_id = 0 AND Folder_ID = ?"_s,
                               {pFolder_id});
            if (!m_foldDocSec.DelUserFolderPermAfetrDeleteFolder(pUser_ID, pFolder_id))
                throw DbError(m_foldDocSec.ErrorMsg());
            WriteLogRow(m_connection, pUser_ID, LogOp::FolderDelete, pFolder_id);
        });
        // Found empty above; should it fail now, an empty folder without a row is all that is left.
        if (!directory.isEmpty())
            QDir().rmdir(directory);
        return true;
    });
}

bool TdocAdmin::FolderMove(qint32 pFolder_id, qint32 pNewParent_id, qint32, qint32 pUser_ID)
{
    // The stored parent is renumbered, not the one the client names: that may be out of date.
    return guarded(false, [&] {
        require(m_foldDocSec.GetUserFolderDocPermissions(pUser_ID, pFolder_id, 0).secFolder.CanMove);
        writeAll(m_connection, [&] {
            QHash<qint32, qint32> parentOf;
            for (const QVariantList& row :
                 m_connection.query(u"SELECT Folder_id, Parent_id FROM Folders"_s).rows)
                parentOf.insert(row.value(0).toInt(), row.value(1).toInt());
            if (!parentOf.contains(pFolder_id))
                throw NotFoundError(noFolder(pFolder_id));
            if (!parentOf.contains(pNewParent_id))
                throw NotFoundError(noFolder(pNewParent_id));
            // A move under itself or a descendant would cut the branch off the tree into a cycle.
            QSet<qint32> seen;
            for (qint32 at = pNewParent_id; at != 0 && !seen.contains(at); at = parentOf.value(at)) {
                if (at == pFolder_id)
                    throw DbError(
                        BiStr(u"لا يمكن نقل مجلد إلى داخله أو إلى أحد مجلداته الفرعية."_s,
                              u"A folder cannot be moved into itself or into one of its sub-folders."_s));
                seen.insert(at);
            }
            const qint32 oldParent = parentOf.value(pFolder_id);
            m_connection.query(u"UPDATE Folders SET Parent_id = ? WHERE Folder_id = ?"_s,
                               {pNewParent_id, pFolder_id});
            RenumberFolderCodes(m_connection, pNewParent_id);
            if (oldParent != pNewParent_id)
                RenumberFolderCodes(m_connection, oldParent);
            WriteLogRow(m_connection, pUser_ID, LogOp::FolderMove, pFolder_id);
        });
        return true;
    });
}

bool TdocAdmin::FolderLock(qint32 pFolder_id, qint32 pUser_ID)
{
    // Whoever holds the lock now, a user with CanLock takes it over.
    return guarded(false, [&] {
        require(m_foldDocSec.GetUserFolderDocPermissions(pUser_ID, pFolder_id, 0).secFolder.CanLock);
        writeAll(m_connection, [&] {
            const DbResult r = m_connection.query(
                u"UPDATE Folders SET Locked = 1, User_id = ? WHERE Folder_id = ?"_s, {pUser_ID, pFolder_id});
            if (r.rowsAffected == 0)
                throw NotFoundError(noFolder(pFolder_id));
            WriteLogRow(m_connection, pUser_ID, LogOp::FolderLock, pFolder_id);
        });
        return true;
    });
}

bool TdocAdmin::FolderUnlock(qint32 pFolder_id, qint32 pUser_ID)
{
    return guarded(false, [&] {
        require(m_foldDocSec.GetUserFolderDocPermissions(pUser_ID, pFolder_id, 0).secFolder.CanLock);
        writeAll(m_connection, [&] {
            const DbResult r = m_connection.query(
                u"UPDATE Folders SET Locked = 0, User_id = 0 WHERE Folder_id = ?"_s, {pFolder_id});
            if (r.rowsAffected == 0)
                throw NotFoundError(noFolder(pFolder_id));
            WriteLogRow(m_connection, pUser_ID, LogOp::FolderUnlock, pFolder_id);
        });
        return true;
    });
}

QString TdocAdmin::FolderFullPath(qint32 pFolder_id, const QString& pDelimiter)
{
    // From the folder up to the top; a missing folder ends the walk with what was found, and a
    // cycle in stored rows is not walked twice.
    return guarded<QString>({}, [&] {
        QString path;
        QSet<qint32> seen;
        for (qint32 at = pFolder_id; at != 0 && !seen.contains(at);) {
            seen.insert(at);
            const DbResult r =
                m_connection.query(u"SELECT Parent_id, Caption FROM Folders WHERE Folder_id = ?"_s, {at});
            if (r.rows.empty())
                break;
            const QString caption = r.rows.front().value(1).toString();
            path = path.isEmpty() ? caption : caption + pDelimiter + path;
            at = r.rows.front().value(0).toInt();
        }
        return path;
    });
}

QString TdocAdmin::FolderChildren(qint32 pFolder_id)
{
    // The folder first, then its descendants depth first, each once.
    return guarded<QString>({}, [&] {
        QHash<qint32, QList<qint32>> children;
        const DbResult r =
            m_connection.query(u"SELECT Folder_id, Parent_id FROM Folders ORDER BY Parent_id, Folder_id"_s);
        for (const QVariantList& row : r.rows)
            children[row.value(1).toInt()].append(row.value(0).toInt());

        QStringList ids;
        QSet<qint32> listed;
        QList<qint32> pending{pFolder_id};
        while (!pending.isEmpty()) {
            const qint32 id = pending.takeLast();
            if (listed.contains(id))
                continue;
            listed.insert(id);
            ids.append(QString::number(id));
            const QList<qint32>& below = children.value(id);
            for (auto it = below.crbegin(); it != below.crend(); ++it)
                pending.append(*it);
        }
        return ids.join(u',');
    });
}

QString TdocAdmin::FolderTotalDocSize(qint32 pFolder_id, qint32)
{
    return guarded<QString>({}, [&] {
        const DbResult r =
            m_connection.query(u"SELECT SUM(Doc_Ver.Doc_size) FROM Doc_Store INNER JOIN Doc_Ver ON "
                               u"Doc_Store.Doc_id = Doc_Ver.Doc_id "
                               u"AND Doc_Store.Doc_ver = Doc_Ver.Doc_ver WHERE Doc_Store.Folder_id = ?"_s,
                               {pFolder_id});
        const double bytes = r.rows.empty() ? 0.0 : r.rows.front().value(0).toDouble();
        return FileSizeToString(bytes);
    });
}

QString TdocAdmin::FolderAllTotalDocSize(qint32, qint32)
{
    // Published with FolderTotalDocSize's arguments; no client asks it for anything.
    return guarded<QString>({}, [] { return QString(); });
}
