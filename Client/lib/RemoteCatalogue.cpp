#include "RemoteCatalogue.h"

using namespace Qt::Literals::StringLiterals;

const std::vector<RemoteMethod>& RemoteCatalogue()
{
    static const std::vector<RemoteMethod> methods{
        {u"TdocAdmin"_s,
         u"Get_Next_ID"_s,
         {{u"TableName"_s, ArgType::Text, ArgDir::In},
          {u"FieldName"_s, ArgType::Text, ArgDir::In},
          {u"Criteria"_s, ArgType::Text, ArgDir::In}},
         ArgType::Integer,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.Get_Next_ID(a[0].toString(), a[1].toString(), a[2].toString());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"ErrorMessage"_s,
         {},
         ArgType::Text,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.ErrorMessage();
             return result;
         }},
        {u"TdocAdmin"_s,
         u"FreeFileList"_s,
         {{u"Index"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.FreeFileList(a[0].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"GetVersion"_s,
         {},
         ArgType::Text,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.GetVersion();
             return result;
         }},
        {u"TdocAdmin"_s,
         u"SetProviderParams"_s,
         {{u"pProviderName"_s, ArgType::Text, ArgDir::In}, {u"pParams"_s, ArgType::Text, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.SetProviderParams(a[0].toString(), a[1].toString());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"SetProviderSQL"_s,
         {{u"pProviderName"_s, ArgType::Text, ArgDir::In},
          {u"pSQL"_s, ArgType::Text, ArgDir::In},
          {u"pParams"_s, ArgType::Text, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result =
                 m.admin.SetProviderSQL(a[0].toString(), a[1].toString(), a[2].toString());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"FolderAdd"_s,
         {{u"pParent_id"_s, ArgType::Integer, ArgDir::In},
          {u"pFolderName"_s, ArgType::Text, ArgDir::In},
          {u"strUserList"_s, ArgType::Text, ArgDir::In},
          {u"pUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Integer,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result =
                 m.admin.FolderAdd(a[0].toInt(), a[1].toString(), a[2].toString(), a[3].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"FolderEdit"_s,
         {{u"pFolder_id"_s, ArgType::Integer, ArgDir::In},
          {u"pFolderName"_s, ArgType::Text, ArgDir::In},
          {u"strUserList"_s, ArgType::Text, ArgDir::In},
          {u"pUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result =
                 m.admin.FolderEdit(a[0].toInt(), a[1].toString(), a[2].toString(), a[3].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"FolderMove"_s,
         {{u"pFolder_id"_s, ArgType::Integer, ArgDir::In},
          {u"pNewParent_id"_s, ArgType::Integer, ArgDir::In},
          {u"pOldParent"_s, ArgType::Integer, ArgDir::In},
          {u"pUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result =
                 m.admin.FolderMove(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"FolderDelete"_s,
         {{u"pFolder_id"_s, ArgType::Integer, ArgDir::In}, {u"pUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.FolderDelete(a[0].toInt(), a[1].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"FolderLock"_s,
         {{u"pFolder_id"_s, ArgType::Integer, ArgDir::In}, {u"pUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.FolderLock(a[0].toInt(), a[1].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"FolderUnlock"_s,
         {{u"pFolder_id"_s, ArgType::Integer, ArgDir::In}, {u"pUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.FolderUnlock(a[0].toInt(), a[1].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"FolderFullPath"_s,
         {{u"pFolder_id"_s, ArgType::Integer, ArgDir::In}, {u"pDelimiter"_s, ArgType::Text, ArgDir::In}},
         ArgType::Text,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.FolderFullPath(a[0].toInt(), a[1].toString());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"FolderChildren"_s,
         {{u"pFolder_id"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Text,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.FolderChildren(a[0].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"FolderTotalDocSize"_s,
         {{u"pFolder_id"_s, ArgType::Integer, ArgDir::In}, {u"pUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Text,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.FolderTotalDocSize(a[0].toInt(), a[1].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"FolderAllTotalDocSize"_s,
         {{u"pFolder_id"_s, ArgType::Integer, ArgDir::In}, {u"pUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Text,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.FolderAllTotalDocSize(a[0].toInt(), a[1].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"DocExists"_s,
         {{u"pDoc_CRC"_s, ArgType::Integer, ArgDir::In},
          {u"FileName"_s, ArgType::Text, ArgDir::InOut},
          {u"pDoc_id"_s, ArgType::Integer, ArgDir::Out},
          {u"pPath"_s, ArgType::Text, ArgDir::Out},
          {u"PuserID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             QString FileName = a[1].toString();
             qint32 pDoc_id = a[2].toInt();
             QString pPath = a[3].toString();
             const QVariant result = m.admin.DocExists(a[0].toInt(), FileName, pDoc_id, pPath, a[4].toInt());
             a[1] = FileName;
             a[2] = pDoc_id;
             a[3] = pPath;
             return result;
         }},
        {u"TdocAdmin"_s,
         u"DocDelete"_s,
         {{u"pDoc_id"_s, ArgType::Integer, ArgDir::In},
          {u"pFolder_id"_s, ArgType::Integer, ArgDir::In},
          {u"pUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.DocDelete(a[0].toInt(), a[1].toInt(), a[2].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"DocUndoCheckout"_s,
         {{u"pFolder_id"_s, ArgType::Integer, ArgDir::In},
          {u"pDoc_id"_s, ArgType::Integer, ArgDir::In},
          {u"pUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.DocUndoCheckout(a[0].toInt(), a[1].toInt(), a[2].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"DocMove"_s,
         {{u"pDoc_id"_s, ArgType::Integer, ArgDir::In},
          {u"POldFolder_ID"_s, ArgType::Integer, ArgDir::In},
          {u"PNewFolder_Id"_s, ArgType::Integer, ArgDir::In},
          {u"pUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.DocMove(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"DocLock"_s,
         {{u"pFolder_id"_s, ArgType::Integer, ArgDir::In},
          {u"pDoc_id"_s, ArgType::Integer, ArgDir::In},
          {u"pUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.DocLock(a[0].toInt(), a[1].toInt(), a[2].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"DocUnLock"_s,
         {{u"pFolder_id"_s, ArgType::Integer, ArgDir::In},
          {u"pDoc_id"_s, ArgType::Integer, ArgDir::In},
          {u"pUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.DocUnLock(a[0].toInt(), a[1].toInt(), a[2].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"GetDocKeywords"_s,
         {{u"pDoc_id"_s, ArgType::Integer, ArgDir::In},
          {u"pKeywords"_s, ArgType::Text, ArgDir::Out},
          {u"pUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             QString pKeywords = a[1].toString();
             const QVariant result = m.admin.GetDocKeywords(a[0].toInt(), pKeywords, a[2].toInt());
             a[1] = pKeywords;
             return result;
         }},
        {u"TdocAdmin"_s,
         u"GetNextClassField_ID"_s,
         {{u"pClass_ID"_s, ArgType::Integer, ArgDir::In},
          {u"pField_Id"_s, ArgType::Integer, ArgDir::In},
          {u"CanModifyField"_s, ArgType::Boolean, ArgDir::Out}},
         ArgType::Text,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             bool CanModifyField = a[2].toBool();
             const QVariant result = m.admin.GetNextClassField_ID(a[0].toInt(), a[1].toInt(), CanModifyField);
             a[2] = CanModifyField;
             return result;
         }},
        {u"TdocAdmin"_s,
         u"GetFolderDocProp"_s,
         {{u"pFolder_id"_s, ArgType::Integer, ArgDir::In},
          {u"pDoc_id"_s, ArgType::Integer, ArgDir::In},
          {u"pUser_ID"_s, ArgType::Integer, ArgDir::In},
          {u"pDocFolder_ID"_s, ArgType::Integer, ArgDir::Out},
          {u"PDoc_Remark"_s, ArgType::Text, ArgDir::Out},
          {u"pDoc_Class_Id"_s, ArgType::Integer, ArgDir::Out},
          {u"pClassName"_s, ArgType::Text, ArgDir::Out},
          {u"pFolder_Class_Id"_s, ArgType::Integer, ArgDir::Out},
          {u"pFolderClass_Name"_s, ArgType::Text, ArgDir::Out},
          {u"KeyWords"_s, ArgType::Text, ArgDir::Out},
          {u"ClassData"_s, ArgType::Text, ArgDir::Out},
          {u"FolderClassData"_s, ArgType::Text, ArgDir::Out}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             qint32 pDocFolder_ID = a[3].toInt();
             QString PDoc_Remark = a[4].toString();
             qint32 pDoc_Class_Id = a[5].toInt();
             QString pClassName = a[6].toString();
             qint32 pFolder_Class_Id = a[7].toInt();
             QString pFolderClass_Name = a[8].toString();
             QString KeyWords = a[9].toString();
             QString ClassData = a[10].toString();
             QString FolderClassData = a[11].toString();
             const QVariant result = m.admin.GetFolderDocProp(
                 a[0].toInt(), a[1].toInt(), a[2].toInt(), pDocFolder_ID, PDoc_Remark, pDoc_Class_Id,
                 pClassName, pFolder_Class_Id, pFolderClass_Name, KeyWords, ClassData, FolderClassData);
             a[3] = pDocFolder_ID;
             a[4] = PDoc_Remark;
             a[5] = pDoc_Class_Id;
             a[6] = pClassName;
             a[7] = pFolder_Class_Id;
             a[8] = pFolderClass_Name;
             a[9] = KeyWords;
             a[10] = ClassData;
             a[11] = FolderClassData;
             return result;
         }},
        {u"TdocAdmin"_s,
         u"GetFolderProp"_s,
         {{u"pFolder_id"_s, ArgType::Integer, ArgDir::In},
          {u"pUser_ID"_s, ArgType::Integer, ArgDir::In},
          {u"PDoc_Remark"_s, ArgType::Text, ArgDir::Out},
          {u"pDoc_Class_Id"_s, ArgType::Integer, ArgDir::Out},
          {u"pClassName"_s, ArgType::Text, ArgDir::Out},
          {u"KeyWords"_s, ArgType::Text, ArgDir::Out},
          {u"ClassData"_s, ArgType::Text, ArgDir::Out}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             QString PDoc_Remark = a[2].toString();
             qint32 pDoc_Class_Id = a[3].toInt();
             QString pClassName = a[4].toString();
             QString KeyWords = a[5].toString();
             QString ClassData = a[6].toString();
             const QVariant result = m.admin.GetFolderProp(a[0].toInt(), a[1].toInt(), PDoc_Remark,
                                                           pDoc_Class_Id, pClassName, KeyWords, ClassData);
             a[2] = PDoc_Remark;
             a[3] = pDoc_Class_Id;
             a[4] = pClassName;
             a[5] = KeyWords;
             a[6] = ClassData;
             return result;
         }},
        {u"TdocAdmin"_s,
         u"UpdateDocKeywords"_s,
         {{u"pFolder_id"_s, ArgType::Integer, ArgDir::In},
          {u"pDoc_id"_s, ArgType::Integer, ArgDir::In},
          {u"pKeywords"_s, ArgType::Text, ArgDir::In},
          {u"pUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result =
                 m.admin.UpdateDocKeywords(a[0].toInt(), a[1].toInt(), a[2].toString(), a[3].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"UpdateFolderDocProp"_s,
         {{u"pDoc_id"_s, ArgType::Integer, ArgDir::In},
          {u"pDocFolder_ID"_s, ArgType::Integer, ArgDir::In},
          {u"PDoc_Remark"_s, ArgType::Text, ArgDir::In},
          {u"KeyWords"_s, ArgType::Text, ArgDir::In},
          {u"ClassData"_s, ArgType::Text, ArgDir::In},
          {u"pDoc_Class_Id"_s, ArgType::Integer, ArgDir::In},
          {u"pUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result =
                 m.admin.UpdateFolderDocProp(a[0].toInt(), a[1].toInt(), a[2].toString(), a[3].toString(),
                                             a[4].toString(), a[5].toInt(), a[6].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"AddDocRelationShip"_s,
         {{u"MainDoc_ID"_s, ArgType::Integer, ArgDir::In},
          {u"Related_Doc_ID"_s, ArgType::Integer, ArgDir::In},
          {u"pFolder_id"_s, ArgType::Integer, ArgDir::In},
          {u"pUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result =
                 m.admin.AddDocRelationShip(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"ISDocRelated"_s,
         {{u"MainDoc_ID"_s, ArgType::Integer, ArgDir::In},
          {u"Related_Doc_ID"_s, ArgType::Integer, ArgDir::In},
          {u"pUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.ISDocRelated(a[0].toInt(), a[1].toInt(), a[2].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"DeleteRelatedDoc"_s,
         {{u"MainDoc_ID"_s, ArgType::Integer, ArgDir::In},
          {u"Related_Doc_ID"_s, ArgType::Integer, ArgDir::In},
          {u"pFolder_id"_s, ArgType::Integer, ArgDir::In},
          {u"pUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result =
                 m.admin.DeleteRelatedDoc(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"NameExistCount"_s,
         {{u"TableName"_s, ArgType::Text, ArgDir::In}, {u"Cri"_s, ArgType::Text, ArgDir::In}},
         ArgType::Integer,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.NameExistCount(a[0].toString(), a[1].toString());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"UpdateClassFieldsData"_s,
         {{u"pFolder_id"_s, ArgType::Integer, ArgDir::In},
          {u"pDoc_id"_s, ArgType::Integer, ArgDir::In},
          {u"sFieldData"_s, ArgType::Text, ArgDir::In},
          {u"pUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result =
                 m.admin.UpdateClassFieldsData(a[0].toInt(), a[1].toInt(), a[2].toString(), a[3].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"GetClassFieldsData"_s,
         {{u"pDoc_id"_s, ArgType::Integer, ArgDir::In},
          {u"pFolder_id"_s, ArgType::Integer, ArgDir::In},
          {u"sFieldData"_s, ArgType::Text, ArgDir::Out}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             QString sFieldData = a[2].toString();
             const QVariant result = m.admin.GetClassFieldsData(a[0].toInt(), a[1].toInt(), sFieldData);
             a[2] = sFieldData;
             return result;
         }},
        {u"TdocAdmin"_s,
         u"CanDeleteClass"_s,
         {{u"pClass_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.CanDeleteClass(a[0].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"CanDeleteClassField"_s,
         {{u"pClass_ID"_s, ArgType::Integer, ArgDir::In}, {u"pField_Id"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.CanDeleteClassField(a[0].toInt(), a[1].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"DeleteClass"_s,
         {{u"pClass_ID"_s, ArgType::Integer, ArgDir::In}, {u"pUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.DeleteClass(a[0].toInt(), a[1].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"CanDeleteCustomField"_s,
         {{u"pField_Id"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.CanDeleteCustomField(a[0].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"DeleteCustomField"_s,
         {{u"pField_Id"_s, ArgType::Integer, ArgDir::In}, {u"pUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.DeleteCustomField(a[0].toInt(), a[1].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"CanDeleteVlaueLists"_s,
         {{u"pList_id"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.CanDeleteVlaueLists(a[0].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"DeleteVlaueLists"_s,
         {{u"pList_id"_s, ArgType::Integer, ArgDir::In}, {u"pUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.DeleteVlaueLists(a[0].toInt(), a[1].toInt());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"GetList"_s,
         {{u"pList_id"_s, ArgType::Integer, ArgDir::In}, {u"List"_s, ArgType::Text, ArgDir::Out}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             QString List = a[1].toString();
             const QVariant result = m.admin.GetList(a[0].toInt(), List);
             a[1] = List;
             return result;
         }},
        {u"TdocAdmin"_s,
         u"ReadGeneralSetting"_s,
         {{u"Set_Id"_s, ArgType::Integer, ArgDir::In}, {u"Set_DefaultValue"_s, ArgType::Text, ArgDir::In}},
         ArgType::Text,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.admin.ReadGeneralSetting(a[0].toInt(), a[1].toString());
             return result;
         }},
        {u"TdocAdmin"_s,
         u"SaveGeneralSetting"_s,
         {{u"Set_Id"_s, ArgType::Integer, ArgDir::In},
          {u"Set_Name"_s, ArgType::Text, ArgDir::In},
          {u"Set_DefaultValue"_s, ArgType::Text, ArgDir::In}},
         ArgType::None,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             m.admin.SaveGeneralSetting(a[0].toInt(), a[1].toString(), a[2].toString());
             return QVariant();
         }},
        {u"TdocAdmin"_s,
         u"AddCalssFieldsToDocListView"_s,
         {{u"FieldList_ids"_s, ArgType::Text, ArgDir::In},
          {u"SQLWhere"_s, ArgType::Text, ArgDir::In},
          {u"FieldsNames"_s, ArgType::Text, ArgDir::Out}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             QString FieldsNames = a[2].toString();
             const QVariant result =
                 m.admin.AddCalssFieldsToDocListView(a[0].toString(), a[1].toString(), FieldsNames);
             a[2] = FieldsNames;
             return result;
         }},
        {u"TdocSecurity"_s,
         u"ErrorMessage"_s,
         {},
         ArgType::Text,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.security.ErrorMessage();
             return result;
         }},
        {u"TdocSecurity"_s,
         u"IsAccountValid"_s,
         {{u"pUserName"_s, ArgType::Text, ArgDir::In}, {u"pPassword"_s, ArgType::Text, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.security.IsAccountValid(a[0].toString(), a[1].toString());
             return result;
         }},
        {u"TdocSecurity"_s,
         u"IsUserNameValid"_s,
         {{u"pUser_Id"_s, ArgType::Integer, ArgDir::In}, {u"pUserName"_s, ArgType::Text, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.security.IsUserNameValid(a[0].toInt(), a[1].toString());
             return result;
         }},
        {u"TdocSecurity"_s,
         u"GetAccountInfo"_s,
         {{u"pUserName"_s, ArgType::Text, ArgDir::In}},
         ArgType::Text,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.security.GetAccountInfo(a[0].toString());
             return result;
         }},
        {u"TdocSecurity"_s,
         u"GetUserInfo"_s,
         {{u"pUserID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Text,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.security.GetUserInfo(a[0].toInt());
             return result;
         }},
        {u"TdocSecurity"_s,
         u"UpdateAccountInfo"_s,
         {{u"pUser_Id"_s, ArgType::Integer, ArgDir::In}, {u"pUserPrvillage"_s, ArgType::Text, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.security.UpdateAccountInfo(a[0].toInt(), a[1].toString());
             return result;
         }},
        {u"TdocSecurity"_s,
         u"CanDeleteUser"_s,
         {{u"User_Id"_s, ArgType::Integer, ArgDir::In}, {u"IsRoot"_s, ArgType::Boolean, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.security.CanDeleteUser(a[0].toInt(), a[1].toBool());
             return result;
         }},
        {u"TdocSecurity"_s,
         u"CLearUserLog"_s,
         {{u"pUser_Id"_s, ArgType::Integer, ArgDir::In},
          {u"pDateStart"_s, ArgType::Integer, ArgDir::In},
          {u"pDateEnd"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.security.CLearUserLog(a[0].toInt(), a[1].toInt(), a[2].toInt());
             return result;
         }},
        {u"TdocSecurity"_s,
         u"Login_User"_s,
         {{u"pUserName"_s, ArgType::Text, ArgDir::In}, {u"pPassword"_s, ArgType::Text, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.security.Login_User(a[0].toString(), a[1].toString());
             return result;
         }},
        {u"TdocSecurity"_s,
         u"UserCanViewFolder"_s,
         {{u"pUser_Id"_s, ArgType::Integer, ArgDir::In},
          {u"pFolder_Id"_s, ArgType::Integer, ArgDir::In},
          {u"PDoc_Id"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.security.UserCanViewFolder(a[0].toInt(), a[1].toInt(), a[2].toInt());
             return result;
         }},
        {u"TdocSecurity"_s,
         u"GetFolderDOCPermisions"_s,
         {{u"pUser_Id"_s, ArgType::Integer, ArgDir::In},
          {u"pFolder_Id"_s, ArgType::Integer, ArgDir::In},
          {u"PDoc_Id"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Text,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result =
                 m.security.GetFolderDOCPermisions(a[0].toInt(), a[1].toInt(), a[2].toInt());
             return result;
         }},
        {u"TdocSecurity"_s,
         u"GetUserMainPerm"_s,
         {{u"pUser_Id"_s, ArgType::Integer, ArgDir::In},
          {u"pFeatures"_s, ArgType::Integer, ArgDir::InOut},
          {u"pFolder_Perm"_s, ArgType::Integer, ArgDir::InOut},
          {u"pDoc_Perm"_s, ArgType::Integer, ArgDir::InOut}},
         ArgType::None,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             qint32 pFeatures = a[1].toInt();
             qint32 pFolder_Perm = a[2].toInt();
             qint32 pDoc_Perm = a[3].toInt();
             m.security.GetUserMainPerm(a[0].toInt(), pFeatures, pFolder_Perm, pDoc_Perm);
             a[1] = pFeatures;
             a[2] = pFolder_Perm;
             a[3] = pDoc_Perm;
             return QVariant();
         }},
        {u"TdocSecurity"_s,
         u"UpadateNewUserFolderDocPerm"_s,
         {{u"pUser_Id"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.security.UpadateNewUserFolderDocPerm(a[0].toInt());
             return result;
         }},
        {u"TdocSecurity"_s,
         u"IntilizeUserFolderPerm"_s,
         {{u"pUser_Id"_s, ArgType::Integer, ArgDir::In}, {u"pFolder_Id"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.security.IntilizeUserFolderPerm(a[0].toInt(), a[1].toInt());
             return result;
         }},
        {u"TdocSecurity"_s,
         u"InitializeUserDocPerm"_s,
         {{u"pUser_Id"_s, ArgType::Integer, ArgDir::In},
          {u"pFolder_Id"_s, ArgType::Integer, ArgDir::In},
          {u"PDoc_Id"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result =
                 m.security.InitializeUserDocPerm(a[0].toInt(), a[1].toInt(), a[2].toInt());
             return result;
         }},
        {u"TdocSecurity"_s,
         u"EmptyDeletedUserFolderDocPerm"_s,
         {{u"pUser_Id"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.security.EmptyDeletedUserFolderDocPerm(a[0].toInt());
             return result;
         }},
        {u"TdocSecurity"_s,
         u"DelUserFolderPermAfetrDeleteFolder"_s,
         {{u"pUser_Id"_s, ArgType::Integer, ArgDir::In}, {u"pFolder_Id"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result =
                 m.security.DelUserFolderPermAfetrDeleteFolder(a[0].toInt(), a[1].toInt());
             return result;
         }},
        {u"TdocSecurity"_s,
         u"DelUserDocPermAfetrDeleteDoc"_s,
         {{u"pUser_Id"_s, ArgType::Integer, ArgDir::In},
          {u"pFolder_Id"_s, ArgType::Integer, ArgDir::In},
          {u"PDoc_Id"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result =
                 m.security.DelUserDocPermAfetrDeleteDoc(a[0].toInt(), a[1].toInt(), a[2].toInt());
             return result;
         }},
        {u"TdocSecurity"_s,
         u"UpdateUserFolderDocPerm"_s,
         {{u"pUser_Id"_s, ArgType::Integer, ArgDir::In},
          {u"pFolder_Id"_s, ArgType::Integer, ArgDir::In},
          {u"PDoc_Id"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result =
                 m.security.UpdateUserFolderDocPerm(a[0].toInt(), a[1].toInt(), a[2].toInt());
             return result;
         }},
        {u"TdocSecurity"_s,
         u"CopyUserPermitions"_s,
         {{u"pSourceUser_ID"_s, ArgType::Integer, ArgDir::In},
          {u"pDestUser_ID"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.security.CopyUserPermitions(a[0].toInt(), a[1].toInt());
             return result;
         }},
        {u"TdocSecurity"_s,
         u"OverrideChildrenPremissions"_s,
         {{u"pParent_Id"_s, ArgType::Integer, ArgDir::In},
          {u"pFeatures"_s, ArgType::Integer, ArgDir::In},
          {u"pFolder_Perm"_s, ArgType::Integer, ArgDir::In},
          {u"pDoc_Perm"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Boolean,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.security.OverrideChildrenPremissions(a[0].toInt(), a[1].toInt(),
                                                                            a[2].toInt(), a[3].toInt());
             return result;
         }},
        {u"TdocSecurity"_s,
         u"GetEffectivePermissions"_s,
         {{u"pUser_Id"_s, ArgType::Integer, ArgDir::In}, {u"pFolder_Id"_s, ArgType::Integer, ArgDir::In}},
         ArgType::Text,
         [](RemoteModules& m, [[maybe_unused]] QVariantList& a) -> QVariant {
             const QVariant result = m.security.GetEffectivePermissions(a[0].toInt(), a[1].toInt());
             return result;
         }},
    };
    return methods;
}

const RemoteMethod* FindRemoteMethod(const QString& name)
{
    const RemoteMethod* found = nullptr;
    for (const RemoteMethod& m : RemoteCatalogue()) {
        if (name == m.module + u'.' + m.name)
            return &m;
        if (name == m.name) {
            if (found)
                return nullptr; // ambiguous: both modules have it
            found = &m;
        }
    }
    return found;
}
