/*
 * Declares the admin proxy as a thin front over a shared ClientConnection. It holds no data of its
 * own besides that reference, caches nothing, and makes one remote call per method call. Reference
 * parameters mark the out and in/out arguments; const references and values are inputs only.
 * Because the reference member cannot be reseated, an instance can be constructed but not
 * assigned.
 */
#pragma once

#include "ClientConnection.h"

// The client's proxy of the document service module: folders, documents, versions, metadata, providers and
// settings. Each method has the name, argument order and result of the remote method it calls; out and in/out
// arguments come back through references. A method's own failure comes back as its failure value (read the
// reason with ErrorMessage); a failure of the connection throws RemoteError.
class TdocAdminClient final
{
public:
    // The connection is held by reference, not owned, so it must outlive this client.
    explicit TdocAdminClient(ClientConnection& connection) : m_connection(connection) {}

    qint32 Get_Next_ID(const QString& TableName, const QString& FieldName, const QString& Criteria);
    QString ErrorMessage();
    bool FreeFileList(qint32 Index);
    QString GetVersion();
    bool SetProviderParams(const QString& pProviderName, const QString& pParams);
    bool SetProviderSQL(const QString& pProviderName, const QString& pSQL, const QString& pParams);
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
    // FileName is both sent and overwritten; pDoc_id and pPath are only written.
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
    qint32 NameExistCount(const QString& TableName, const QString& Cri);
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
    QString ReadGeneralSetting(qint32 Set_Id, const QString& Set_DefaultValue);
    // The only method with no result, so its failures surface only as exceptions from the
    // connection.
    void SaveGeneralSetting(qint32 Set_Id, const QString& Set_Name, const QString& Set_DefaultValue);
    bool AddCalssFieldsToDocListView(const QString& FieldList_ids, const QString& SQLWhere,
                                     QString& FieldsNames);

private:
    using Stub = vellumex::TdocAdmin::Stub;
    // Every method goes through this reference and uses its admin stub.
    ClientConnection& m_connection;
};
