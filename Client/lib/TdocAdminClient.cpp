/*
 * Implements every admin proxy method with one fixed pattern: build the generated request message,
 * copy each by-value and in/out argument into it, make one call on the admin stub through the
 * shared ClientConnection, then copy the reply's fields back into the reference arguments and
 * return its result field. Text goes out through toWire and comes back through fromWire, while
 * integers and booleans are copied directly. Methods keep no state between calls; the only shared
 * state is the connection reference. Which arguments are in, out or in/out is fixed by which
 * fields a method sets on the request and which it reads from the reply.
 */
#include "TdocAdminClient.h"

// All three strings are sent as given, and the integer comes back straight from the reply's result
// field with no client-side check.
qint32 TdocAdminClient::Get_Next_ID(const QString& TableName, const QString& FieldName,
                                    const QString& Criteria)
{
    vellumex::AdminGet_Next_IDRequest request;
    request.set_tablename(toWire(TableName));
    request.set_fieldname(toWire(FieldName));
    request.set_criteria(toWire(Criteria));
    vellumex::AdminGet_Next_IDReply reply;
    // If call throws, the function leaves before reading the reply; otherwise the reply is read as
    // call left it.
    m_connection.call(m_connection.admin(), &Stub::Get_Next_ID, request, reply);
    return reply.result();
}

// Sends an empty request and returns the reply text; it is its own round trip on the admin stub,
// separate from the security module's ErrorMessage.
QString TdocAdminClient::ErrorMessage()
{
    vellumex::AdminErrorMessageRequest request;
    vellumex::AdminErrorMessageReply reply;
    m_connection.call(m_connection.admin(), &Stub::ErrorMessage, request, reply);
    return fromWire(reply.result());
}

bool TdocAdminClient::FreeFileList(qint32 Index)
{
    vellumex::AdminFreeFileListRequest request;
    request.set_index(Index);
    vellumex::AdminFreeFileListReply reply;
    m_connection.call(m_connection.admin(), &Stub::FreeFileList, request, reply);
    return reply.result();
}

QString TdocAdminClient::GetVersion()
{
    vellumex::AdminGetVersionRequest request;
    vellumex::AdminGetVersionReply reply;
    m_connection.call(m_connection.admin(), &Stub::GetVersion, request, reply);
    return fromWire(reply.result());
}

// Sends the same provider name field as SetProviderSQL, but without the SQL text.
bool TdocAdminClient::SetProviderParams(const QString& pProviderName, const QString& pParams)
{
    vellumex::AdminSetProviderParamsRequest request;
    request.set_pprovidername(toWire(pProviderName));
    request.set_pparams(toWire(pParams));
    vellumex::AdminSetProviderParamsReply reply;
    m_connection.call(m_connection.admin(), &Stub::SetProviderParams, request, reply);
    return reply.result();
}

bool TdocAdminClient::SetProviderSQL(const QString& pProviderName, const QString& pSQL,
                                     const QString& pParams)
{
    vellumex::AdminSetProviderSQLRequest request;
    request.set_pprovidername(toWire(pProviderName));
    request.set_psql(toWire(pSQL));
    request.set_pparams(toWire(pParams));
    vellumex::AdminSetProviderSQLReply reply;
    m_connection.call(m_connection.admin(), &Stub::SetProviderSQL, request, reply);
    return reply.result();
}

// Returns an integer, where the other folder-changing methods in this file return bool.
qint32 TdocAdminClient::FolderAdd(qint32 pParent_id, const QString& pFolderName, const QString& strUserList,
                                  qint32 pUser_ID)
{
    vellumex::AdminFolderAddRequest request;
    request.set_pparent_id(pParent_id);
    request.set_pfoldername(toWire(pFolderName));
    request.set_struserlist(toWire(strUserList));
    request.set_puser_id(pUser_ID);
    vellumex::AdminFolderAddReply reply;
    m_connection.call(m_connection.admin(), &Stub::FolderAdd, request, reply);
    return reply.result();
}

