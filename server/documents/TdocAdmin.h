#pragma once

#include "TFolderDocSecurity.h"
#include "Tx11ProviderList.h"

#include <QFile>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class IncomingFile;
class Tx11AdoConnection;

// What every session's document services share about the running server.
struct ServerEnvironment
{
    QString programFolder; // the default backup folder lies below it
};

// The document service module of one client session: folders, documents, their versions and
// metadata, the named providers, and the general settings. Every method clears the module's
// error text first; a failure returns the method's failure value and leaves the reason for
// ErrorMessage. No exception leaves a method.
class TdocAdmin final
{
public:
    TdocAdmin(Tx11AdoConnection& connection, ServerEnvironment environment);
    TdocAdmin(const TdocAdmin&) = delete;
    TdocAdmin& operator=(const TdocAdmin&) = delete;

    QString ErrorMessage() const { return m_errorMsg; }
    // The remote layer refuses calls before they reach a method; the reason is kept here too.
    void setErrorMessage(const QString& text) { m_errorMsg = text; }

    Tx11ProviderList& Provs() { return m_provs; }
    TFolderDocSecurity& FoldDocSec() { return m_foldDocSec; }
    // Who reads a provider: which folders' documents they may see, and whose activity log.
    struct ProviderReader
    {
        std::function<bool(qint32 folderId)> folderVisible;
        qint32 userId = 0;
        bool readsEveryLog = false; // else only the reader's own log rows
    };
    // Opens a provider with the session's parameters and returns its rows; rows of documents in
    // folders the reader may not view, and log rows of other users unless the reader may read
    // them, are left out. Throws DbError or SqlFilterError.
    DbResult OpenProvider(const QString& name, const ProviderReader& reader);

    // General methods.
    qint32 Get_Next_ID(const QString& TableName, const QString& FieldName, const QString& Criteria);
    QString GetVersion();
    bool SetProviderParams(const QString& pProviderName, const QString& pParams);
    bool SetProviderSQL(const QString& pProviderName, const QString& pSQL, const QString& pParams);
    QString ReadGeneralSetting(qint32 Set_Id, const QString& Set_DefaultValue);
    void SaveGeneralSetting(qint32 Set_Id, const QString& Set_Name, const QString& Set_DefaultValue);
    qint32 NameExistCount(const QString& TableName, const QString& Cri);
    bool FreeFileList(qint32 Index);

