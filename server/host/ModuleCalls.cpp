/*
 * Serves every unary method of AdminService and SecurityService in the same way: one call to
 * m_sessions.run with the call's context, the module, a CallPolicy, and a lambda that receives the
 * Session. The policy is built from the same request fields the lambda later passes to the module,
 * so the folder, document, table or user ids the policy names are the ones the module acts on.
 * Strings go in through fromWire and come back through toWire. Out arguments are plain locals set
 * to 0 or empty, filled by the module and then copied into the reply. The only shared state here
 * is the two table-name lists that onTables receives.
 */
#include "RemoteServices.h"

#include "TdocSecurity.h"

// The unary methods of both modules: each reads its arguments in catalogue order, calls the
// module's method of the same name under the call's policy, and answers the result and every out
// and in/out argument.

using namespace Qt::Literals::StringLiterals;

namespace {

// The tables the administration windows number new rows of (users, the catalogue).
const QStringList kNextIdTables{u"secUsers"_s, u"Classes"_s, u"CustomFields"_s, u"ValueLists"_s,
                                u"ValueListsD"_s};
// The tables whose names the administration windows test before storing a row.
const QStringList kCatalogueTables{u"Classes"_s, u"ClassFields"_s, u"CustomFields"_s, u"ValueLists"_s,
                                   u"ValueListsD"_s};

} // namespace

// The table name is converted twice, once for onTables with kNextIdTables and once for the call,
// so the policy sees the same name the module gets. Field name and criteria reach the module with
// no check here. kNextIdTables includes secUsers but not ClassFields, while kCatalogueTables is
// the other way round.
grpc::Status AdminService::Get_Next_ID(grpc::ServerContext* context,
                                       const vellumex::AdminGet_Next_IDRequest* request,
                                       vellumex::AdminGet_Next_IDReply* reply)
{
    return m_sessions.run(context, Module::Admin,
                          CallPolicy::loggedIn().onTables(fromWire(request->tablename()), kNextIdTables),
                          [&](Session& s) {
                              reply->set_result(s.admin().Get_Next_ID(fromWire(request->tablename()),
                                                                      fromWire(request->fieldname()),
                                                                      fromWire(request->criteria())));
                          });
}

// Reads no request field. It shares CallPolicy::open() with GetVersion and both Login_User and the
// Security ErrorMessage; each other call builds its policy from loggedIn, acting, flag, self,
// selfName, selfOr or refused.
grpc::Status AdminService::ErrorMessage(grpc::ServerContext* context,
                                        const vellumex::AdminErrorMessageRequest*,
                                        vellumex::AdminErrorMessageReply* reply)
{
    return m_sessions.run(context, Module::Admin, CallPolicy::open(),
                          [&](Session& s) { reply->set_result(toWire(s.admin().ErrorMessage())); });
}

// loggedIn() with no folder or document named. The index goes to the module as it came, and the
// result is set without toWire.
grpc::Status AdminService::FreeFileList(grpc::ServerContext* context,
                                        const vellumex::AdminFreeFileListRequest* request,
                                        vellumex::AdminFreeFileListReply* reply)
{
    return m_sessions.run(context, Module::Admin, CallPolicy::loggedIn(),
                          [&](Session& s) { reply->set_result(s.admin().FreeFileList(request->index())); });
}

// Reads no request field. The version is converted with toWire.
grpc::Status AdminService::GetVersion(grpc::ServerContext* context, const vellumex::AdminGetVersionRequest*,
                                      vellumex::AdminGetVersionReply* reply)
{
    return m_sessions.run(context, Module::Admin, CallPolicy::open(),
                          [&](Session& s) { reply->set_result(toWire(s.admin().GetVersion())); });
}

// Both strings go through fromWire; the policy is loggedIn() with no ids.
grpc::Status AdminService::SetProviderParams(grpc::ServerContext* context,
                                             const vellumex::AdminSetProviderParamsRequest* request,
                                             vellumex::AdminSetProviderParamsReply* reply)
{
    return m_sessions.run(context, Module::Admin, CallPolicy::loggedIn(), [&](Session& s) {
        reply->set_result(
            s.admin().SetProviderParams(fromWire(request->pprovidername()), fromWire(request->pparams())));
    });
}

// Built with CallPolicy::refused(), whereas SetProviderParams just above uses loggedIn(). The
// lambda still passes provider name, SQL and parameters, each through fromWire.
grpc::Status AdminService::SetProviderSQL(grpc::ServerContext* context,
                                          const vellumex::AdminSetProviderSQLRequest* request,
                                          vellumex::AdminSetProviderSQLReply* reply)
{
    return m_sessions.run(context, Module::Admin, CallPolicy::refused(), [&](Session& s) {
        reply->set_result(s.admin().SetProviderSQL(fromWire(request->pprovidername()),
                                                   fromWire(request->psql()), fromWire(request->pparams())));
    });
}

// The request carries no id for the new folder, so changing names the parent it goes under. Both
// the user list and the folder name go to the module through fromWire.
grpc::Status AdminService::FolderAdd(grpc::ServerContext* context,
                                     const vellumex::AdminFolderAddRequest* request,
                                     vellumex::AdminFolderAddReply* reply)
{
    return m_sessions.run(
        context, Module::Admin, CallPolicy::acting(request->puser_id()).changing(request->pparent_id()),
        [&](Session& s) {
            reply->set_result(s.admin().FolderAdd(request->pparent_id(), fromWire(request->pfoldername()),
                                                  fromWire(request->struserlist()), request->puser_id()));
        });
}

