/*
 * Declares the three gRPC service implementations the host serves. Each is a thin subclass of a
 * generated vellumex base that overrides its RPCs and reaches shared state only through a
 * SessionManager held by reference. AdminService and SecurityService use gRPC's synchronous API:
 * each handler runs on a server thread, fills a reply or drives a stream, and returns a Status
 * that ends the call. SessionService uses the callback API instead, so its handlers hand back
 * reactors that finish the call later without holding a thread. Because every service borrows its
 * manager, that manager must be built first and must outlive the server that runs these handlers.
 */
#pragma once

#include "SessionManager.h"

#include "vellumex.grpc.pb.h"

// The TdocAdmin service: every remote method of the document service module, the document
// streams and the provider protocol, each call served under its session and its policy.
class AdminService final : public vellumex::TdocAdmin::Service
{
public:
    // The manager is bound by reference and never copied, so it must stay alive as long as this
    // service and any call still running on it. The reference member also makes the class
    // non-assignable, and explicit stops a SessionManager from silently converting into a service.
    explicit AdminService(SessionManager& sessions) : m_sessions(sessions) {}

    // Unary handlers all follow one pattern. gRPC owns the request and reply objects for the
    // length of the call, and the handler fills the reply before it returns. If the returned
    // Status is not OK, the client gets only the status and the reply contents are dropped, so
    // error details must travel in the Status itself. The context gives access to client metadata
    // and to cancellation.
    grpc::Status Get_Next_ID(grpc::ServerContext* context, const vellumex::AdminGet_Next_IDRequest* request,
                             vellumex::AdminGet_Next_IDReply* reply) override;
    // This RPC is separate from SecurityService::ErrorMessage: the two take distinct request and
    // reply types and live on different services, so a client must call the service that matches
    // the session it asks about.
    grpc::Status ErrorMessage(grpc::ServerContext* context, const vellumex::AdminErrorMessageRequest* request,
                              vellumex::AdminErrorMessageReply* reply) override;
    grpc::Status FreeFileList(grpc::ServerContext* context, const vellumex::AdminFreeFileListRequest* request,
                              vellumex::AdminFreeFileListReply* reply) override;
    grpc::Status GetVersion(grpc::ServerContext* context, const vellumex::AdminGetVersionRequest* request,
                            vellumex::AdminGetVersionReply* reply) override;
    grpc::Status SetProviderParams(grpc::ServerContext* context,
                                   const vellumex::AdminSetProviderParamsRequest* request,
                                   vellumex::AdminSetProviderParamsReply* reply) override;
    grpc::Status SetProviderSQL(grpc::ServerContext* context,
                                const vellumex::AdminSetProviderSQLRequest* request,
                                vellumex::AdminSetProviderSQLReply* reply) override;
    // The folder RPCs each run as an independent unary call. Nothing in this declaration orders
    // them, so a client sequence such as FolderLock, FolderEdit, FolderUnlock is held together
    // only by whatever state the SessionManager keeps between calls.
    grpc::Status FolderAdd(grpc::ServerContext* context, const vellumex::AdminFolderAddRequest* request,
                           vellumex::AdminFolderAddReply* reply) override;
    grpc::Status FolderEdit(grpc::ServerContext* context, const vellumex::AdminFolderEditRequest* request,
                            vellumex::AdminFolderEditReply* reply) override;
    grpc::Status FolderMove(grpc::ServerContext* context, const vellumex::AdminFolderMoveRequest* request,
                            vellumex::AdminFolderMoveReply* reply) override;
    grpc::Status FolderDelete(grpc::ServerContext* context, const vellumex::AdminFolderDeleteRequest* request,
                              vellumex::AdminFolderDeleteReply* reply) override;
    grpc::Status FolderLock(grpc::ServerContext* context, const vellumex::AdminFolderLockRequest* request,
                            vellumex::AdminFolderLockReply* reply) override;
    grpc::Status FolderUnlock(grpc::ServerContext* context, const vellumex::AdminFolderUnlockRequest* request,
                              vellumex::AdminFolderUnlockReply* reply) override;
    grpc::Status FolderFullPath(grpc::ServerContext* context,
                                const vellumex::AdminFolderFullPathRequest* request,
                                vellumex::AdminFolderFullPathReply* reply) override;
    grpc::Status FolderChildren(grpc::ServerContext* context,
                                const vellumex::AdminFolderChildrenRequest* request,
                                vellumex::AdminFolderChildrenReply* reply) override;
    grpc::Status FolderTotalDocSize(grpc::ServerContext* context,
                                    const vellumex::AdminFolderTotalDocSizeRequest* request,
                                    vellumex::AdminFolderTotalDocSizeReply* reply) override;
    grpc::Status FolderAllTotalDocSize(grpc::ServerContext* context,
                                       const vellumex::AdminFolderAllTotalDocSizeRequest* request,
                                       vellumex::AdminFolderAllTotalDocSizeReply* reply) override;
    // The document RPCs are unary, unlike DocAddNew, DocCheckIn and the copy-out calls below,
    // which carry file data over streams.
    grpc::Status DocExists(grpc::ServerContext* context, const vellumex::AdminDocExistsRequest* request,
                           vellumex::AdminDocExistsReply* reply) override;
    grpc::Status DocDelete(grpc::ServerContext* context, const vellumex::AdminDocDeleteRequest* request,
                           vellumex::AdminDocDeleteReply* reply) override;
    grpc::Status DocUndoCheckout(grpc::ServerContext* context,
                                 const vellumex::AdminDocUndoCheckoutRequest* request,
                                 vellumex::AdminDocUndoCheckoutReply* reply) override;
    grpc::Status DocMove(grpc::ServerContext* context, const vellumex::AdminDocMoveRequest* request,
                         vellumex::AdminDocMoveReply* reply) override;
    grpc::Status DocLock(grpc::ServerContext* context, const vellumex::AdminDocLockRequest* request,
                         vellumex::AdminDocLockReply* reply) override;
    grpc::Status DocUnLock(grpc::ServerContext* context, const vellumex::AdminDocUnLockRequest* request,
                           vellumex::AdminDocUnLockReply* reply) override;
    grpc::Status GetDocKeywords(grpc::ServerContext* context,
                                const vellumex::AdminGetDocKeywordsRequest* request,
                                vellumex::AdminGetDocKeywordsReply* reply) override;
    grpc::Status GetNextClassField_ID(grpc::ServerContext* context,
                                      const vellumex::AdminGetNextClassField_IDRequest* request,
                                      vellumex::AdminGetNextClassField_IDReply* reply) override;
    grpc::Status GetFolderDocProp(grpc::ServerContext* context,
                                  const vellumex::AdminGetFolderDocPropRequest* request,
                                  vellumex::AdminGetFolderDocPropReply* reply) override;
    grpc::Status GetFolderProp(grpc::ServerContext* context,
                               const vellumex::AdminGetFolderPropRequest* request,
                               vellumex::AdminGetFolderPropReply* reply) override;
    grpc::Status UpdateDocKeywords(grpc::ServerContext* context,
                                   const vellumex::AdminUpdateDocKeywordsRequest* request,
                                   vellumex::AdminUpdateDocKeywordsReply* reply) override;
    grpc::Status UpdateFolderDocProp(grpc::ServerContext* context,
                                     const vellumex::AdminUpdateFolderDocPropRequest* request,
                                     vellumex::AdminUpdateFolderDocPropReply* reply) override;
    grpc::Status AddDocRelationShip(grpc::ServerContext* context,
                                    const vellumex::AdminAddDocRelationShipRequest* request,
                                    vellumex::AdminAddDocRelationShipReply* reply) override;
    grpc::Status ISDocRelated(grpc::ServerContext* context, const vellumex::AdminISDocRelatedRequest* request,
                              vellumex::AdminISDocRelatedReply* reply) override;
    grpc::Status DeleteRelatedDoc(grpc::ServerContext* context,
                                  const vellumex::AdminDeleteRelatedDocRequest* request,
                                  vellumex::AdminDeleteRelatedDocReply* reply) override;
    grpc::Status NameExistCount(grpc::ServerContext* context,
                                const vellumex::AdminNameExistCountRequest* request,
                                vellumex::AdminNameExistCountReply* reply) override;
    grpc::Status UpdateClassFieldsData(grpc::ServerContext* context,
                                       const vellumex::AdminUpdateClassFieldsDataRequest* request,
                                       vellumex::AdminUpdateClassFieldsDataReply* reply) override;
    grpc::Status GetClassFieldsData(grpc::ServerContext* context,
                                    const vellumex::AdminGetClassFieldsDataRequest* request,
                                    vellumex::AdminGetClassFieldsDataReply* reply) override;
    grpc::Status CanDeleteClass(grpc::ServerContext* context,
                                const vellumex::AdminCanDeleteClassRequest* request,
                                vellumex::AdminCanDeleteClassReply* reply) override;
    grpc::Status CanDeleteClassField(grpc::ServerContext* context,
                                     const vellumex::AdminCanDeleteClassFieldRequest* request,
                                     vellumex::AdminCanDeleteClassFieldReply* reply) override;
    grpc::Status DeleteClass(grpc::ServerContext* context, const vellumex::AdminDeleteClassRequest* request,
                             vellumex::AdminDeleteClassReply* reply) override;
    grpc::Status CanDeleteCustomField(grpc::ServerContext* context,
                                      const vellumex::AdminCanDeleteCustomFieldRequest* request,
                                      vellumex::AdminCanDeleteCustomFieldReply* reply) override;
    grpc::Status DeleteCustomField(grpc::ServerContext* context,
                                   const vellumex::AdminDeleteCustomFieldRequest* request,
                                   vellumex::AdminDeleteCustomFieldReply* reply) override;
    grpc::Status CanDeleteVlaueLists(grpc::ServerContext* context,
                                     const vellumex::AdminCanDeleteVlaueListsRequest* request,
                                     vellumex::AdminCanDeleteVlaueListsReply* reply) override;
    grpc::Status DeleteVlaueLists(grpc::ServerContext* context,
                                  const vellumex::AdminDeleteVlaueListsRequest* request,
                                  vellumex::AdminDeleteVlaueListsReply* reply) override;
    grpc::Status GetList(grpc::ServerContext* context, const vellumex::AdminGetListRequest* request,
                         vellumex::AdminGetListReply* reply) override;
    grpc::Status ReadGeneralSetting(grpc::ServerContext* context,
                                    const vellumex::AdminReadGeneralSettingRequest* request,
                                    vellumex::AdminReadGeneralSettingReply* reply) override;
    grpc::Status SaveGeneralSetting(grpc::ServerContext* context,
                                    const vellumex::AdminSaveGeneralSettingRequest* request,
                                    vellumex::AdminSaveGeneralSettingReply* reply) override;
    grpc::Status AddCalssFieldsToDocListView(grpc::ServerContext* context,
                                             const vellumex::AdminAddCalssFieldsToDocListViewRequest* request,
                                             vellumex::AdminAddCalssFieldsToDocListViewReply* reply) override;