    // Folders, documents and metadata.
    qint32 FolderAdd(qint32 pParent_id, const QString& pFolderName, const QString& strUserList,
                     qint32 pUser_ID);
    bool FolderEdit(qint32 pFolder_id, const QString& pFolderName, const QString& strUserList,
                    qint32 pUser_ID);
    bool FolderMove(qint32 pFolder_id, qint32 pNewParent_id, qint32 pOldParent, qint32 pUser_ID);
    bool FolderDelete(qint32 pFolder_id, qint32 pUser_ID);
    bool FolderLock(qint32 pFolder_id, qint32 pUser_ID);
    bool FolderUnlock(qint32 pFolder_id, qint32 pUser_ID);
    QString FolderFullPath(qint32 pFolder_id, const QString& pDelimiter);
    QString FolderChildren(qint32 pFolder_id);
    QString FolderTotalDocSize(qint32 pFolder_id, qint32 pUser_ID);
    QString FolderAllTotalDocSize(qint32 pFolder_id, qint32 pUser_ID);
    bool DocExists(qint32 pDoc_CRC, QString& FileName, qint32& pDoc_id, QString& pPath, qint32 PuserID);
    bool DocDelete(qint32 pDoc_id, qint32 pFolder_id, qint32 pUser_ID);
    bool DocUndoCheckout(qint32 pFolder_id, qint32 pDoc_id, qint32 pUser_ID);
    bool DocMove(qint32 pDoc_id, qint32 POldFolder_ID, qint32 PNewFolder_Id, qint32 pUser_ID);
    bool DocLock(qint32 pFolder_id, qint32 pDoc_id, qint32 pUser_ID);
    bool DocUnLock(qint32 pFolder_id, qint32 pDoc_id, qint32 pUser_ID);
    bool GetDocKeywords(qint32 pDoc_id, QString& pKeywords, qint32 pUser_ID);
    QString GetNextClassField_ID(qint32 pClass_ID, qint32 pField_Id, bool& CanModifyField);
    bool GetFolderDocProp(qint32 pFolder_id, qint32 pDoc_id, qint32 pUser_ID, qint32& pDocFolder_ID,
                          QString& PDoc_Remark, qint32& pDoc_Class_Id, QString& pClassName,
                          qint32& pFolder_Class_Id, QString& pFolderClass_Name, QString& KeyWords,
                          QString& ClassData, QString& FolderClassData);
    bool GetFolderProp(qint32 pFolder_id, qint32 pUser_ID, QString& PDoc_Remark, qint32& pDoc_Class_Id,
                       QString& pClassName, QString& KeyWords, QString& ClassData);
    bool UpdateDocKeywords(qint32 pFolder_id, qint32 pDoc_id, const QString& pKeywords, qint32 pUser_ID);
    bool UpdateFolderDocProp(qint32 pDoc_id, qint32 pDocFolder_ID, const QString& PDoc_Remark,
                             const QString& KeyWords, const QString& ClassData, qint32 pDoc_Class_Id,
                             qint32 pUser_ID);
    bool AddDocRelationShip(qint32 MainDoc_ID, qint32 Related_Doc_ID, qint32 pFolder_id, qint32 pUser_ID);
    bool ISDocRelated(qint32 MainDoc_ID, qint32 Related_Doc_ID, qint32 pUser_ID);
    bool DeleteRelatedDoc(qint32 MainDoc_ID, qint32 Related_Doc_ID, qint32 pFolder_id, qint32 pUser_ID);
    bool UpdateClassFieldsData(qint32 pFolder_id, qint32 pDoc_id, const QString& sFieldData, qint32 pUser_ID);
    bool GetClassFieldsData(qint32 pDoc_id, qint32 pFolder_id, QString& sFieldData);
    bool CanDeleteClass(qint32 pClass_ID);
    bool CanDeleteClassField(qint32 pClass_ID, qint32 pField_Id);
    bool DeleteClass(qint32 pClass_ID, qint32 pUser_ID);
    bool CanDeleteCustomField(qint32 pField_Id);
    bool DeleteCustomField(qint32 pField_Id, qint32 pUser_ID);
    bool CanDeleteVlaueLists(qint32 pList_id);
    bool DeleteVlaueLists(qint32 pList_id, qint32 pUser_ID);
    bool GetList(qint32 pList_id, QString& List);
    bool AddCalssFieldsToDocListView(const QString& FieldList_ids, const QString& SQLWhere,
                                     QString& FieldsNames);

    // --- Document contents: adding, checking in and copying out ---------------------------------
    // The bytes of an incoming file as the remote layer receives them, chunk by chunk; nothing
    // holds the whole file.
    class IncomingChunks
    {
    public:
        enum class Next
        {
            Chunk,   // `chunk` holds the next piece
            FileEnd, // the sender finished one file of several
            End,     // the sender finished
            Broken,  // the sender went away or broke the protocol: the file is incomplete
        };
        virtual ~IncomingChunks() = default;
        virtual Next next(std::string& chunk) = 0;
    };
    // Called after each chunk written except the first, with that chunk's byte count.
    using ProgressCallback = std::function<void(qint64 bytes)>;
    // One file handed out by a copy-out, open until FreeFileList or the session's end.
    struct TFileList
    {
        qint32 Doc_Id = 0;
        qint32 User_Id = 0;
        std::unique_ptr<QFile> FileN;
    };

