#include "TdocAdmin.h"

#include "BiLang.h"
#include "ContainerCheck.h"
#include "DocumentStorage.h"
#include "LogCodes.h"
#include "SetupData.h"
#include "StorageJournal.h"
#include "TextIndexStore.h"
#include "Tx11AdoConnection.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <map>
#include <memory>
#include <optional>
#include <set>

using namespace Qt::Literals::StringLiterals;

// The document methods: adding, checking in, copying out, moving, locking and deleting documents
// and their versions. Each one's database work is one transaction, and files are handled around it
// so that nothing is left half done: a received file is complete on disk before its rows commit
// and is removed when they do not; a moved file lies in both folders while the rows commit and
// leaves the one the rows do not name after; a deleted document's rows go first, then its files.
// Every such change has its entry in the storage journal before a file changes, and the files are
// settled after the commit by what the rows say, so a process killed at any moment leaves
// nothing that start-up cannot settle the same way.

namespace {

using Next = TdocAdmin::IncomingChunks::Next;

QString notFound(qint32 docId)
{
    return u"The required document (@) not found in database!."_s.replace(u'@', QString::number(docId));
}

const QString kNoChange = u"The file has no change.If there is no change please UndoCheckout"_s;

[[noreturn]] void deny()
{
    throw RefusalError(TFolderDocSecurity::NoPermissionMessage());
}

qint32 dateOf(const QDateTime& now)
{
    const QDate d = now.date();
    return d.year() * 10000 + d.month() * 100 + d.day();
}

qint32 timeOf(const QDateTime& now)
{
    return now.time().hour() * 100 + now.time().minute();
}

qint32 nextId(Tx11AdoConnection& connection, const QString& table, const QString& field,
              const BoundSql& criteria = {})
{
    const QVariant next = connection.GetNextID(table, field, criteria);
    if (!next.isValid())
        throw DbError(connection.ErrorMessage());
    return next.toInt();
}

void writeLog(Tx11AdoConnection& connection, qint32 user, const LogOperation& operation,
              const QString& subject, const QDateTime& now)
{
    if (!WriteLogRow(connection, user, operation, subject, now))
        throw DbError(connection.ErrorMessage());
}

// The folder a document lies in; the not-found failure when there is no such document.
qint32 documentFolder(Tx11AdoConnection& connection, qint32 docId)
{
    const DbResult r = connection.query(u"SELECT Folder_id FROM Doc_Store WHERE Doc_id = ?"_s, {docId});
    if (r.rows.empty())
        throw NotFoundError(notFound(docId));
    return r.rows.front().value(0).toInt();
}

// Permissions are tested on the folder the client names; a document outside that folder would be
// judged by a folder that does not hold it, so it is not found there.
void requireDocumentIn(Tx11AdoConnection& connection, qint32 docId, qint32 folder)
{
    if (documentFolder(connection, docId) != folder)
        throw NotFoundError(notFound(docId));
}

struct CurrentVersion
{
    qint32 version = 0;
    QString fileName;
    qint32 size = 0;
    qint32 crc = 0;
};

CurrentVersion currentVersion(Tx11AdoConnection& connection, qint32 docId)
{
    const DbResult r = connection.query(
        u"SELECT Doc_Ver.Doc_ver, Doc_Ver.Doc_map, Doc_Ver.Doc_size, Doc_Ver.Doc_CRC FROM Doc_Ver "
        u"INNER JOIN Doc_Store ON Doc_Store.Doc_id = Doc_Ver.Doc_id AND Doc_Store.Doc_ver = Doc_Ver.Doc_ver "
        u"WHERE Doc_Ver.Doc_id = ?"_s,
        {docId});
    if (r.rows.empty())
        throw NotFoundError(notFound(docId));
    const QVariantList& row = r.rows.front();
    const CurrentVersion current{row.value(0).toInt(), row.value(1).toString(), row.value(2).toInt(),
                                 row.value(3).toInt()};
    // The name becomes part of a path: only names the server makes are taken.
    if (!DocumentStorage::isStoredFileName(current.fileName))
        throw StorageError(u"The current version of document (%1) names no stored file."_s.arg(docId));
    return current;
}

// The file type whose extension equals the name's, compared as names are; 0 when none does.
qint32 fileType(Tx11AdoConnection& connection, const QString& docName)
{
    const qsizetype dot = docName.lastIndexOf(u'.');
    QString extension = dot < 0 ? QString() : docName.mid(dot + 1);
    if (extension.contains(u'/') || extension.contains(u'\\'))
        extension.clear();
    const DbResult r = connection.query(
        u"SELECT Type_id FROM File_Type WHERE vx_fold(File_ext) = vx_fold(?) ORDER BY Type_id"_s,
        {extension});
    return r.rows.empty() ? 0 : r.rows.front().value(0).toInt();
}

// Writes the incoming chunks to the file and stores it under its name; the progress of every chunk
// but the first is reported. Only a stream that ended normally with a whole container, expanding
// to the announced length and CRC-32, is stored: a sender that goes away, or a stream cut short by
// the transport, leaves nothing behind (the file's owner removes it).
void receive(IncomingFile& file, TdocAdmin::IncomingChunks& source, qint32 size, qint32 crc,
             const TdocAdmin::ProgressCallback& progress)
{
    if (size < 0)
        throw StorageError(u"The announced size of the file (%1) is not valid."_s.arg(size));
    ContainerCheck check(size, quint32(crc));
    file.open();
    std::string chunk;
    for (bool first = true;; first = false) {
        const Next next = source.next(chunk);
        if (next == Next::End)
            break;
        if (next != Next::Chunk)
            throw StorageError(u"The file was not received completely."_s);
        if (!check.feed(chunk.data(), qint64(chunk.size())))
            throw StorageError(check.failure());
        file.write(chunk.data(), qint64(chunk.size()));
        if (!first && progress)
            progress(qint64(chunk.size()));
    }
    const QString failure = check.finish();
    if (!failure.isEmpty())
        throw StorageError(failure);
    file.commit();
}

QString folderNotFound(qint32 folder)
{
    return u"The folder (%1) not found in database!."_s.arg(folder);
}

// Why a document cannot be added into the folder now: it is gone, or another user locked it (the
// checks before the file arrived may be stale by the time the rows are written). Empty when it
// can; the folder's class otherwise. Inside the caller's transaction.
QString folderRefusal(Tx11AdoConnection& connection, qint32 folder, qint32 user, qint32* classId = nullptr)
{
    const DbResult r =
        connection.query(u"SELECT Class_ID, Locked, User_id FROM Folders WHERE Folder_id = ?"_s, {folder});
    if (r.rows.empty())
        return folderNotFound(folder);
    const QVariantList& row = r.rows.front();
    if (row.value(1).toInt() != 0 && row.value(2).toInt() != user)
        return TFolderDocSecurity::FolderLockedMessage();
    if (classId)
        *classId = row.value(0).toInt();
    return {};
}

// The rows of a new document and its first version, its folder's count and its log row, inside
// the caller's transaction, after folderRefusal() gave the folder's class; every way of adding a
// document goes through here. Returns its id.
qint32 insertNewDocument(Tx11AdoConnection& connection, const TdocAdmin::BatchFile& doc, qint32 classId,
                         const QString& storedName, qint32 user, const QDateTime& now)
{
    const qint32 id = nextId(connection, u"Doc_Store"_s, u"Doc_id"_s);
    const qint32 type = fileType(connection, doc.pDocName);
    connection.query(u"INSERT INTO Doc_Store (Doc_id, Doc_type, Doc_name, Folder_id, Doc_path, User_id, "
                     u"Class_ID, Parent_Class_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
                     {id, type, doc.pDocName, doc.pFolder_id, doc.pDocPath, user, classId, classId});
    connection.query(
        u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Date_in, Doc_map, Doc_size, "
        u"Doc_CRC, User_id, Time_In) VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?)"_s,
        {doc.pFolder_id, id, dateOf(now), storedName, doc.pDocSize, doc.pDocCRC, user, timeOf(now)});
    EnqueueTextVersion(connection, id, 0);
    connection.query(u"UPDATE Folders SET Doc_count = COALESCE(Doc_count, 0) + 1 WHERE Folder_id = ?"_s,
                     {doc.pFolder_id});
    writeLog(connection, user, LogOp::DocAddNew, doc.pDocName, now);
    return id;
}

// A commit that reports failure may have committed all the same (the connection to the database
// lost after COMMIT went out), so the rows decide what becomes of the new files: those a version
// row names stay, the others go. Returns the new documents' ids by stored file name. Throws
// DbError when the database cannot tell; the files are then left to their journal entry.
std::map<QString, qint32> settleUncertainAdd(Tx11AdoConnection& connection,
                                             const std::vector<DocumentStorage::JournalItem>& items)
{
    const DocumentStorage::Settlement settled = SettleJournalItems(connection, items);
    if (!settled.errors.isEmpty())
        throw DbError(settled.errors.join(u'\n'));
    std::map<QString, qint32> ids;
    for (const DocumentStorage::JournalItem& item : items) {
        const DbResult r = connection.query(u"SELECT Doc_id FROM Doc_Ver WHERE Doc_map = ? AND Doc_ver = 0"_s,
                                            {item.storedName});
        if (!r.rows.empty())
            ids[item.storedName] = r.rows.front().value(0).toInt();
    }
    return ids;
}

void refreshDocumentProviders(Tx11ProviderList& providers)
{
    providers.Refresh(u"Doc_Store"_s);
    providers.Refresh(u"Doc_Ver"_s);
}

} // namespace