    // This is a bidirectional stream. The handler reads client messages until Read returns false,
    // which means the client has finished writing, and it may Write replies on the same stream in
    // between. Only one thread may call Read and only one may call Write at a time. The returned
    // Status closes the call, so any reply still to be sent must be written before returning.
    grpc::Status DocAddNew(grpc::ServerContext* context,
                           grpc::ServerReaderWriter<vellumex::AdminDocAddNewReply,
                                                    vellumex::AdminDocAddNewRequest>* stream) override;
    // Has the same bidirectional shape as DocAddNew, but uses its own batch message types, so the
    // two streams cannot share a message loop without converting between types.
    grpc::Status
    DocAddNewBatch(grpc::ServerContext* context,
                   grpc::ServerReaderWriter<vellumex::AdminDocAddNewBatchReply,
                                            vellumex::AdminDocAddNewBatchRequest>* stream) override;
    // Check-in also streams both ways. The call is complete only when the handler returns, so the
    // client learns the final outcome from the Status, not from any single reply.
    grpc::Status DocCheckIn(grpc::ServerContext* context,
                            grpc::ServerReaderWriter<vellumex::AdminDocCheckInReply,
                                                     vellumex::AdminDocCheckInRequest>* stream) override;
    // This is a server stream: one request in, then as many replies as the handler writes. A Write
    // that returns false means the stream is broken, for example because the client cancelled, and
    // nothing written after that point arrives. The returned Status is delivered after the last
    // message.
    grpc::Status DocCopyOut(grpc::ServerContext* context, const vellumex::AdminDocCopyOutRequest* request,
                            grpc::ServerWriter<vellumex::AdminDocCopyOutReply>* writer) override;
    // Takes the same request type and streams the same reply type as DocCopyOut, so a client can
    // read either stream with one receive loop.
    grpc::Status DocCopyOutForPreview(grpc::ServerContext* context,
                                      const vellumex::AdminDocCopyOutRequest* request,
                                      grpc::ServerWriter<vellumex::AdminDocCopyOutReply>* writer) override;
    // Streams ProviderRows messages one after another, which lets a large result be split across
    // several messages instead of one. The client sees the end of the rows only when the Status
    // arrives.
    grpc::Status OpenProvider(grpc::ServerContext* context, const vellumex::OpenProviderRequest* request,
                              grpc::ServerWriter<vellumex::ProviderRows>* writer) override;
    // Comes back as a single reply, so the whole update request has to fit in one message within
    // gRPC's size limit for received messages.
    grpc::Status ApplyUpdates(grpc::ServerContext* context, const vellumex::ApplyUpdatesRequest* request,
                              vellumex::ApplyUpdatesReply* reply) override;
    // Returns a single ProviderRows message, the same type that OpenProvider streams. Here the
    // entire result must fit in one reply within the message size limit, rather than arriving in
    // parts.
    grpc::Status SearchDocContents(grpc::ServerContext* context,
                                   const vellumex::SearchDocContentsRequest* request,
                                   vellumex::ProviderRows* reply) override;

private:
    // This is the only state the service holds, so every handler reaches sessions through it.
    // gRPC's synchronous server may run several handlers at once on different threads, so this
    // manager can be used concurrently.
    SessionManager& m_sessions;
};