// Same policy shape as FolderAdd, but changing names the folder being edited.
grpc::Status AdminService::FolderEdit(grpc::ServerContext* context,
                                      const vellumex::AdminFolderEditRequest* request,
                                      vellumex::AdminFolderEditReply* reply)
{
    return m_sessions.run(
        context, Module::Admin, CallPolicy::acting(request->puser_id()).changing(request->pfolder_id()),
        [&](Session& s) {
            reply->set_result(s.admin().FolderEdit(request->pfolder_id(), fromWire(request->pfoldername()),
                                                   fromWire(request->struserlist()), request->puser_id()));
        });
}

// Two changing calls are chained: one for the folder being moved, one for the parent it moves
// under. poldparent goes to the module but is not part of the policy.
grpc::Status AdminService::FolderMove(grpc::ServerContext* context,
                                      const vellumex::AdminFolderMoveRequest* request,
                                      vellumex::AdminFolderMoveReply* reply)
{
    return m_sessions.run(context, Module::Admin,
                          CallPolicy::acting(request->puser_id())
                              .changing(request->pfolder_id())
                              .changing(request->pnewparent_id()),
                          [&](Session& s) {
                              reply->set_result(
                                  s.admin().FolderMove(request->pfolder_id(), request->pnewparent_id(),
                                                       request->poldparent(), request->puser_id()));
                          });
}

// changing names the folder to delete, and its id and the acting user id go on to the module.
grpc::Status AdminService::FolderDelete(grpc::ServerContext* context,
                                        const vellumex::AdminFolderDeleteRequest* request,
                                        vellumex::AdminFolderDeleteReply* reply)
{
    return m_sessions.run(
        context, Module::Admin, CallPolicy::acting(request->puser_id()).changing(request->pfolder_id()),
        [&](Session& s) {
            reply->set_result(s.admin().FolderDelete(request->pfolder_id(), request->puser_id()));
        });
}

// Same policy as FolderDelete; the module takes the folder id first and then the user id.
grpc::Status AdminService::FolderLock(grpc::ServerContext* context,
                                      const vellumex::AdminFolderLockRequest* request,
                                      vellumex::AdminFolderLockReply* reply)
{
    return m_sessions.run(
        context, Module::Admin, CallPolicy::acting(request->puser_id()).changing(request->pfolder_id()),
        [&](Session& s) {
            reply->set_result(s.admin().FolderLock(request->pfolder_id(), request->puser_id()));
        });
}

// Same shape as FolderLock, with the same two ids in the same order.
grpc::Status AdminService::FolderUnlock(grpc::ServerContext* context,
                                        const vellumex::AdminFolderUnlockRequest* request,
                                        vellumex::AdminFolderUnlockReply* reply)
{
    return m_sessions.run(
        context, Module::Admin, CallPolicy::acting(request->puser_id()).changing(request->pfolder_id()),
        [&](Session& s) {
            reply->set_result(s.admin().FolderUnlock(request->pfolder_id(), request->puser_id()));
        });
}

// viewing the folder under loggedIn(), with no acting user id. The delimiter string comes through
// fromWire and the path goes back through toWire.
grpc::Status AdminService::FolderFullPath(grpc::ServerContext* context,
                                          const vellumex::AdminFolderFullPathRequest* request,
                                          vellumex::AdminFolderFullPathReply* reply)
{
    return m_sessions.run(
        context, Module::Admin, CallPolicy::loggedIn().viewing(request->pfolder_id()), [&](Session& s) {
            reply->set_result(
                toWire(s.admin().FolderFullPath(request->pfolder_id(), fromWire(request->pdelimiter()))));
        });
}

// Same policy as FolderFullPath. The child list goes back through toWire.
grpc::Status AdminService::FolderChildren(grpc::ServerContext* context,
                                          const vellumex::AdminFolderChildrenRequest* request,
                                          vellumex::AdminFolderChildrenReply* reply)
{
    return m_sessions.run(
        context, Module::Admin, CallPolicy::loggedIn().viewing(request->pfolder_id()),
        [&](Session& s) { reply->set_result(toWire(s.admin().FolderChildren(request->pfolder_id()))); });
}

// viewing the folder under acting(puser_id). The user id is also given to the module, and the size
// goes back through toWire.
grpc::Status AdminService::FolderTotalDocSize(grpc::ServerContext* context,
                                              const vellumex::AdminFolderTotalDocSizeRequest* request,
                                              vellumex::AdminFolderTotalDocSizeReply* reply)
{
    return m_sessions.run(context, Module::Admin,
                          CallPolicy::acting(request->puser_id()).viewing(request->pfolder_id()),
                          [&](Session& s) {
                              reply->set_result(toWire(
                                  s.admin().FolderTotalDocSize(request->pfolder_id(), request->puser_id())));
                          });
}

// Same policy and arguments as FolderTotalDocSize; only the module method differs.
grpc::Status AdminService::FolderAllTotalDocSize(grpc::ServerContext* context,
                                                 const vellumex::AdminFolderAllTotalDocSizeRequest* request,
                                                 vellumex::AdminFolderAllTotalDocSizeReply* reply)
{
    return m_sessions.run(context, Module::Admin,
                          CallPolicy::acting(request->puser_id()).viewing(request->pfolder_id()),
                          [&](Session& s) {
                              reply->set_result(toWire(s.admin().FolderAllTotalDocSize(request->pfolder_id(),
                                                                                       request->puser_id())));
                          });
}