TzSecDocPreviliges TdocAdmin::docPermissions(qint32 user, qint32 folder, qint32 doc)
{
    return m_foldDocSec.GetUserFolderDocPermissions(user, folder, doc).secDoc;
}

IncomingFile TdocAdmin::incomingFile(qint32 folder, qint32 crc)
{
    const QString storagePath = m_connection.ReadSetting(SettingStoragePath, u"False"_s).toString();
    return IncomingFile(storageDirectory(folder), DocumentStorage::newFileName(),
                        DocumentStorage::journalDirectory(storagePath), crc);
}

QString TdocAdmin::storageDirectory(qint32 folder)
{
    const DbResult r = m_connection.query(u"SELECT Map FROM Folders WHERE Folder_id = ?"_s, {folder});
    if (r.rows.empty())
        throw NotFoundError(folderNotFound(folder));
    const QString storagePath = m_connection.ReadSetting(SettingStoragePath, u"False"_s).toString();
    return DocumentStorage::folderDirectory(storagePath, r.rows.front().value(0).toString());
}

bool TdocAdmin::DocExists(qint32 pDoc_CRC, QString& FileName, qint32& pDoc_id, QString& pPath, qint32 PuserID)
{
    return guarded<bool>(false, [&] {
        const TSetupDataRec setup = LoadSetupData(m_connection, m_environment.programFolder);
        const DbResult found =
            m_connection.query(u"SELECT Doc_Ver.Doc_id, Doc_Store.Folder_id FROM Doc_Ver "
                               u"LEFT JOIN Doc_Store ON Doc_Store.Doc_id = Doc_Ver.Doc_id "
                               u"WHERE Doc_Ver.Doc_CRC = ? ORDER BY Doc_Ver.Doc_id LIMIT 1"_s,
                               {pDoc_CRC});
        pDoc_id = found.rows.empty() ? 0 : found.rows.front().value(0).toInt();
        if (pDoc_id > 0) {
            // The duplicate is refused wherever it lies, but a folder the user cannot see is not named.
            const qint32 folder = found.rows.front().value(1).toInt();
            pPath = m_foldDocSec.UserCanViewFolder(PuserID, folder, pDoc_id) ? FolderFullPath(folder, u"\\"_s)
                                                                             : QString();
            return true;
        }
        FileName = GetDocFileName(setup, FileName, QString::number(PuserID));
        return false;
    });
}