// The TdocSecurity service: accounts, login and the permission rows.
class SecurityService final : public vellumex::TdocSecurity::Service
{
public:
    // Binds the manager by reference, as AdminService does. The same lifetime rule applies: the
    // manager must outlive every SecurityService call still in flight.
    explicit SecurityService(SessionManager& sessions) : m_sessions(sessions) {}

    // Uses its own Security request and reply types and has no link to AdminService::ErrorMessage.
    // A client must choose the service explicitly.
    grpc::Status ErrorMessage(grpc::ServerContext* context,
                              const vellumex::SecurityErrorMessageRequest* request,
                              vellumex::SecurityErrorMessageReply* reply) override;
    grpc::Status IsAccountValid(grpc::ServerContext* context,
                                const vellumex::SecurityIsAccountValidRequest* request,
                                vellumex::SecurityIsAccountValidReply* reply) override;
    grpc::Status IsUserNameValid(grpc::ServerContext* context,
                                 const vellumex::SecurityIsUserNameValidRequest* request,
                                 vellumex::SecurityIsUserNameValidReply* reply) override;
    grpc::Status GetAccountInfo(grpc::ServerContext* context,
                                const vellumex::SecurityGetAccountInfoRequest* request,
                                vellumex::SecurityGetAccountInfoReply* reply) override;
    grpc::Status GetUserInfo(grpc::ServerContext* context,
                             const vellumex::SecurityGetUserInfoRequest* request,
                             vellumex::SecurityGetUserInfoReply* reply) override;
    grpc::Status UpdateAccountInfo(grpc::ServerContext* context,
                                   const vellumex::SecurityUpdateAccountInfoRequest* request,
                                   vellumex::SecurityUpdateAccountInfoReply* reply) override;
    grpc::Status CanDeleteUser(grpc::ServerContext* context,
                               const vellumex::SecurityCanDeleteUserRequest* request,
                               vellumex::SecurityCanDeleteUserReply* reply) override;
    grpc::Status CLearUserLog(grpc::ServerContext* context,
                              const vellumex::SecurityCLearUserLogRequest* request,
                              vellumex::SecurityCLearUserLogReply* reply) override;
    // Login is a plain unary call. A failed login can be reported either as a non-OK Status or
    // inside an OK reply, and only the reply's fields are readable when the Status is OK.
    grpc::Status Login_User(grpc::ServerContext* context, const vellumex::SecurityLogin_UserRequest* request,
                            vellumex::SecurityLogin_UserReply* reply) override;
    grpc::Status UserCanViewFolder(grpc::ServerContext* context,
                                   const vellumex::SecurityUserCanViewFolderRequest* request,
                                   vellumex::SecurityUserCanViewFolderReply* reply) override;
    // The permission RPCs below are separate unary calls. Any rule that one must come before
    // another, for example initialising permissions before updating them, is not enforced by this
    // interface.
    grpc::Status GetFolderDOCPermisions(grpc::ServerContext* context,
                                        const vellumex::SecurityGetFolderDOCPermisionsRequest* request,
                                        vellumex::SecurityGetFolderDOCPermisionsReply* reply) override;
    grpc::Status GetUserMainPerm(grpc::ServerContext* context,
                                 const vellumex::SecurityGetUserMainPermRequest* request,
                                 vellumex::SecurityGetUserMainPermReply* reply) override;
    grpc::Status
    UpadateNewUserFolderDocPerm(grpc::ServerContext* context,
                                const vellumex::SecurityUpadateNewUserFolderDocPermRequest* request,
                                vellumex::SecurityUpadateNewUserFolderDocPermReply* reply) override;
    grpc::Status IntilizeUserFolderPerm(grpc::ServerContext* context,
                                        const vellumex::SecurityIntilizeUserFolderPermRequest* request,
                                        vellumex::SecurityIntilizeUserFolderPermReply* reply) override;
    grpc::Status InitializeUserDocPerm(grpc::ServerContext* context,
                                       const vellumex::SecurityInitializeUserDocPermRequest* request,
                                       vellumex::SecurityInitializeUserDocPermReply* reply) override;
    grpc::Status
    EmptyDeletedUserFolderDocPerm(grpc::ServerContext* context,
                                  const vellumex::SecurityEmptyDeletedUserFolderDocPermRequest* request,
                                  vellumex::SecurityEmptyDeletedUserFolderDocPermReply* reply) override;
    grpc::Status DelUserFolderPermAfetrDeleteFolder(
        grpc::ServerContext* context,
        const vellumex::SecurityDelUserFolderPermAfetrDeleteFolderRequest* request,
        vellumex::SecurityDelUserFolderPermAfetrDeleteFolderReply* reply) override;
    grpc::Status
    DelUserDocPermAfetrDeleteDoc(grpc::ServerContext* context,
                                 const vellumex::SecurityDelUserDocPermAfetrDeleteDocRequest* request,
                                 vellumex::SecurityDelUserDocPermAfetrDeleteDocReply* reply) override;
    grpc::Status UpdateUserFolderDocPerm(grpc::ServerContext* context,
                                         const vellumex::SecurityUpdateUserFolderDocPermRequest* request,
                                         vellumex::SecurityUpdateUserFolderDocPermReply* reply) override;
    grpc::Status CopyUserPermitions(grpc::ServerContext* context,
                                    const vellumex::SecurityCopyUserPermitionsRequest* request,
                                    vellumex::SecurityCopyUserPermitionsReply* reply) override;
    grpc::Status
    OverrideChildrenPremissions(grpc::ServerContext* context,
                                const vellumex::SecurityOverrideChildrenPremissionsRequest* request,
                                vellumex::SecurityOverrideChildrenPremissionsReply* reply) override;
    // Like every handler here, it returns once its reply is filled. A non-OK Status leaves the
    // client with no permission data at all.
    grpc::Status GetEffectivePermissions(grpc::ServerContext* context,
                                         const vellumex::SecurityGetEffectivePermissionsRequest* request,
                                         vellumex::SecurityGetEffectivePermissionsReply* reply) override;

private:
    // Same role as AdminService::m_sessions: the service's only state, reached from handlers that
    // gRPC's thread pool may run at the same time.
    SessionManager& m_sessions;
};