// acting(puserid) names no folder or document, since the document id is an answer here. FileName
// is in/out; pDoc_id and pPath start as 0 and empty. All three are copied into the reply whatever
// the result.
grpc::Status AdminService::DocExists(grpc::ServerContext* context,
                                     const vellumex::AdminDocExistsRequest* request,
                                     vellumex::AdminDocExistsReply* reply)
{
    return m_sessions.run(context, Module::Admin, CallPolicy::acting(request->puserid()), [&](Session& s) {
        QString FileName = fromWire(request->filename());
        qint32 pDoc_id = 0;
        QString pPath = QString();
        reply->set_result(
            s.admin().DocExists(request->pdoc_crc(), FileName, pDoc_id, pPath, request->puserid()));
        reply->set_filename(toWire(FileName));
        reply->set_pdoc_id(pDoc_id);
        reply->set_ppath(toWire(pPath));
    });
}

// The policy takes folder then document, while the module takes document, folder, user. Keep this
// order when changing either side.
grpc::Status AdminService::DocDelete(grpc::ServerContext* context,
                                     const vellumex::AdminDocDeleteRequest* request,
                                     vellumex::AdminDocDeleteReply* reply)
{
    return m_sessions.run(
        context, Module::Admin,
        CallPolicy::acting(request->puser_id()).changing(request->pfolder_id(), request->pdoc_id()),
        [&](Session& s) {
            reply->set_result(
                s.admin().DocDelete(request->pdoc_id(), request->pfolder_id(), request->puser_id()));
        });
}

// undoingCheckOut names only the document. The folder id goes to the module alone.
grpc::Status AdminService::DocUndoCheckout(grpc::ServerContext* context,
                                           const vellumex::AdminDocUndoCheckoutRequest* request,
                                           vellumex::AdminDocUndoCheckoutReply* reply)
{
    return m_sessions.run(context, Module::Admin,
                          CallPolicy::acting(request->puser_id()).undoingCheckOut(request->pdoc_id()),
                          [&](Session& s) {
                              reply->set_result(s.admin().DocUndoCheckout(
                                  request->pfolder_id(), request->pdoc_id(), request->puser_id()));
                          });
}

// changing covers the document in its old folder, and addingInto covers the folder it moves into.
// Both folder ids and the document id go to the module.
grpc::Status AdminService::DocMove(grpc::ServerContext* context, const vellumex::AdminDocMoveRequest* request,
                                   vellumex::AdminDocMoveReply* reply)
{
    return m_sessions.run(context, Module::Admin,
                          CallPolicy::acting(request->puser_id())
                              .changing(request->poldfolder_id(), request->pdoc_id())
                              .addingInto(request->pnewfolder_id()),
                          [&](Session& s) {
                              reply->set_result(
                                  s.admin().DocMove(request->pdoc_id(), request->poldfolder_id(),
                                                    request->pnewfolder_id(), request->puser_id()));
                          });
}

// changing(folder, document) under the acting user. The module takes folder, document, user in the
// same order as the policy.
grpc::Status AdminService::DocLock(grpc::ServerContext* context, const vellumex::AdminDocLockRequest* request,
                                   vellumex::AdminDocLockReply* reply)
{
    return m_sessions.run(
        context, Module::Admin,
        CallPolicy::acting(request->puser_id()).changing(request->pfolder_id(), request->pdoc_id()),
        [&](Session& s) {
            reply->set_result(
                s.admin().DocLock(request->pfolder_id(), request->pdoc_id(), request->puser_id()));
        });
}

// Same policy and argument order as DocLock.
grpc::Status AdminService::DocUnLock(grpc::ServerContext* context,
                                     const vellumex::AdminDocUnLockRequest* request,
                                     vellumex::AdminDocUnLockReply* reply)
{
    return m_sessions.run(
        context, Module::Admin,
        CallPolicy::acting(request->puser_id()).changing(request->pfolder_id(), request->pdoc_id()),
        [&](Session& s) {
            reply->set_result(
                s.admin().DocUnLock(request->pfolder_id(), request->pdoc_id(), request->puser_id()));
        });
}

// viewing is given 0 as the folder and the request's document id; only the document and user ids
// reach the module. pKeywords starts empty and is copied into the reply after the call.
grpc::Status AdminService::GetDocKeywords(grpc::ServerContext* context,
                                          const vellumex::AdminGetDocKeywordsRequest* request,
                                          vellumex::AdminGetDocKeywordsReply* reply)
{
    return m_sessions.run(
        context, Module::Admin, CallPolicy::acting(request->puser_id()).viewing(0, request->pdoc_id()),
        [&](Session& s) {
            QString pKeywords = QString();
            reply->set_result(s.admin().GetDocKeywords(request->pdoc_id(), pKeywords, request->puser_id()));
            reply->set_pkeywords(toWire(pKeywords));
        });
}

// loggedIn() with no ids checked. CanModifyField starts false, and the reply carries whatever the
// module leaves in it beside the result.
grpc::Status AdminService::GetNextClassField_ID(grpc::ServerContext* context,
                                                const vellumex::AdminGetNextClassField_IDRequest* request,
                                                vellumex::AdminGetNextClassField_IDReply* reply)
{
    return m_sessions.run(context, Module::Admin, CallPolicy::loggedIn(), [&](Session& s) {
        bool CanModifyField = false;
        reply->set_result(toWire(
            s.admin().GetNextClassField_ID(request->pclass_id(), request->pfield_id(), CanModifyField)));
        reply->set_canmodifyfield(CanModifyField);
    });
}