qint32 TdocAdmin::DocAddNew(const QString& pDocName, const QString& pDocPath, qint32 pFolder_id,
                            qint32 pDocSize, qint32 pDocCRC, qint32 pUser_ID, IncomingChunks& pFileData,
                            const ProgressCallback& pCallBack)
{
    return guarded<qint32>(0, [&] {
        if (!docPermissions(pUser_ID, pFolder_id, 0).CanAdd)
            deny();
        if (pDocName.size() > 256)
            throw DbError(u" Length of file name Exceed 256 charachter."_s);
        IncomingFile file = incomingFile(pFolder_id, pDocCRC);
        receive(file, pFileData, pDocSize, pDocCRC, pCallBack);

        const QDateTime now = QDateTime::currentDateTime();
        qint32 id = 0;
        try {
            writeAll(m_connection, [&] {
                qint32 classId = 0;
                if (QString why = folderRefusal(m_connection, pFolder_id, pUser_ID, &classId); !why.isEmpty())
                    throw RefusalError(why);
                id = insertNewDocument(m_connection, {pDocName, pDocPath, pFolder_id, pDocSize, pDocCRC, {}},
                                       classId, file.storedName(), pUser_ID, now);
            });
        } catch (const DbError& failed) {
            std::map<QString, qint32> committed;
            try {
                committed =
                    settleUncertainAdd(m_connection, {{file.directory(), file.storedName(), pDocCRC}});
            } catch (const std::exception&) {
                file.leaveToJournal();
                throw failed;
            }
            file.keep(); // settled: the file is there only if its rows are
            const auto found = committed.find(file.storedName());
            if (found == committed.end())
                throw;
            id = found->second;
        }
        file.keep();
        refreshDocumentProviders(m_provs);
        return id;
    });
}

namespace {

QString alreadyStoredText(const QString& folderPath)
{
    return BiStr(u"المستند موجود في الأرشيف بالفعل تحت المجلد التالي:"_s,
                 u"The file already stored in the archive database under the following folder:"_s) +
           u"\r\n"_s + folderPath;
}

// The first document holding content with this CRC-32 and its folder; 0 when there is none.
std::pair<qint32, qint32> storedContent(Tx11AdoConnection& connection, qint32 crc)
{
    const DbResult found = connection.query(u"SELECT Doc_Ver.Doc_id, Doc_Store.Folder_id FROM Doc_Ver "
                                            u"LEFT JOIN Doc_Store ON Doc_Store.Doc_id = Doc_Ver.Doc_id "
                                            u"WHERE Doc_Ver.Doc_CRC = ? ORDER BY Doc_Ver.Doc_id LIMIT 1"_s,
                                            {crc});
    if (found.rows.empty())
        return {0, 0};
    return {found.rows.front().value(0).toInt(), found.rows.front().value(1).toInt()};
}

// The chunks of one failed file are still read up to its end, so that the files after it arrive;
// a sender that goes on far beyond what the file could hold is cut off.
bool beyondReason(qint64 drained, qint32 announced)
{
    return drained > 2 * qint64(announced) + (1 << 20);
}

} // namespace