// Sends the same fields as FolderAdd, except that the first is the folder's own id rather than a
// parent id.
bool TdocAdminClient::FolderEdit(qint32 pFolder_id, const QString& pFolderName, const QString& strUserList,
                                 qint32 pUser_ID)
{
    vellumex::AdminFolderEditRequest request;
    request.set_pfolder_id(pFolder_id);
    request.set_pfoldername(toWire(pFolderName));
    request.set_struserlist(toWire(strUserList));
    request.set_puser_id(pUser_ID);
    vellumex::AdminFolderEditReply reply;
    m_connection.call(m_connection.admin(), &Stub::FolderEdit, request, reply);
    return reply.result();
}

// The new parent comes before the old one, and all four are qint32, so swapped arguments compile
// and land in the wrong fields; moving folder 7 from parent 3 to parent 5 is FolderMove(7, 5, 3,
// user).
bool TdocAdminClient::FolderMove(qint32 pFolder_id, qint32 pNewParent_id, qint32 pOldParent, qint32 pUser_ID)
{
    vellumex::AdminFolderMoveRequest request;
    request.set_pfolder_id(pFolder_id);
    request.set_pnewparent_id(pNewParent_id);
    request.set_poldparent(pOldParent);
    request.set_puser_id(pUser_ID);
    vellumex::AdminFolderMoveReply reply;
    m_connection.call(m_connection.admin(), &Stub::FolderMove, request, reply);
    return reply.result();
}

bool TdocAdminClient::FolderDelete(qint32 pFolder_id, qint32 pUser_ID)
{
    vellumex::AdminFolderDeleteRequest request;
    request.set_pfolder_id(pFolder_id);
    request.set_puser_id(pUser_ID);
    vellumex::AdminFolderDeleteReply reply;
    m_connection.call(m_connection.admin(), &Stub::FolderDelete, request, reply);
    return reply.result();
}

bool TdocAdminClient::FolderLock(qint32 pFolder_id, qint32 pUser_ID)
{
    vellumex::AdminFolderLockRequest request;
    request.set_pfolder_id(pFolder_id);
    request.set_puser_id(pUser_ID);
    vellumex::AdminFolderLockReply reply;
    m_connection.call(m_connection.admin(), &Stub::FolderLock, request, reply);
    return reply.result();
}

bool TdocAdminClient::FolderUnlock(qint32 pFolder_id, qint32 pUser_ID)
{
    vellumex::AdminFolderUnlockRequest request;
    request.set_pfolder_id(pFolder_id);
    request.set_puser_id(pUser_ID);
    vellumex::AdminFolderUnlockReply reply;
    m_connection.call(m_connection.admin(), &Stub::FolderUnlock, request, reply);
    return reply.result();
}

// The delimiter is sent to the server; the client does no joining and returns the reply text
// unchanged.
QString TdocAdminClient::FolderFullPath(qint32 pFolder_id, const QString& pDelimiter)
{
    vellumex::AdminFolderFullPathRequest request;
    request.set_pfolder_id(pFolder_id);
    request.set_pdelimiter(toWire(pDelimiter));
    vellumex::AdminFolderFullPathReply reply;
    m_connection.call(m_connection.admin(), &Stub::FolderFullPath, request, reply);
    return fromWire(reply.result());
}

QString TdocAdminClient::FolderChildren(qint32 pFolder_id)
{
    vellumex::AdminFolderChildrenRequest request;
    request.set_pfolder_id(pFolder_id);
    vellumex::AdminFolderChildrenReply reply;
    m_connection.call(m_connection.admin(), &Stub::FolderChildren, request, reply);
    return fromWire(reply.result());
}