// viewing(folder, document) under the acting user. Nine out values start as 0 or empty, and each
// is copied to its reply field after the call. A value the module leaves untouched reaches the
// client as that default.
grpc::Status AdminService::GetFolderDocProp(grpc::ServerContext* context,
                                            const vellumex::AdminGetFolderDocPropRequest* request,
                                            vellumex::AdminGetFolderDocPropReply* reply)
{
    return m_sessions.run(
        context, Module::Admin,
        CallPolicy::acting(request->puser_id()).viewing(request->pfolder_id(), request->pdoc_id()),
        [&](Session& s) {
            qint32 pDocFolder_ID = 0;
            QString PDoc_Remark = QString();
            qint32 pDoc_Class_Id = 0;
            QString pClassName = QString();
            qint32 pFolder_Class_Id = 0;
            QString pFolderClass_Name = QString();
            QString KeyWords = QString();
            QString ClassData = QString();
            QString FolderClassData = QString();
            reply->set_result(s.admin().GetFolderDocProp(
                request->pfolder_id(), request->pdoc_id(), request->puser_id(), pDocFolder_ID, PDoc_Remark,
                pDoc_Class_Id, pClassName, pFolder_Class_Id, pFolderClass_Name, KeyWords, ClassData,
                FolderClassData));
            reply->set_pdocfolder_id(pDocFolder_ID);
            reply->set_pdoc_remark(toWire(PDoc_Remark));
            reply->set_pdoc_class_id(pDoc_Class_Id);
            reply->set_pclassname(toWire(pClassName));
            reply->set_pfolder_class_id(pFolder_Class_Id);
            reply->set_pfolderclass_name(toWire(pFolderClass_Name));
            reply->set_keywords(toWire(KeyWords));
            reply->set_classdata(toWire(ClassData));
            reply->set_folderclassdata(toWire(FolderClassData));
        });
}

// viewing the folder under the acting user. Five out values start as 0 or empty and are copied
// into the reply, like GetFolderDocProp without its folder-class fields.
grpc::Status AdminService::GetFolderProp(grpc::ServerContext* context,
                                         const vellumex::AdminGetFolderPropRequest* request,
                                         vellumex::AdminGetFolderPropReply* reply)
{
    return m_sessions.run(
        context, Module::Admin, CallPolicy::acting(request->puser_id()).viewing(request->pfolder_id()),
        [&](Session& s) {
            QString PDoc_Remark = QString();
            qint32 pDoc_Class_Id = 0;
            QString pClassName = QString();
            QString KeyWords = QString();
            QString ClassData = QString();
            reply->set_result(s.admin().GetFolderProp(request->pfolder_id(), request->puser_id(), PDoc_Remark,
                                                      pDoc_Class_Id, pClassName, KeyWords, ClassData));
            reply->set_pdoc_remark(toWire(PDoc_Remark));
            reply->set_pdoc_class_id(pDoc_Class_Id);
            reply->set_pclassname(toWire(pClassName));
            reply->set_keywords(toWire(KeyWords));
            reply->set_classdata(toWire(ClassData));
        });
}

// changing(folder, document) under the acting user. The keywords come through fromWire; the module
// takes folder, document, keywords, user.
grpc::Status AdminService::UpdateDocKeywords(grpc::ServerContext* context,
                                             const vellumex::AdminUpdateDocKeywordsRequest* request,
                                             vellumex::AdminUpdateDocKeywordsReply* reply)
{
    return m_sessions.run(
        context, Module::Admin,
        CallPolicy::acting(request->puser_id()).changing(request->pfolder_id(), request->pdoc_id()),
        [&](Session& s) {
            reply->set_result(s.admin().UpdateDocKeywords(request->pfolder_id(), request->pdoc_id(),
                                                          fromWire(request->pkeywords()),
                                                          request->puser_id()));
        });
}

// The policy and the module both use pdocfolder_id, the field GetFolderDocProp answers. The module
// takes the document id first, then the folder, remark, keywords, class data, class id and user.
grpc::Status AdminService::UpdateFolderDocProp(grpc::ServerContext* context,
                                               const vellumex::AdminUpdateFolderDocPropRequest* request,
                                               vellumex::AdminUpdateFolderDocPropReply* reply)
{
    return m_sessions.run(
        context, Module::Admin,
        CallPolicy::acting(request->puser_id()).changing(request->pdocfolder_id(), request->pdoc_id()),
        [&](Session& s) {
            reply->set_result(s.admin().UpdateFolderDocProp(
                request->pdoc_id(), request->pdocfolder_id(), fromWire(request->pdoc_remark()),
                fromWire(request->keywords()), fromWire(request->classdata()), request->pdoc_class_id(),
                request->puser_id()));
        });
}

// The main document must pass changing in its folder. The related document passes only viewing,
// with 0 as the folder.
grpc::Status AdminService::AddDocRelationShip(grpc::ServerContext* context,
                                              const vellumex::AdminAddDocRelationShipRequest* request,
                                              vellumex::AdminAddDocRelationShipReply* reply)
{
    return m_sessions.run(
        context, Module::Admin,
        CallPolicy::acting(request->puser_id())
            .changing(request->pfolder_id(), request->maindoc_id())
            .viewing(0, request->related_doc_id()),
        [&](Session& s) {
            reply->set_result(s.admin().AddDocRelationShip(request->maindoc_id(), request->related_doc_id(),
                                                           request->pfolder_id(), request->puser_id()));
        });
}

// Both documents pass viewing with 0 as the folder. Nothing here names a change.
grpc::Status AdminService::ISDocRelated(grpc::ServerContext* context,
                                        const vellumex::AdminISDocRelatedRequest* request,
                                        vellumex::AdminISDocRelatedReply* reply)
{
    return m_sessions.run(context, Module::Admin,
                          CallPolicy::acting(request->puser_id())
                              .viewing(0, request->maindoc_id())
                              .viewing(0, request->related_doc_id()),
                          [&](Session& s) {
                              reply->set_result(s.admin().ISDocRelated(
                                  request->maindoc_id(), request->related_doc_id(), request->puser_id()));
                          });
}