// Opening sessions and keeping them: a session lives while its client holds the attach stream.
class SessionService final : public vellumex::Session::CallbackService
{
public:
    // Holds the manager by reference like the other services. Callback reactors can finish after
    // Open or Attach has returned, so the manager must outlive every reactor these methods hand
    // out, not just the calls themselves.
    explicit SessionService(SessionManager& sessions) : m_sessions(sessions) {}

    // Uses the callback API. The method must return a reactor right away and must not block,
    // because it runs on a library thread. Finish must be called on that reactor exactly once,
    // either before or after returning, and the reply object stays owned by gRPC until then.
    grpc::ServerUnaryReactor* Open(grpc::CallbackServerContext* context,
                                   const vellumex::SessionOpenRequest* request,
                                   vellumex::SessionOpenReply* reply) override;
    // Returns a bidirectional reactor whose two directions both carry SessionPing. The reactor
    // must stay alive until gRPC calls its OnDone. At most one read and one write may be
    // outstanding at a time, and Finish ends the stream for both sides.
    grpc::ServerBidiReactor<vellumex::SessionPing, vellumex::SessionPing>*
    Attach(grpc::CallbackServerContext* context) override;

private:
    // Shared by the Open and Attach reactors. They may run on different callback threads, so this
    // manager can be reached concurrently from them too.
    SessionManager& m_sessions;
};