std::vector<TdocAdmin::BatchResult>
TdocAdmin::DocAddNewBatch(const std::vector<BatchFile>& files, qint32 pUser_ID, IncomingChunks& pFileData,
                          const std::function<void(const std::vector<BatchResult>&)>& checked)
{
    m_errorMsg.clear();
    std::vector<BatchResult> results(files.size());
    std::vector<size_t> accepted;
    std::vector<std::unique_ptr<IncomingFile>> incoming(files.size());
    std::optional<JournalEntry> journal;
    // Whatever fails the whole batch fails every file that was not refused alone.
    const auto failBatch = [&](const QString& why) {
        m_errorMsg = why;
        // The files go before their journal entry does.
        for (std::unique_ptr<IncomingFile>& file : incoming) {
            if (file)
                file->discard();
        }
        if (journal)
            journal->drop();
        for (const size_t i : accepted) {
            if (results[i].error.isEmpty())
                results[i].error = why;
            results[i].docId = 0;
        }
        return results;
    };

    // Each file is judged alone, before any byte is sent.
    try {
        const TSetupDataRec setup = LoadSetupData(m_connection, m_environment.programFolder);
        std::map<qint32, bool> mayAdd;
        std::map<qint32, QString> directories;
        std::set<qint32> crcs;
        for (size_t i = 0; i < files.size(); ++i) {
            const BatchFile& f = files[i];
            BatchResult& r = results[i];
            try {
                if (!f.refusal.isEmpty())
                    throw RefusalError(f.refusal);
                if (!mayAdd.contains(f.pFolder_id))
                    mayAdd[f.pFolder_id] = docPermissions(pUser_ID, f.pFolder_id, 0).CanAdd;
                if (!mayAdd[f.pFolder_id])
                    deny();
                if (f.pDocSize < 0)
                    throw StorageError(
                        u"The announced size of the file (%1) is not valid."_s.arg(f.pDocSize));
                const auto [existing, existingFolder] = storedContent(m_connection, f.pDocCRC);
                if (existing > 0 || crcs.contains(f.pDocCRC)) {
                    r.exists = true;
                    if (existing > 0 && m_foldDocSec.UserCanViewFolder(pUser_ID, existingFolder, existing))
                        r.existingPath = FolderFullPath(existingFolder, u"\\"_s);
                    r.error = alreadyStoredText(r.existingPath);
                    continue;
                }
                const QFileInfo name(f.pDocName);
                const QString base =
                    GetDocFileName(setup, name.completeBaseName(), QString::number(pUser_ID));
                r.storedName = name.suffix().isEmpty() ? base : base + u'.' + name.suffix();
                if (r.storedName.size() > 256)
                    throw DbError(u" Length of file name Exceed 256 charachter."_s);
                if (!directories.contains(f.pFolder_id))
                    directories[f.pFolder_id] = storageDirectory(f.pFolder_id);
                crcs.insert(f.pDocCRC);
                accepted.push_back(i);
            } catch (const std::exception& e) {
                r.error = QString::fromUtf8(e.what());
                r.storedName.clear();
            }
        }

        std::vector<DocumentStorage::JournalItem> journalItems;
        for (const size_t i : accepted) {
            incoming[i] = std::make_unique<IncomingFile>(directories[files[i].pFolder_id],
                                                         DocumentStorage::newFileName());
            journalItems.push_back({incoming[i]->directory(), incoming[i]->storedName(), files[i].pDocCRC});
        }
        checked(results);
        if (accepted.empty())
            return results;
        const QString storagePath = m_connection.ReadSetting(SettingStoragePath, u"False"_s).toString();
        journal.emplace(DocumentStorage::journalDirectory(storagePath), journalItems);

        // The containers arrive one after another; a file that turns out wrong fails alone.
        std::string chunk;
        for (const size_t i : accepted) {
            const BatchFile& f = files[i];
            IncomingFile& file = *incoming[i];
            ContainerCheck check(f.pDocSize, quint32(f.pDocCRC));
            QString failure;
            qint64 drained = 0;
            try {
                file.open();
            } catch (const StorageError& e) {
                failure = QString::fromUtf8(e.what());
            }
            for (;;) {
                const Next next = pFileData.next(chunk);
                if (next == Next::FileEnd)
                    break;
                if (next != Next::Chunk)
                    return failBatch(u"The files were not received completely."_s);
                if (!failure.isEmpty()) {
                    drained += qint64(chunk.size());
                    if (beyondReason(drained, f.pDocSize))
                        return failBatch(
                            u"The file %1 is longer than its container can be."_s.arg(f.pDocName));
                    continue;
                }
                try {
                    if (!check.feed(chunk.data(), qint64(chunk.size())))
                        throw StorageError(check.failure());
                    file.write(chunk.data(), qint64(chunk.size()));
                } catch (const StorageError& e) {
                    failure = QString::fromUtf8(e.what());
                    drained = file.bytesWritten();
                }
            }
            if (failure.isEmpty())
                failure = check.finish();
            if (!failure.isEmpty()) {
                results[i].error = failure;
                file.discard();
            }
        }
        if (pFileData.next(chunk) != Next::End)
            return failBatch(u"The files were not received completely."_s);

        // Every file on disk before the one commit: flushed together, renamed, each folder once.
        std::vector<size_t> whole;
        std::vector<IncomingFile*> toFlush;
        for (const size_t i : accepted) {
            if (results[i].error.isEmpty()) {
                whole.push_back(i);
                toFlush.push_back(incoming[i].get());
            }
        }
        const std::vector<QString> flushFailures = DocumentStorage::flushTogether(toFlush);
        std::set<QString> folders;
        std::vector<size_t> stored;
        for (size_t k = 0; k < whole.size(); ++k) {
            const size_t i = whole[k];
            try {
                if (!flushFailures[k].isEmpty())
                    throw StorageError(flushFailures[k]);
                incoming[i]->commit(false);
                folders.insert(incoming[i]->directory());
                stored.push_back(i);
            } catch (const StorageError& e) {
                results[i].error = QString::fromUtf8(e.what());
                incoming[i]->discard();
            }
        }
        for (const QString& folder : folders)
            DocumentStorage::syncDirectory(folder);

        // One transaction for the rows of every stored file.
        const QDateTime now = QDateTime::currentDateTime();
        std::map<size_t, qint32> ids;
        std::map<size_t, QString> refused;
        try {
            writeAll(m_connection, [&] {
                ids.clear();
                refused.clear();
                for (const size_t i : stored) {
                    const BatchFile& f = files[i];
                    // The folder may have gone or been locked, and another session may have stored
                    // the same content, since the checks.
                    qint32 classId = 0;
                    if (QString why = folderRefusal(m_connection, f.pFolder_id, pUser_ID, &classId);
                        !why.isEmpty()) {
                        refused[i] = std::move(why);
                        continue;
                    }
                    if (storedContent(m_connection, f.pDocCRC).first > 0)
                        continue;
                    const qint32 id = insertNewDocument(
                        m_connection,
                        {results[i].storedName, f.pDocPath, f.pFolder_id, f.pDocSize, f.pDocCRC, {}}, classId,
                        incoming[i]->storedName(), pUser_ID, now);
                    ids[i] = id;
                }
            });
        } catch (const DbError& e) {
            std::vector<DocumentStorage::JournalItem> items;
            for (const size_t i : stored) {
                items.push_back({incoming[i]->directory(), incoming[i]->storedName(), files[i].pDocCRC});
                incoming[i]->keep(); // from here the rows decide, or the journal entry does
                incoming[i].reset();
            }
            std::map<QString, qint32> committed;
            try {
                committed = settleUncertainAdd(m_connection, items);
            } catch (const std::exception&) {
                journal.reset(); // closed, not dropped: start-up settles it
                throw e;
            }
            journal->drop();
            for (size_t k = 0; k < stored.size(); ++k) {
                const auto found = committed.find(items[k].storedName);
                if (found != committed.end())
                    results[stored[k]].docId = found->second;
                else
                    results[stored[k]].error = QString::fromUtf8(e.what());
            }
            stored.clear();
        }
        for (const size_t i : stored) {
            const auto id = ids.find(i);
            if (id == ids.end()) {
                const auto why = refused.find(i);
                if (why != refused.end()) {
                    results[i].error = why->second;
                } else {
                    results[i].exists = true;
                    results[i].error = alreadyStoredText({});
                }
                incoming[i]->discard();
                continue;
            }
            incoming[i]->keep();
            incoming[i].reset();
            results[i].docId = id->second;
        }
        if (journal)
            journal->drop();
    } catch (const std::exception& e) {
        return failBatch(QString::fromUtf8(e.what()));
    }
    try {
        refreshDocumentProviders(m_provs);
    } catch (const std::exception& e) {
        m_errorMsg = QString::fromUtf8(e.what()); // the documents are stored; only the lists lag
    }
    return results;
}