// Only the main document is named in the policy, by changing in its folder. The related document
// id goes to the module alone.
grpc::Status AdminService::DeleteRelatedDoc(grpc::ServerContext* context,
                                            const vellumex::AdminDeleteRelatedDocRequest* request,
                                            vellumex::AdminDeleteRelatedDocReply* reply)
{
    return m_sessions.run(
        context, Module::Admin,
        CallPolicy::acting(request->puser_id()).changing(request->pfolder_id(), request->maindoc_id()),
        [&](Session& s) {
            reply->set_result(s.admin().DeleteRelatedDoc(request->maindoc_id(), request->related_doc_id(),
                                                         request->pfolder_id(), request->puser_id()));
        });
}

// onTables checks the converted table name against kCatalogueTables. The criteria string goes to
// the module without a check here.
grpc::Status AdminService::NameExistCount(grpc::ServerContext* context,
                                          const vellumex::AdminNameExistCountRequest* request,
                                          vellumex::AdminNameExistCountReply* reply)
{
    return m_sessions.run(context, Module::Admin,
                          CallPolicy::loggedIn().onTables(fromWire(request->tablename()), kCatalogueTables),
                          [&](Session& s) {
                              reply->set_result(s.admin().NameExistCount(fromWire(request->tablename()),
                                                                         fromWire(request->cri())));
                          });
}

// changing(folder, document) under the acting user. The field data string comes through fromWire.
grpc::Status AdminService::UpdateClassFieldsData(grpc::ServerContext* context,
                                                 const vellumex::AdminUpdateClassFieldsDataRequest* request,
                                                 vellumex::AdminUpdateClassFieldsDataReply* reply)
{
    return m_sessions.run(
        context, Module::Admin,
        CallPolicy::acting(request->puser_id()).changing(request->pfolder_id(), request->pdoc_id()),
        [&](Session& s) {
            reply->set_result(s.admin().UpdateClassFieldsData(request->pfolder_id(), request->pdoc_id(),
                                                              fromWire(request->sfielddata()),
                                                              request->puser_id()));
        });
}

// viewing(folder, document) under loggedIn(), with no acting user. The module takes document
// before folder; sFieldData starts empty and is copied into the reply.
grpc::Status AdminService::GetClassFieldsData(grpc::ServerContext* context,
                                              const vellumex::AdminGetClassFieldsDataRequest* request,
                                              vellumex::AdminGetClassFieldsDataReply* reply)
{
    return m_sessions.run(context, Module::Admin,
                          CallPolicy::loggedIn().viewing(request->pfolder_id(), request->pdoc_id()),
                          [&](Session& s) {
                              QString sFieldData = QString();
                              reply->set_result(s.admin().GetClassFieldsData(
                                  request->pdoc_id(), request->pfolder_id(), sFieldData));
                              reply->set_sfielddata(toWire(sFieldData));
                          });
}

// The Can... queries use loggedIn() with no user id. The matching Delete... calls require
// acting(puser_id) with UserFlag::CanEditPerm.
grpc::Status AdminService::CanDeleteClass(grpc::ServerContext* context,
                                          const vellumex::AdminCanDeleteClassRequest* request,
                                          vellumex::AdminCanDeleteClassReply* reply)
{
    return m_sessions.run(context, Module::Admin, CallPolicy::loggedIn(), [&](Session& s) {
        reply->set_result(s.admin().CanDeleteClass(request->pclass_id()));
    });
}

// Class id and field id go to the module as they came.
grpc::Status AdminService::CanDeleteClassField(grpc::ServerContext* context,
                                               const vellumex::AdminCanDeleteClassFieldRequest* request,
                                               vellumex::AdminCanDeleteClassFieldReply* reply)
{
    return m_sessions.run(context, Module::Admin, CallPolicy::loggedIn(), [&](Session& s) {
        reply->set_result(s.admin().CanDeleteClassField(request->pclass_id(), request->pfield_id()));
    });
}

// acting(puser_id) with CanEditPerm required; the user id also goes on to the module.
grpc::Status AdminService::DeleteClass(grpc::ServerContext* context,
                                       const vellumex::AdminDeleteClassRequest* request,
                                       vellumex::AdminDeleteClassReply* reply)
{
    return m_sessions.run(
        context, Module::Admin, CallPolicy::acting(request->puser_id()).requiring(UserFlag::CanEditPerm),
        [&](Session& s) {
            reply->set_result(s.admin().DeleteClass(request->pclass_id(), request->puser_id()));
        });
}

// loggedIn() query, paired with DeleteCustomField below.
grpc::Status AdminService::CanDeleteCustomField(grpc::ServerContext* context,
                                                const vellumex::AdminCanDeleteCustomFieldRequest* request,
                                                vellumex::AdminCanDeleteCustomFieldReply* reply)
{
    return m_sessions.run(context, Module::Admin, CallPolicy::loggedIn(), [&](Session& s) {
        reply->set_result(s.admin().CanDeleteCustomField(request->pfield_id()));
    });
}

// Same policy shape as DeleteClass.
grpc::Status AdminService::DeleteCustomField(grpc::ServerContext* context,
                                             const vellumex::AdminDeleteCustomFieldRequest* request,
                                             vellumex::AdminDeleteCustomFieldReply* reply)
{
    return m_sessions.run(
        context, Module::Admin, CallPolicy::acting(request->puser_id()).requiring(UserFlag::CanEditPerm),
        [&](Session& s) {
            reply->set_result(s.admin().DeleteCustomField(request->pfield_id(), request->puser_id()));
        });
}