// The size comes back as text, not a number, so a caller wanting arithmetic must parse it.
QString TdocAdminClient::FolderTotalDocSize(qint32 pFolder_id, qint32 pUser_ID)
{
    vellumex::AdminFolderTotalDocSizeRequest request;
    request.set_pfolder_id(pFolder_id);
    request.set_puser_id(pUser_ID);
    vellumex::AdminFolderTotalDocSizeReply reply;
    m_connection.call(m_connection.admin(), &Stub::FolderTotalDocSize, request, reply);
    return fromWire(reply.result());
}

QString TdocAdminClient::FolderAllTotalDocSize(qint32 pFolder_id, qint32 pUser_ID)
{
    vellumex::AdminFolderAllTotalDocSizeRequest request;
    request.set_pfolder_id(pFolder_id);
    request.set_puser_id(pUser_ID);
    vellumex::AdminFolderAllTotalDocSizeReply reply;
    m_connection.call(m_connection.admin(), &Stub::FolderAllTotalDocSize, request, reply);
    return fromWire(reply.result());
}

// FileName is in/out: it is sent, then overwritten with the reply's filename. pDoc_id and pPath
// are out only, so their incoming values are never sent. The user id comes last, after the out
// references.
bool TdocAdminClient::DocExists(qint32 pDoc_CRC, QString& FileName, qint32& pDoc_id, QString& pPath,
                                qint32 PuserID)
{
    vellumex::AdminDocExistsRequest request;
    request.set_pdoc_crc(pDoc_CRC);
    request.set_filename(toWire(FileName));
    request.set_puserid(PuserID);
    vellumex::AdminDocExistsReply reply;
    m_connection.call(m_connection.admin(), &Stub::DocExists, request, reply);
    // Out values are assigned only after call returns, so a thrown connection failure leaves all
    // three references as the caller set them.
    FileName = fromWire(reply.filename());
    pDoc_id = reply.pdoc_id();
    pPath = fromWire(reply.ppath());
    return reply.result();
}

// Takes the document id before the folder id, the reverse of DocUndoCheckout, DocLock and
// DocUnLock; deleting document 12 from folder 4 is DocDelete(12, 4, user).
bool TdocAdminClient::DocDelete(qint32 pDoc_id, qint32 pFolder_id, qint32 pUser_ID)
{
    vellumex::AdminDocDeleteRequest request;
    request.set_pdoc_id(pDoc_id);
    request.set_pfolder_id(pFolder_id);
    request.set_puser_id(pUser_ID);
    vellumex::AdminDocDeleteReply reply;
    m_connection.call(m_connection.admin(), &Stub::DocDelete, request, reply);
    return reply.result();
}

bool TdocAdminClient::DocUndoCheckout(qint32 pFolder_id, qint32 pDoc_id, qint32 pUser_ID)
{
    vellumex::AdminDocUndoCheckoutRequest request;
    request.set_pfolder_id(pFolder_id);
    request.set_pdoc_id(pDoc_id);
    request.set_puser_id(pUser_ID);
    vellumex::AdminDocUndoCheckoutReply reply;
    m_connection.call(m_connection.admin(), &Stub::DocUndoCheckout, request, reply);
    return reply.result();
}

// Old folder comes before new folder here, the reverse of FolderMove's new-then-old order.
bool TdocAdminClient::DocMove(qint32 pDoc_id, qint32 POldFolder_ID, qint32 PNewFolder_Id, qint32 pUser_ID)
{
    vellumex::AdminDocMoveRequest request;
    request.set_pdoc_id(pDoc_id);
    request.set_poldfolder_id(POldFolder_ID);
    request.set_pnewfolder_id(PNewFolder_Id);
    request.set_puser_id(pUser_ID);
    vellumex::AdminDocMoveReply reply;
    m_connection.call(m_connection.admin(), &Stub::DocMove, request, reply);
    return reply.result();
}