bool TdocAdmin::DocCheckIn(qint32 pFolder_id, qint32 pDoc_id, qint32 pDocCRC, qint32 pDocSize,
                           qint32 pUser_ID, IncomingChunks& pFileData, const QString& pRemark,
                           const ProgressCallback& pCallBack)
{
    return guarded<bool>(false, [&] {
        if (!docPermissions(pUser_ID, pFolder_id, pDoc_id).CanCheck)
            deny();
        requireDocumentIn(m_connection, pDoc_id, pFolder_id);
        // Any earlier version with this content, not only the current one.
        const auto unchanged = [&] {
            const DbResult r = m_connection.query(
                u"SELECT COUNT(*) FROM Doc_Ver WHERE Doc_id = ? AND Doc_CRC = ?"_s, {pDoc_id, pDocCRC});
            return r.rows.front().value(0).toLongLong() > 0;
        };
        if (unchanged())
            throw DbError(kNoChange);
        IncomingFile file = incomingFile(pFolder_id, pDocCRC);
        receive(file, pFileData, pDocSize, pDocCRC, pCallBack);

        const QDateTime now = QDateTime::currentDateTime();
        writeAll(m_connection, [&] {
            // Another session may have moved or deleted the document, or checked the same content
            // in, meanwhile.
            requireDocumentIn(m_connection, pDoc_id, pFolder_id);
            if (unchanged())
                throw DbError(kNoChange);
            const qint32 version =
                nextId(m_connection, u"Doc_Ver"_s, u"Doc_ver"_s, Where(u"Doc_id = ?"_s, {pDoc_id}));
            m_connection.query(
                u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Date_in, Doc_map, Doc_size, "
                u"Doc_CRC, User_id, Remarks, Time_In) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                {pFolder_id, pDoc_id, version, dateOf(now), file.storedName(), pDocSize, pDocCRC, pUser_ID,
                 pRemark, timeOf(now)});
            EnqueueTextVersion(m_connection, pDoc_id, version);
            m_connection.query(
                u"UPDATE Doc_Store SET Status_id = 0, Status_date = ?, Doc_ver = ? WHERE Doc_id = ?"_s,
                {dateOf(now), version, pDoc_id});
            writeLog(m_connection, pUser_ID, LogOp::DocCheckIn, QString::number(pDoc_id), now);
        });
        file.keep();
        refreshDocumentProviders(m_provs);
        return true;
    });
}