// loggedIn() query, paired with DeleteVlaueLists below; the names are kept as the module spells
// them.
grpc::Status AdminService::CanDeleteVlaueLists(grpc::ServerContext* context,
                                               const vellumex::AdminCanDeleteVlaueListsRequest* request,
                                               vellumex::AdminCanDeleteVlaueListsReply* reply)
{
    return m_sessions.run(context, Module::Admin, CallPolicy::loggedIn(), [&](Session& s) {
        reply->set_result(s.admin().CanDeleteVlaueLists(request->plist_id()));
    });
}

// Same policy shape as DeleteClass, keyed on the list id.
grpc::Status AdminService::DeleteVlaueLists(grpc::ServerContext* context,
                                            const vellumex::AdminDeleteVlaueListsRequest* request,
                                            vellumex::AdminDeleteVlaueListsReply* reply)
{
    return m_sessions.run(
        context, Module::Admin, CallPolicy::acting(request->puser_id()).requiring(UserFlag::CanEditPerm),
        [&](Session& s) {
            reply->set_result(s.admin().DeleteVlaueLists(request->plist_id(), request->puser_id()));
        });
}

// List starts empty and is copied into the reply after the call.
grpc::Status AdminService::GetList(grpc::ServerContext* context, const vellumex::AdminGetListRequest* request,
                                   vellumex::AdminGetListReply* reply)
{
    return m_sessions.run(context, Module::Admin, CallPolicy::loggedIn(), [&](Session& s) {
        QString List = QString();
        reply->set_result(s.admin().GetList(request->plist_id(), List));
        reply->set_list(toWire(List));
    });
}

// The default value goes to the module with the setting id. The answer comes back through toWire.
grpc::Status AdminService::ReadGeneralSetting(grpc::ServerContext* context,
                                              const vellumex::AdminReadGeneralSettingRequest* request,
                                              vellumex::AdminReadGeneralSettingReply* reply)
{
    return m_sessions.run(context, Module::Admin, CallPolicy::loggedIn(), [&](Session& s) {
        reply->set_result(
            toWire(s.admin().ReadGeneralSetting(request->set_id(), fromWire(request->set_defaultvalue()))));
    });
}

// The reply is unnamed and stays empty. The module's return value, if it has one, is not read.
grpc::Status AdminService::SaveGeneralSetting(grpc::ServerContext* context,
                                              const vellumex::AdminSaveGeneralSettingRequest* request,
                                              vellumex::AdminSaveGeneralSettingReply*)
{
    return m_sessions.run(context, Module::Admin, CallPolicy::loggedIn(), [&](Session& s) {
        s.admin().SaveGeneralSetting(request->set_id(), fromWire(request->set_name()),
                                     fromWire(request->set_defaultvalue()));
    });
}

// FieldsNames is an out value, starting empty. The field list ids and the SQL where clause come
// through fromWire.
grpc::Status
AdminService::AddCalssFieldsToDocListView(grpc::ServerContext* context,
                                          const vellumex::AdminAddCalssFieldsToDocListViewRequest* request,
                                          vellumex::AdminAddCalssFieldsToDocListViewReply* reply)
{
    return m_sessions.run(context, Module::Admin, CallPolicy::loggedIn(), [&](Session& s) {
        QString FieldsNames = QString();
        reply->set_result(s.admin().AddCalssFieldsToDocListView(fromWire(request->fieldlist_ids()),
                                                                fromWire(request->sqlwhere()), FieldsNames));
        reply->set_fieldsnames(toWire(FieldsNames));
    });
}

// Same shape as the Admin ErrorMessage, but asks the security module.
grpc::Status SecurityService::ErrorMessage(grpc::ServerContext* context,
                                           const vellumex::SecurityErrorMessageRequest*,
                                           vellumex::SecurityErrorMessageReply* reply)
{
    return m_sessions.run(context, Module::Security, CallPolicy::open(),
                          [&](Session& s) { reply->set_result(toWire(s.security().ErrorMessage())); });
}

// Requires UserFlag::CanEditPerm, yet passes the same four values as Login_User: name, password,
// and the peer address and caller taken from the context.
grpc::Status SecurityService::IsAccountValid(grpc::ServerContext* context,
                                             const vellumex::SecurityIsAccountValidRequest* request,
                                             vellumex::SecurityIsAccountValidReply* reply)
{
    return m_sessions.run(
        context, Module::Security, CallPolicy::flag(UserFlag::CanEditPerm), [&](Session& s) {
            reply->set_result(s.security().IsAccountValid(fromWire(request->pusername()),
                                                          fromWire(request->ppassword()),
                                                          peerAddress(context), loginCaller(context)));
        });
}

// loggedIn() with no flag; the user id and name go to the module.
grpc::Status SecurityService::IsUserNameValid(grpc::ServerContext* context,
                                              const vellumex::SecurityIsUserNameValidRequest* request,
                                              vellumex::SecurityIsUserNameValidReply* reply)
{
    return m_sessions.run(context, Module::Security, CallPolicy::loggedIn(), [&](Session& s) {
        reply->set_result(s.security().IsUserNameValid(request->puser_id(), fromWire(request->pusername())));
    });
}

// selfName is keyed on the user name, not an id. The name is converted once for the policy and
// once for the call.
grpc::Status SecurityService::GetAccountInfo(grpc::ServerContext* context,
                                             const vellumex::SecurityGetAccountInfoRequest* request,
                                             vellumex::SecurityGetAccountInfoReply* reply)
{
    return m_sessions.run(
        context, Module::Security, CallPolicy::selfName(fromWire(request->pusername())), [&](Session& s) {
            reply->set_result(toWire(s.security().GetAccountInfo(fromWire(request->pusername()))));
        });
}