bool TdocAdminClient::DocLock(qint32 pFolder_id, qint32 pDoc_id, qint32 pUser_ID)
{
    vellumex::AdminDocLockRequest request;
    request.set_pfolder_id(pFolder_id);
    request.set_pdoc_id(pDoc_id);
    request.set_puser_id(pUser_ID);
    vellumex::AdminDocLockReply reply;
    m_connection.call(m_connection.admin(), &Stub::DocLock, request, reply);
    return reply.result();
}

bool TdocAdminClient::DocUnLock(qint32 pFolder_id, qint32 pDoc_id, qint32 pUser_ID)
{
    vellumex::AdminDocUnLockRequest request;
    request.set_pfolder_id(pFolder_id);
    request.set_pdoc_id(pDoc_id);
    request.set_puser_id(pUser_ID);
    vellumex::AdminDocUnLockReply reply;
    m_connection.call(m_connection.admin(), &Stub::DocUnLock, request, reply);
    return reply.result();
}

// pKeywords is out only: it is not sent, and it is overwritten whenever call returns.
bool TdocAdminClient::GetDocKeywords(qint32 pDoc_id, QString& pKeywords, qint32 pUser_ID)
{
    vellumex::AdminGetDocKeywordsRequest request;
    request.set_pdoc_id(pDoc_id);
    request.set_puser_id(pUser_ID);
    vellumex::AdminGetDocKeywordsReply reply;
    m_connection.call(m_connection.admin(), &Stub::GetDocKeywords, request, reply);
    pKeywords = fromWire(reply.pkeywords());
    return reply.result();
}

// The result is text, and CanModifyField is out only, set from the reply's flag.
QString TdocAdminClient::GetNextClassField_ID(qint32 pClass_ID, qint32 pField_Id, bool& CanModifyField)
{
    vellumex::AdminGetNextClassField_IDRequest request;
    request.set_pclass_id(pClass_ID);
    request.set_pfield_id(pField_Id);
    vellumex::AdminGetNextClassField_IDReply reply;
    m_connection.call(m_connection.admin(), &Stub::GetNextClassField_ID, request, reply);
    CanModifyField = reply.canmodifyfield();
    return fromWire(reply.result());
}

// Only the first three arguments are sent. The nine references are all out only, and every one is
// overwritten after any call that returns, whatever the result flag says.
bool TdocAdminClient::GetFolderDocProp(qint32 pFolder_id, qint32 pDoc_id, qint32 pUser_ID,
                                       qint32& pDocFolder_ID, QString& PDoc_Remark, qint32& pDoc_Class_Id,
                                       QString& pClassName, qint32& pFolder_Class_Id,
                                       QString& pFolderClass_Name, QString& KeyWords, QString& ClassData,
                                       QString& FolderClassData)
{
    vellumex::AdminGetFolderDocPropRequest request;
    request.set_pfolder_id(pFolder_id);
    request.set_pdoc_id(pDoc_id);
    request.set_puser_id(pUser_ID);
    vellumex::AdminGetFolderDocPropReply reply;
    m_connection.call(m_connection.admin(), &Stub::GetFolderDocProp, request, reply);
    pDocFolder_ID = reply.pdocfolder_id();
    PDoc_Remark = fromWire(reply.pdoc_remark());
    pDoc_Class_Id = reply.pdoc_class_id();
    pClassName = fromWire(reply.pclassname());
    pFolder_Class_Id = reply.pfolder_class_id();
    pFolderClass_Name = fromWire(reply.pfolderclass_name());
    KeyWords = fromWire(reply.keywords());
    ClassData = fromWire(reply.classdata());
    FolderClassData = fromWire(reply.folderclassdata());
    return reply.result();
}