    qint32 DocAddNew(const QString& pDocName, const QString& pDocPath, qint32 pFolder_id, qint32 pDocSize,
                     qint32 pDocCRC, qint32 pUser_ID, IncomingChunks& pFileData,
                     const ProgressCallback& pCallBack);
    bool DocCheckIn(qint32 pFolder_id, qint32 pDoc_id, qint32 pDocCRC, qint32 pDocSize, qint32 pUser_ID,
                    IncomingChunks& pFileData, const QString& pRemark, const ProgressCallback& pCallBack);

    // One file of DocAddNewBatch.
    struct BatchFile
    {
        QString pDocName; // the file's own name: the document's name follows the naming rule
        QString pDocPath;
        qint32 pFolder_id = 0;
        qint32 pDocSize = 0;
        qint32 pDocCRC = 0;
        QString refusal; // the call rules' refusal of this file, from the remote layer
    };
    // What became of one file of a batch.
    struct BatchResult
    {
        qint32 docId = 0; // the new document; 0 when it was not added
        QString error;    // why not
        bool exists = false;
        QString existingPath; // the folder holding the same content, when the user may see it
        QString storedName;   // the document's name
    };
    // Bounds of one batch, kept by the remote layer.
    static constexpr int kBatchMaxFiles = 1000;
    static constexpr qint64 kBatchMaxBytes = 256LL * 1024 * 1024;
    // Adds many documents at once. Each file is judged alone first (the call rules' refusal, the
    // CanAdd permission, content the archive holds already, its name), and `checked` is told
    // the outcome before any byte arrives: pFileData then carries the containers of the files
    // without an error, in order, each ended by Next::FileEnd. Every file is written, flushed and
    // renamed into place before one transaction stores the rows (and one activity-log row) of
    // all of them. A file that fails has its reason and fails alone; a broken stream or a
    // database failure fails every file not refused before, and leaves nothing of them.
    std::vector<BatchResult>
    DocAddNewBatch(const std::vector<BatchFile>& files, qint32 pUser_ID, IncomingChunks& pFileData,
                   const std::function<void(const std::vector<BatchResult>&)>& checked);

    // The stored container of the current version, open for reading and listed under FIndex, or
    // nullptr on failure. The module keeps the file; FreeFileList(FIndex) closes it.
    QFile* DocCopyOut(qint32 pFolder_id, qint32 pDoc_id, qint32 pUser_ID, const QString& CheckPath,
                      qint32& FIndex);
    QFile* DocCopyOutForPreview(qint32 pFolder_id, qint32 pDoc_id, qint32 pUser_ID, const QString& CheckPath,
                                qint32& FIndex);
    const std::map<qint32, TFileList>& FList() const { return m_fList; }

private:
    // Runs work as one transaction; a failure becomes a DbError with the database's text.
    static void writeAll(Tx11AdoConnection& connection, const std::function<void()>& work);
    // Refuses with the no-permission text unless the flag was granted.
    static void require(bool granted);
    // Runs a method body under the module convention: clears the error text, and turns any
    // exception into the failure value with its text kept.
    template <typename T, typename Body> T guarded(T failure, Body body)
    {
        m_errorMsg.clear();
        try {
            return body();
        } catch (const std::exception& e) {
            m_errorMsg = QString::fromUtf8(e.what());
        }
        return failure;
    }

    Tx11AdoConnection& m_connection;
    ServerEnvironment m_environment;
    Tx11ProviderList m_provs;
    TFolderDocSecurity m_foldDocSec;
    QString m_errorMsg;

    // Documents and their files.
    QFile* copyOut(bool forPreview, qint32 pFolder_id, qint32 pDoc_id, qint32 pUser_ID,
                   const QString& CheckPath, qint32& FIndex);
    TzSecDocPreviliges docPermissions(qint32 user, qint32 folder, qint32 doc);
    QString storageDirectory(qint32 folder);
    // A file about to be received into the folder, with its entry in the journal of uploads.
    IncomingFile incomingFile(qint32 folder, qint32 crc);
    std::map<qint32, TFileList> m_fList;
    qint32 m_nextFileIndex = 0;
};