// self is keyed on the request's own user id, the same id the module is asked about.
grpc::Status SecurityService::GetUserInfo(grpc::ServerContext* context,
                                          const vellumex::SecurityGetUserInfoRequest* request,
                                          vellumex::SecurityGetUserInfoReply* reply)
{
    return m_sessions.run(context, Module::Security, CallPolicy::self(request->puserid()), [&](Session& s) {
        reply->set_result(toWire(s.security().GetUserInfo(request->puserid())));
    });
}

// CanEditPerm is required. The privilege string comes through fromWire.
grpc::Status SecurityService::UpdateAccountInfo(grpc::ServerContext* context,
                                                const vellumex::SecurityUpdateAccountInfoRequest* request,
                                                vellumex::SecurityUpdateAccountInfoReply* reply)
{
    return m_sessions.run(
        context, Module::Security, CallPolicy::flag(UserFlag::CanEditPerm), [&](Session& s) {
            reply->set_result(
                s.security().UpdateAccountInfo(request->puser_id(), fromWire(request->puserprvillage())));
        });
}

// Requires UserFlag::CanAddUser, like UpadateNewUserFolderDocPerm and
// EmptyDeletedUserFolderDocPerm. isroot comes from the request, as it was sent.
grpc::Status SecurityService::CanDeleteUser(grpc::ServerContext* context,
                                            const vellumex::SecurityCanDeleteUserRequest* request,
                                            vellumex::SecurityCanDeleteUserReply* reply)
{
    return m_sessions.run(context, Module::Security, CallPolicy::flag(UserFlag::CanAddUser), [&](Session& s) {
        reply->set_result(s.security().CanDeleteUser(request->user_id(), request->isroot()));
    });
}

// Requires UserFlag::CanViewUserLog. The start and end dates pass through with no conversion.
grpc::Status SecurityService::CLearUserLog(grpc::ServerContext* context,
                                           const vellumex::SecurityCLearUserLogRequest* request,
                                           vellumex::SecurityCLearUserLogReply* reply)
{
    return m_sessions.run(
        context, Module::Security, CallPolicy::flag(UserFlag::CanViewUserLog), [&](Session& s) {
            reply->set_result(
                s.security().CLearUserLog(request->puser_id(), request->pdatestart(), request->pdateend()));
        });
}

// open() policy. The peer address and caller come from the context, not the request.
grpc::Status SecurityService::Login_User(grpc::ServerContext* context,
                                         const vellumex::SecurityLogin_UserRequest* request,
                                         vellumex::SecurityLogin_UserReply* reply)
{
    return m_sessions.run(context, Module::Security, CallPolicy::open(), [&](Session& s) {
        reply->set_result(s.security().Login_User(fromWire(request->pusername()),
                                                  fromWire(request->ppassword()), peerAddress(context),
                                                  loginCaller(context)));
    });
}

// self on puser_id, the user whose view of the folder and document is asked about.
grpc::Status SecurityService::UserCanViewFolder(grpc::ServerContext* context,
                                                const vellumex::SecurityUserCanViewFolderRequest* request,
                                                vellumex::SecurityUserCanViewFolderReply* reply)
{
    return m_sessions.run(context, Module::Security, CallPolicy::self(request->puser_id()), [&](Session& s) {
        reply->set_result(
            s.security().UserCanViewFolder(request->puser_id(), request->pfolder_id(), request->pdoc_id()));
    });
}

// Same policy and ids as UserCanViewFolder. The permissions come back through toWire.
grpc::Status
SecurityService::GetFolderDOCPermisions(grpc::ServerContext* context,
                                        const vellumex::SecurityGetFolderDOCPermisionsRequest* request,
                                        vellumex::SecurityGetFolderDOCPermisionsReply* reply)
{
    return m_sessions.run(context, Module::Security, CallPolicy::self(request->puser_id()), [&](Session& s) {
        reply->set_result(toWire(s.security().GetFolderDOCPermisions(
            request->puser_id(), request->pfolder_id(), request->pdoc_id())));
    });
}

// The three values are in/out: they start from the request, the module may change them, and they
// are sent back. The reply has no result field set.
grpc::Status SecurityService::GetUserMainPerm(grpc::ServerContext* context,
                                              const vellumex::SecurityGetUserMainPermRequest* request,
                                              vellumex::SecurityGetUserMainPermReply* reply)
{
    return m_sessions.run(context, Module::Security, CallPolicy::self(request->puser_id()), [&](Session& s) {
        qint32 pFeatures = request->pfeatures();
        qint32 pFolder_Perm = request->pfolder_perm();
        qint32 pDoc_Perm = request->pdoc_perm();
        s.security().GetUserMainPerm(request->puser_id(), pFeatures, pFolder_Perm, pDoc_Perm);
        reply->set_pfeatures(pFeatures);
        reply->set_pfolder_perm(pFolder_Perm);
        reply->set_pdoc_perm(pDoc_Perm);
    });
}

// CanAddUser; the user id is the only argument.
grpc::Status SecurityService::UpadateNewUserFolderDocPerm(
    grpc::ServerContext* context, const vellumex::SecurityUpadateNewUserFolderDocPermRequest* request,
    vellumex::SecurityUpadateNewUserFolderDocPermReply* reply)
{
    return m_sessions.run(context, Module::Security, CallPolicy::flag(UserFlag::CanAddUser), [&](Session& s) {
        reply->set_result(s.security().UpadateNewUserFolderDocPerm(request->puser_id()));
    });
}