QFile* TdocAdmin::DocCopyOut(qint32 pFolder_id, qint32 pDoc_id, qint32 pUser_ID, const QString& CheckPath,
                             qint32& FIndex)
{
    return copyOut(false, pFolder_id, pDoc_id, pUser_ID, CheckPath, FIndex);
}

QFile* TdocAdmin::DocCopyOutForPreview(qint32 pFolder_id, qint32 pDoc_id, qint32 pUser_ID,
                                       const QString& CheckPath, qint32& FIndex)
{
    return copyOut(true, pFolder_id, pDoc_id, pUser_ID, CheckPath, FIndex);
}

QFile* TdocAdmin::copyOut(bool forPreview, qint32 pFolder_id, qint32 pDoc_id, qint32 pUser_ID,
                          const QString& CheckPath, qint32& FIndex)
{
    FIndex = -1;
    return guarded<QFile*>(nullptr, [&] {
        const qint32 folder = pFolder_id == 0 ? documentFolder(m_connection, pDoc_id) : pFolder_id;
        if (!docPermissions(pUser_ID, folder, pDoc_id).CanCheck)
            deny();
        requireDocumentIn(m_connection, pDoc_id, folder);
        const CurrentVersion current = currentVersion(m_connection, pDoc_id);
        auto file = std::make_unique<QFile>(storageDirectory(folder) + u'/' + current.fileName);
        if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw StorageError(u"The stored file of document (%1) cannot be read: %2"_s.arg(pDoc_id).arg(
                file->errorString()));

        const QDateTime now = QDateTime::currentDateTime();
        writeAll(m_connection, [&] {
            if (forPreview) {
                writeLog(m_connection, pUser_ID, LogOp::DocCopyOutForPreview, QString::number(pDoc_id), now);
                return;
            }
            m_connection.query(
                u"UPDATE Doc_Store SET Status_id = 1, Status_date = ?, User_id = ?, Doc_path = ? WHERE Doc_id = ?"_s,
                {dateOf(now), pUser_ID, CheckPath, pDoc_id});
            writeLog(m_connection, pUser_ID, LogOp::DocCopyOut, QString::number(pDoc_id), now);
        });
        QFile* open = file.get();
        FIndex = m_nextFileIndex++;
        m_fList.emplace(FIndex, TFileList{pDoc_id, pUser_ID, std::move(file)});
        refreshDocumentProviders(m_provs);
        return open;
    });
}

bool TdocAdmin::FreeFileList(qint32 Index)
{
    return guarded<bool>(false, [&] {
        // Indices are never reused, so a stale index cannot close another copy's file.
        if (m_fList.erase(Index) == 0)
            throw NotFoundError(u"No file is open under index %1."_s.arg(Index));
        return true;
    });
}

bool TdocAdmin::DocUndoCheckout(qint32 pFolder_id, qint32 pDoc_id, qint32 pUser_ID)
{
    return guarded<bool>(false, [&] {
        if (!docPermissions(pUser_ID, pFolder_id, pDoc_id).CanUndo)
            deny();
        requireDocumentIn(m_connection, pDoc_id, pFolder_id);
        const QDateTime now = QDateTime::currentDateTime();
        writeAll(m_connection, [&] {
            m_connection.query(u"UPDATE Doc_Store SET Status_id = 0, Status_date = ? WHERE Doc_id = ?"_s,
                               {dateOf(now), pDoc_id});
            writeLog(m_connection, pUser_ID, LogOp::DocUndoCheckout, QString::number(pDoc_id), now);
        });
        refreshDocumentProviders(m_provs);
        return true;
    });
}