// Reads the same reply fields as the document half of GetFolderDocProp. Each of the five
// references is overwritten after any call that returns.
bool TdocAdminClient::GetFolderProp(qint32 pFolder_id, qint32 pUser_ID, QString& PDoc_Remark,
                                    qint32& pDoc_Class_Id, QString& pClassName, QString& KeyWords,
                                    QString& ClassData)
{
    vellumex::AdminGetFolderPropRequest request;
    request.set_pfolder_id(pFolder_id);
    request.set_puser_id(pUser_ID);
    vellumex::AdminGetFolderPropReply reply;
    m_connection.call(m_connection.admin(), &Stub::GetFolderProp, request, reply);
    PDoc_Remark = fromWire(reply.pdoc_remark());
    pDoc_Class_Id = reply.pdoc_class_id();
    pClassName = fromWire(reply.pclassname());
    KeyWords = fromWire(reply.keywords());
    ClassData = fromWire(reply.classdata());
    return reply.result();
}

// Takes the folder id before the document id, unlike DocDelete.
bool TdocAdminClient::UpdateDocKeywords(qint32 pFolder_id, qint32 pDoc_id, const QString& pKeywords,
                                        qint32 pUser_ID)
{
    vellumex::AdminUpdateDocKeywordsRequest request;
    request.set_pfolder_id(pFolder_id);
    request.set_pdoc_id(pDoc_id);
    request.set_pkeywords(toWire(pKeywords));
    request.set_puser_id(pUser_ID);
    vellumex::AdminUpdateDocKeywordsReply reply;
    m_connection.call(m_connection.admin(), &Stub::UpdateDocKeywords, request, reply);
    return reply.result();
}

// The class id comes after the three text fields, although GetFolderDocProp returns it before
// them, so mapping values from one call to the other needs care.
bool TdocAdminClient::UpdateFolderDocProp(qint32 pDoc_id, qint32 pDocFolder_ID, const QString& PDoc_Remark,
                                          const QString& KeyWords, const QString& ClassData,
                                          qint32 pDoc_Class_Id, qint32 pUser_ID)
{
    vellumex::AdminUpdateFolderDocPropRequest request;
    request.set_pdoc_id(pDoc_id);
    request.set_pdocfolder_id(pDocFolder_ID);
    request.set_pdoc_remark(toWire(PDoc_Remark));
    request.set_keywords(toWire(KeyWords));
    request.set_classdata(toWire(ClassData));
    request.set_pdoc_class_id(pDoc_Class_Id);
    request.set_puser_id(pUser_ID);
    vellumex::AdminUpdateFolderDocPropReply reply;
    m_connection.call(m_connection.admin(), &Stub::UpdateFolderDocProp, request, reply);
    return reply.result();
}

// Sends the same four fields as DeleteRelatedDoc; ISDocRelated takes the same pair of document ids
// but no folder id.
bool TdocAdminClient::AddDocRelationShip(qint32 MainDoc_ID, qint32 Related_Doc_ID, qint32 pFolder_id,
                                         qint32 pUser_ID)
{
    vellumex::AdminAddDocRelationShipRequest request;
    request.set_maindoc_id(MainDoc_ID);
    request.set_related_doc_id(Related_Doc_ID);
    request.set_pfolder_id(pFolder_id);
    request.set_puser_id(pUser_ID);
    vellumex::AdminAddDocRelationShipReply reply;
    m_connection.call(m_connection.admin(), &Stub::AddDocRelationShip, request, reply);
    return reply.result();
}

bool TdocAdminClient::ISDocRelated(qint32 MainDoc_ID, qint32 Related_Doc_ID, qint32 pUser_ID)
{
    vellumex::AdminISDocRelatedRequest request;
    request.set_maindoc_id(MainDoc_ID);
    request.set_related_doc_id(Related_Doc_ID);
    request.set_puser_id(pUser_ID);
    vellumex::AdminISDocRelatedReply reply;
    m_connection.call(m_connection.admin(), &Stub::ISDocRelated, request, reply);
    return reply.result();
}