// CanEditPerm; user and folder ids go on as they came.
grpc::Status
SecurityService::IntilizeUserFolderPerm(grpc::ServerContext* context,
                                        const vellumex::SecurityIntilizeUserFolderPermRequest* request,
                                        vellumex::SecurityIntilizeUserFolderPermReply* reply)
{
    return m_sessions.run(context, Module::Security, CallPolicy::flag(UserFlag::CanEditPerm),
                          [&](Session& s) {
                              reply->set_result(s.security().IntilizeUserFolderPerm(request->puser_id(),
                                                                                    request->pfolder_id()));
                          });
}

// Same as IntilizeUserFolderPerm, with the document id added.
grpc::Status
SecurityService::InitializeUserDocPerm(grpc::ServerContext* context,
                                       const vellumex::SecurityInitializeUserDocPermRequest* request,
                                       vellumex::SecurityInitializeUserDocPermReply* reply)
{
    return m_sessions.run(context, Module::Security, CallPolicy::flag(UserFlag::CanEditPerm),
                          [&](Session& s) {
                              reply->set_result(s.security().InitializeUserDocPerm(
                                  request->puser_id(), request->pfolder_id(), request->pdoc_id()));
                          });
}

// CanAddUser, like the other user-creation and user-removal calls.
grpc::Status SecurityService::EmptyDeletedUserFolderDocPerm(
    grpc::ServerContext* context, const vellumex::SecurityEmptyDeletedUserFolderDocPermRequest* request,
    vellumex::SecurityEmptyDeletedUserFolderDocPermReply* reply)
{
    return m_sessions.run(context, Module::Security, CallPolicy::flag(UserFlag::CanAddUser), [&](Session& s) {
        reply->set_result(s.security().EmptyDeletedUserFolderDocPerm(request->puser_id()));
    });
}

// CanEditPerm; user and folder ids go to the module.
grpc::Status SecurityService::DelUserFolderPermAfetrDeleteFolder(
    grpc::ServerContext* context, const vellumex::SecurityDelUserFolderPermAfetrDeleteFolderRequest* request,
    vellumex::SecurityDelUserFolderPermAfetrDeleteFolderReply* reply)
{
    return m_sessions.run(
        context, Module::Security, CallPolicy::flag(UserFlag::CanEditPerm), [&](Session& s) {
            reply->set_result(
                s.security().DelUserFolderPermAfetrDeleteFolder(request->puser_id(), request->pfolder_id()));
        });
}

// CanEditPerm; user, folder and document ids go to the module in that order.
grpc::Status SecurityService::DelUserDocPermAfetrDeleteDoc(
    grpc::ServerContext* context, const vellumex::SecurityDelUserDocPermAfetrDeleteDocRequest* request,
    vellumex::SecurityDelUserDocPermAfetrDeleteDocReply* reply)
{
    return m_sessions.run(context, Module::Security, CallPolicy::flag(UserFlag::CanEditPerm),
                          [&](Session& s) {
                              reply->set_result(s.security().DelUserDocPermAfetrDeleteDoc(
                                  request->puser_id(), request->pfolder_id(), request->pdoc_id()));
                          });
}

// Same policy and argument order as DelUserDocPermAfetrDeleteDoc.
grpc::Status
SecurityService::UpdateUserFolderDocPerm(grpc::ServerContext* context,
                                         const vellumex::SecurityUpdateUserFolderDocPermRequest* request,
                                         vellumex::SecurityUpdateUserFolderDocPermReply* reply)
{
    return m_sessions.run(context, Module::Security, CallPolicy::flag(UserFlag::CanEditPerm),
                          [&](Session& s) {
                              reply->set_result(s.security().UpdateUserFolderDocPerm(
                                  request->puser_id(), request->pfolder_id(), request->pdoc_id()));
                          });
}

// CanEditPerm; the source user comes first, then the destination user.
grpc::Status SecurityService::CopyUserPermitions(grpc::ServerContext* context,
                                                 const vellumex::SecurityCopyUserPermitionsRequest* request,
                                                 vellumex::SecurityCopyUserPermitionsReply* reply)
{
    return m_sessions.run(context, Module::Security, CallPolicy::flag(UserFlag::CanEditPerm),
                          [&](Session& s) {
                              reply->set_result(s.security().CopyUserPermitions(request->psourceuser_id(),
                                                                                request->pdestuser_id()));
                          });
}

// Neither the policy nor the call names a user id. The parent id and three permission values go to
// the module as sent.
grpc::Status SecurityService::OverrideChildrenPremissions(
    grpc::ServerContext* context, const vellumex::SecurityOverrideChildrenPremissionsRequest* request,
    vellumex::SecurityOverrideChildrenPremissionsReply* reply)
{
    return m_sessions.run(
        context, Module::Security, CallPolicy::flag(UserFlag::CanEditPerm), [&](Session& s) {
            reply->set_result(s.security().OverrideChildrenPremissions(
                request->pparent_id(), request->pfeatures(), request->pfolder_perm(), request->pdoc_perm()));
        });
}

// selfOr takes the request's user id and UserFlag::CanEditPerm. The answer comes back through
// toWire.
grpc::Status
SecurityService::GetEffectivePermissions(grpc::ServerContext* context,
                                         const vellumex::SecurityGetEffectivePermissionsRequest* request,
                                         vellumex::SecurityGetEffectivePermissionsReply* reply)
{
    return m_sessions.run(context, Module::Security,
                          CallPolicy::selfOr(request->puser_id(), UserFlag::CanEditPerm), [&](Session& s) {
                              reply->set_result(toWire(s.security().GetEffectivePermissions(
                                  request->puser_id(), request->pfolder_id())));
                          });
}