namespace {

// The journal entry of a change to stored files is settled once the rows are committed or rolled
// back: the files are made to agree with what the rows say now. An entry that cannot be settled
// stays for start-up; the call's outcome is that of its rows.
void settleAfter(Tx11AdoConnection& connection, JournalEntry& entry)
{
    const DocumentStorage::Settlement settled = SettleJournalItems(connection, entry.items());
    if (settled.errors.isEmpty())
        entry.drop();
    else
        qWarning("%s", qUtf8Printable(settled.errors.join(u'\n')));
}

} // namespace

bool TdocAdmin::DocMove(qint32 pDoc_id, qint32 POldFolder_ID, qint32 PNewFolder_Id, qint32 pUser_ID)
{
    return guarded<bool>(false, [&] {
        if (!docPermissions(pUser_ID, POldFolder_ID, pDoc_id).CanMove)
            deny();
        requireDocumentIn(m_connection, pDoc_id, POldFolder_ID);
        const QString from = storageDirectory(POldFolder_ID);
        const QString to = storageDirectory(PNewFolder_Id);
        const CurrentVersion before = currentVersion(m_connection, pDoc_id);

        // The current version's file goes with the document; older versions' files stay where their
        // rows say they are. While the rows commit the file lies in both folders, and the journal
        // names both, so that whatever becomes of the commit the copy the rows do not name goes.
        const QString storagePath = m_connection.ReadSetting(SettingStoragePath, u"False"_s).toString();
        const auto places = [&](const CurrentVersion& v) {
            return std::vector<DocumentStorage::JournalItem>{{from, v.fileName, v.crc},
                                                             {to, v.fileName, v.crc}};
        };
        std::optional<JournalEntry> journal;
        if (from != to)
            journal.emplace(DocumentStorage::journalDirectory(storagePath), places(before));
        const QDateTime now = QDateTime::currentDateTime();
        try {
            writeAll(m_connection, [&] {
                // What was read before may have changed: another session may have moved, deleted or
                // checked in the document meanwhile.
                requireDocumentIn(m_connection, pDoc_id, POldFolder_ID);
                const CurrentVersion current = currentVersion(m_connection, pDoc_id);
                const QString source = from + u'/' + current.fileName;
                // A file already missing is no reason to refuse the move.
                if (journal && QFileInfo::exists(source)) {
                    journal->append(places(current));
                    if (!QDir().mkpath(to))
                        throw StorageError(
                            u"Cannot create the folder %1."_s.arg(QDir::toNativeSeparators(to)));
                    DocumentStorage::placeCopy(source, to + u'/' + current.fileName);
                }
                m_connection.query(u"UPDATE Doc_Store SET Folder_id = ? WHERE Doc_id = ?"_s,
                                   {PNewFolder_Id, pDoc_id});
                m_connection.query(
                    u"UPDATE Folders SET Doc_count = COALESCE(Doc_count, 0) + 1 WHERE Folder_id = ?"_s,
                    {PNewFolder_Id});
                m_connection.query(
                    u"UPDATE Folders SET Doc_count = COALESCE(Doc_count, 0) - 1 WHERE Folder_id = ?"_s,
                    {POldFolder_ID});
                if (!m_foldDocSec.ChangeDocParentIDPerm(pUser_ID, POldFolder_ID, PNewFolder_Id, pDoc_id))
                    throw DbError(m_foldDocSec.ErrorMsg());
                const qint32 version =
                    nextId(m_connection, u"Doc_Ver"_s, u"Doc_ver"_s, Where(u"Doc_id = ?"_s, {pDoc_id}));
                m_connection.query(
                    u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Date_in, Doc_map, Doc_size, "
                    u"Doc_CRC, Remarks, User_id, Time_In) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                    {PNewFolder_Id, pDoc_id, version, dateOf(now), current.fileName, current.size,
                     current.crc, u"Doc Move"_s, pUser_ID, timeOf(now)});
                EnqueueTextVersion(m_connection, pDoc_id, version);
                m_connection.query(u"UPDATE Doc_Store SET Doc_ver = ? WHERE Doc_id = ?"_s,
                                   {version, pDoc_id});
                writeLog(m_connection, pUser_ID, LogOp::DocMove, QString::number(pDoc_id), now);
            });
        } catch (...) {
            if (journal)
                settleAfter(m_connection, *journal);
            throw;
        }
        if (journal)
            settleAfter(m_connection, *journal);
        refreshDocumentProviders(m_provs);
        return true;
    });
}