bool TdocAdminClient::DeleteRelatedDoc(qint32 MainDoc_ID, qint32 Related_Doc_ID, qint32 pFolder_id,
                                       qint32 pUser_ID)
{
    vellumex::AdminDeleteRelatedDocRequest request;
    request.set_maindoc_id(MainDoc_ID);
    request.set_related_doc_id(Related_Doc_ID);
    request.set_pfolder_id(pFolder_id);
    request.set_puser_id(pUser_ID);
    vellumex::AdminDeleteRelatedDocReply reply;
    m_connection.call(m_connection.admin(), &Stub::DeleteRelatedDoc, request, reply);
    return reply.result();
}

qint32 TdocAdminClient::NameExistCount(const QString& TableName, const QString& Cri)
{
    vellumex::AdminNameExistCountRequest request;
    request.set_tablename(toWire(TableName));
    request.set_cri(toWire(Cri));
    vellumex::AdminNameExistCountReply reply;
    m_connection.call(m_connection.admin(), &Stub::NameExistCount, request, reply);
    return reply.result();
}

// Takes the folder then the document, while GetClassFieldsData takes the document then the folder;
// both ids are qint32, so a swap compiles and is sent as given.
bool TdocAdminClient::UpdateClassFieldsData(qint32 pFolder_id, qint32 pDoc_id, const QString& sFieldData,
                                            qint32 pUser_ID)
{
    vellumex::AdminUpdateClassFieldsDataRequest request;
    request.set_pfolder_id(pFolder_id);
    request.set_pdoc_id(pDoc_id);
    request.set_sfielddata(toWire(sFieldData));
    request.set_puser_id(pUser_ID);
    vellumex::AdminUpdateClassFieldsDataReply reply;
    m_connection.call(m_connection.admin(), &Stub::UpdateClassFieldsData, request, reply);
    return reply.result();
}

// sFieldData is out only and is overwritten after any call that returns.
bool TdocAdminClient::GetClassFieldsData(qint32 pDoc_id, qint32 pFolder_id, QString& sFieldData)
{
    vellumex::AdminGetClassFieldsDataRequest request;
    request.set_pdoc_id(pDoc_id);
    request.set_pfolder_id(pFolder_id);
    vellumex::AdminGetClassFieldsDataReply reply;
    m_connection.call(m_connection.admin(), &Stub::GetClassFieldsData, request, reply);
    sFieldData = fromWire(reply.sfielddata());
    return reply.result();
}

// Each CanDelete method is a separate call. The matching Delete method does not call it first, so
// a caller that wants the check must make both calls itself.
bool TdocAdminClient::CanDeleteClass(qint32 pClass_ID)
{
    vellumex::AdminCanDeleteClassRequest request;
    request.set_pclass_id(pClass_ID);
    vellumex::AdminCanDeleteClassReply reply;
    m_connection.call(m_connection.admin(), &Stub::CanDeleteClass, request, reply);
    return reply.result();
}

bool TdocAdminClient::CanDeleteClassField(qint32 pClass_ID, qint32 pField_Id)
{
    vellumex::AdminCanDeleteClassFieldRequest request;
    request.set_pclass_id(pClass_ID);
    request.set_pfield_id(pField_Id);
    vellumex::AdminCanDeleteClassFieldReply reply;
    m_connection.call(m_connection.admin(), &Stub::CanDeleteClassField, request, reply);
    return reply.result();
}

bool TdocAdminClient::DeleteClass(qint32 pClass_ID, qint32 pUser_ID)
{
    vellumex::AdminDeleteClassRequest request;
    request.set_pclass_id(pClass_ID);
    request.set_puser_id(pUser_ID);
    vellumex::AdminDeleteClassReply reply;
    m_connection.call(m_connection.admin(), &Stub::DeleteClass, request, reply);
    return reply.result();
}

bool TdocAdminClient::CanDeleteCustomField(qint32 pField_Id)
{
    vellumex::AdminCanDeleteCustomFieldRequest request;
    request.set_pfield_id(pField_Id);
    vellumex::AdminCanDeleteCustomFieldReply reply;
    m_connection.call(m_connection.admin(), &Stub::CanDeleteCustomField, request, reply);
    return reply.result();
}

bool TdocAdminClient::DeleteCustomField(qint32 pField_Id, qint32 pUser_ID)
{
    vellumex::AdminDeleteCustomFieldRequest request;
    request.set_pfield_id(pField_Id);
    request.set_puser_id(pUser_ID);
    vellumex::AdminDeleteCustomFieldReply reply;
    m_connection.call(m_connection.admin(), &Stub::DeleteCustomField, request, reply);
    return reply.result();
}

// The spelling in this name must stay as written, because it must match the generated request,
// reply and stub member names.
bool TdocAdminClient::CanDeleteVlaueLists(qint32 pList_id)
{
    vellumex::AdminCanDeleteVlaueListsRequest request;
    request.set_plist_id(pList_id);
    vellumex::AdminCanDeleteVlaueListsReply reply;
    m_connection.call(m_connection.admin(), &Stub::CanDeleteVlaueLists, request, reply);
    return reply.result();
}

bool TdocAdminClient::DeleteVlaueLists(qint32 pList_id, qint32 pUser_ID)
{
    vellumex::AdminDeleteVlaueListsRequest request;
    request.set_plist_id(pList_id);
    request.set_puser_id(pUser_ID);
    vellumex::AdminDeleteVlaueListsReply reply;
    m_connection.call(m_connection.admin(), &Stub::DeleteVlaueLists, request, reply);
    return reply.result();
}

bool TdocAdminClient::GetList(qint32 pList_id, QString& List)
{
    vellumex::AdminGetListRequest request;
    request.set_plist_id(pList_id);
    vellumex::AdminGetListReply reply;
    m_connection.call(m_connection.admin(), &Stub::GetList, request, reply);
    List = fromWire(reply.list());
    return reply.result();
}

// The default value is sent to the server. The client returns the reply text as it comes and does
// not substitute the default itself.
QString TdocAdminClient::ReadGeneralSetting(qint32 Set_Id, const QString& Set_DefaultValue)
{
    vellumex::AdminReadGeneralSettingRequest request;
    request.set_set_id(Set_Id);
    request.set_set_defaultvalue(toWire(Set_DefaultValue));
    vellumex::AdminReadGeneralSettingReply reply;
    m_connection.call(m_connection.admin(), &Stub::ReadGeneralSetting, request, reply);
    return fromWire(reply.result());
}

// Returns nothing, and no reply field is read, so the only failure a caller can see is an
// exception thrown by call.
void TdocAdminClient::SaveGeneralSetting(qint32 Set_Id, const QString& Set_Name,
                                         const QString& Set_DefaultValue)
{
    vellumex::AdminSaveGeneralSettingRequest request;
    request.set_set_id(Set_Id);
    request.set_set_name(toWire(Set_Name));
    request.set_set_defaultvalue(toWire(Set_DefaultValue));
    vellumex::AdminSaveGeneralSettingReply reply;
    m_connection.call(m_connection.admin(), &Stub::SaveGeneralSetting, request, reply);
}

// FieldsNames is out only: it is not sent, and it is overwritten with the reply's text after any
// call that returns.
bool TdocAdminClient::AddCalssFieldsToDocListView(const QString& FieldList_ids, const QString& SQLWhere,
                                                  QString& FieldsNames)
{
    vellumex::AdminAddCalssFieldsToDocListViewRequest request;
    request.set_fieldlist_ids(toWire(FieldList_ids));
    request.set_sqlwhere(toWire(SQLWhere));
    vellumex::AdminAddCalssFieldsToDocListViewReply reply;
    m_connection.call(m_connection.admin(), &Stub::AddCalssFieldsToDocListView, request, reply);
    FieldsNames = fromWire(reply.fieldsnames());
    return reply.result();
}