bool TdocAdmin::DocLock(qint32 pFolder_id, qint32 pDoc_id, qint32 pUser_ID)
{
    return guarded<bool>(false, [&] {
        if (!docPermissions(pUser_ID, pFolder_id, pDoc_id).CanLock)
            deny();
        requireDocumentIn(m_connection, pDoc_id, pFolder_id);
        writeAll(m_connection, [&] {
            m_connection.query(
                u"UPDATE Doc_Store SET Locked = 1, User_id = ? WHERE Folder_id = ? AND Doc_id = ?"_s,
                {pUser_ID, pFolder_id, pDoc_id});
            writeLog(m_connection, pUser_ID, LogOp::DocLock, QString::number(pDoc_id),
                     QDateTime::currentDateTime());
        });
        return true;
    });
}

bool TdocAdmin::DocUnLock(qint32 pFolder_id, qint32 pDoc_id, qint32 pUser_ID)
{
    return guarded<bool>(false, [&] {
        if (!docPermissions(pUser_ID, pFolder_id, pDoc_id).CanLock)
            deny();
        requireDocumentIn(m_connection, pDoc_id, pFolder_id);
        writeAll(m_connection, [&] {
            m_connection.query(u"UPDATE Doc_Store SET Locked = 0, User_id = 0 WHERE Doc_id = ?"_s, {pDoc_id});
            writeLog(m_connection, pUser_ID, LogOp::DocUnLock, QString::number(pDoc_id),
                     QDateTime::currentDateTime());
        });
        return true;
    });
}

bool TdocAdmin::DocDelete(qint32 pDoc_id, qint32 pFolder_id, qint32 pUser_ID)
{
    return guarded<bool>(false, [&] {
        if (!docPermissions(pUser_ID, pFolder_id, pDoc_id).CanDel)
            deny();
        requireDocumentIn(m_connection, pDoc_id, pFolder_id);
        // Every place a file of the document may lie in: versions may lie in different folders after
        // moves, and a moved file is looked for in every folder any of the document's versions names.
        const QString storagePath = m_connection.ReadSetting(SettingStoragePath, u"False"_s).toString();
        const auto places = [&] {
            const DbResult versions = m_connection.query(
                u"SELECT Doc_Ver.Doc_map, Doc_Ver.Doc_CRC, Folders.Folder_id, Folders.Map FROM Doc_Ver "
                u"LEFT JOIN Folders ON Folders.Folder_id = Doc_Ver.Folder_ID WHERE Doc_Ver.Doc_id = ?"_s,
                {pDoc_id});
            if (versions.rows.empty())
                throw NotFoundError(notFound(pDoc_id));
            std::map<QString, qint32> files;
            std::set<QString> directories;
            for (const QVariantList& row : versions.rows) {
                if (DocumentStorage::isStoredFileName(row.value(0).toString()))
                    files.emplace(row.value(0).toString(), row.value(1).toInt());
                if (row.value(2).isValid()) {
                    try {
                        directories.insert(
                            DocumentStorage::folderDirectory(storagePath, row.value(3).toString()));
                    } catch (const StorageError&) {
                        // a folder row naming no usable sub-folder holds no file of ours
                    }
                }
            }
            std::vector<DocumentStorage::JournalItem> items;
            for (const QString& directory : directories) {
                for (const auto& [name, crc] : files)
                    items.push_back({directory, name, crc});
            }
            return items;
        };
        // The files go after the rows are committed, as the journal says.
        JournalEntry journal(DocumentStorage::journalDirectory(storagePath), places());
        try {
            writeAll(m_connection, [&] {
                // Another session may have moved the document, or checked in a version, meanwhile.
                requireDocumentIn(m_connection, pDoc_id, pFolder_id);
                journal.append(places());
                m_connection.query(u"DELETE FROM Doc_Ver WHERE Doc_id = ?"_s, {pDoc_id});
                m_connection.query(u"DELETE FROM VellumexInfo WHERE Doc_id = ?"_s, {pDoc_id});
                // Ids are reused (largest plus one): a later document must not find this one's metadata.
                m_connection.query(u"DELETE FROM Keywords WHERE Doc_id = ?"_s, {pDoc_id});
                m_connection.query(u"DELETE FROM Doc_RelationShips WHERE Doc_id = ? OR Rel_Doc_ID = ?"_s,
                                   {pDoc_id, pDoc_id});
                m_connection.query(u"DELETE FROM Doc_Store WHERE Doc_id = ?"_s, {pDoc_id});
                RemoveDocumentText(m_connection, pDoc_id);
                m_connection.query(
                    u"UPDATE Folders SET Doc_count = COALESCE(Doc_count, 0) - 1 WHERE Folder_id = ?"_s,
                    {pFolder_id});
                if (!m_foldDocSec.DelUserDocPermAfetrDeleteDoc(pUser_ID, pFolder_id, pDoc_id))
                    throw DbError(m_foldDocSec.ErrorMsg());
                writeLog(m_connection, pUser_ID, LogOp::DocDelete, QString::number(pDoc_id),
                         QDateTime::currentDateTime());
            });
        } catch (...) {
            settleAfter(m_connection, journal);
            throw;
        }
        // A file that cannot be removed now stays named in the journal for start-up.
        settleAfter(m_connection, journal);
        refreshDocumentProviders(m_provs);
        return true;
    });
}
