/*
 * Serves the admin module and session calls over gRPC, each admin call running its work inside
 * SessionManager::run under a CallPolicy that may refuse it before the work starts. Uploads take a
 * header first, then chunks fed to the module through an IncomingChunks adapter that hands the
 * session's database connection back before each wait on the client, with progress written back on
 * the same stream before the final reply. Copy-outs and provider queries finish their database
 * work, release the connection, then stream the file or rows at the client's pace. Sessions are
 * opened with a token and stay attached while the client holds an Attach stream open.
 */
#include "RemoteServices.h"

#include "ContentSearch.h"

#include "WireValue.h"

#include "PasswordHash.h"
#include "ProviderUpdates.h"
#include "SecUserInfo.h"
#include "TFolderDocSecurity.h"
#include "TdocSecurity.h"
#include "Tx11AdoConnection.h"

#include <algorithm>
#include <map>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

// Rows go out in batches of at most this many rows or bytes: large enough that a batch costs
// little per row, small enough that the client decodes one while the next is on its way.
constexpr int kRowsPerMessage = 1000;
constexpr size_t kBytesPerMessage = 512 * 1024;

// Maps a column kind to its wire kind; Text, and any value not listed in the switch, falls through
// to TEXT.
vellumex::Column::Kind wireKind(DbColumnKind kind)
{
    switch (kind) {
    case DbColumnKind::Integer:
        return vellumex::Column::INTEGER;
    case DbColumnKind::Float:
        return vellumex::Column::FLOAT;
    case DbColumnKind::Bool:
        return vellumex::Column::BOOL;
    case DbColumnKind::Text:
        break;
    }
    return vellumex::Column::TEXT;
}

// Pairs names with values by position and stops at the shorter list, so 3 columns with 2 values
// give a 2-entry map; a repeated column name keeps its last value, since insert replaces.
QVariantMap mapOf(const google::protobuf::RepeatedPtrField<std::string>& columns,
                  const google::protobuf::RepeatedPtrField<vellumex::Value>& values)
{
    QVariantMap map;
    for (int i = 0; i < columns.size() && i < values.size(); ++i)
        map.insert(fromWire(columns.Get(i)), fromWireValue(values.Get(i)));
    return map;
}

// Pieces of a copy-out: large, because each one costs a message through the transport.
constexpr qint64 kChunkSize = qint64(1) << 20;

// The chunks of an upload as they arrive after its header. A client that cancels, or whose
// connection drops, ends the stream without finishing it: the file is then incomplete.
template <typename Request, typename Reply> class UploadChunks final : public TdocAdmin::IncomingChunks
{
public:
    // Keeps only pointers, so the context and stream must outlive every call to next.
    UploadChunks(grpc::ServerContext* context, grpc::ServerReaderWriter<Reply, Request>* stream)
        : m_context(context), m_stream(stream)
    {}

    // While the call waits for the client's bytes, its database connection serves others.
    void releaseWhileWaiting(Tx11AdoConnection& connection) { m_connection = &connection; }

    // A failed Read means the client half-closed or the call died; IsCancelled tells the two
    // apart, so a clean close reads as End and a cancel or drop as Broken.
    Next next(std::string& chunk) override
    {
        if (m_connection)
            m_connection->release();
        if (!m_stream->Read(&m_message))
            return m_context->IsCancelled() ? Next::Broken : Next::End;
        if (!m_message.has_chunk())
            return Next::Broken; // a second header
        // Swapping hands the bytes over without a copy; m_message is reused for the next Read.
        chunk.swap(*m_message.mutable_chunk());
        return Next::Chunk;
    }

private:
    grpc::ServerContext* m_context;
    grpc::ServerReaderWriter<Reply, Request>* m_stream;
    Request m_message;
    // Null until releaseWhileWaiting is called; once set, the connection is released before every
    // read.
    Tx11AdoConnection* m_connection = nullptr;
};

// The files of a batch after its header: each file's chunks, then its end.
class BatchChunks final : public TdocAdmin::IncomingChunks
{
public:
    using Stream =
        grpc::ServerReaderWriter<vellumex::AdminDocAddNewBatchReply, vellumex::AdminDocAddNewBatchRequest>;
    BatchChunks(grpc::ServerContext* context, Stream* stream) : m_context(context), m_stream(stream) {}

    void releaseWhileWaiting(Tx11AdoConnection& connection) { m_connection = &connection; }

    // Same as UploadChunks::next, except that a message with file_end closes the current file; it
    // is checked before chunk, so it wins if both are present.
    Next next(std::string& chunk) override
    {
        if (m_connection)
            m_connection->release();
        if (!m_stream->Read(&m_message))
            return m_context->IsCancelled() ? Next::Broken : Next::End;
        if (m_message.has_file_end())
            return Next::FileEnd;
        if (!m_message.has_chunk())
            return Next::Broken; // a second header
        chunk.swap(*m_message.mutable_chunk());
        return Next::Chunk;
    }

private:
    grpc::ServerContext* m_context;
    Stream* m_stream;
    vellumex::AdminDocAddNewBatchRequest m_message;
    Tx11AdoConnection* m_connection = nullptr;
};

// Appends one entry per result, in the order given, to either the checked or the final list of a
// reply.
void putResults(vellumex::AdminDocAddNewBatchResults& out, const std::vector<TdocAdmin::BatchResult>& results)
{
    for (const TdocAdmin::BatchResult& r : results) {
        vellumex::AdminDocAddNewBatchResult& file = *out.add_files();
        file.set_result(r.docId);
        file.set_error(toWire(r.error));
        file.set_exists(r.exists);
        file.set_existingpath(toWire(r.existingPath));
        file.set_storedname(toWire(r.storedName));
    }
}

// The callback writes a reply carrying only the byte count and ignores a failed write; it holds
// the raw stream, so it must not be called after the handler returns.
template <typename Request, typename Reply>
TdocAdmin::ProgressCallback progressTo(grpc::ServerReaderWriter<Reply, Request>* stream)
{
    return [stream](qint64 bytes) {
        Reply progress;
        progress.set_progress(bytes);
        stream->Write(progress);
    };
}

// Answers a copy-out: the header, then the file in chunks, read and sent one at a time.
grpc::Status sendCopy(SessionManager& sessions, grpc::ServerContext* context,
                      const vellumex::AdminDocCopyOutRequest* request,
                      grpc::ServerWriter<vellumex::AdminDocCopyOutReply>* writer, bool forPreview)
{
    // Set just before the header goes out, so it tells whether the lambda reached the point of
    // answering.
    bool answered = false;
    const grpc::Status status = sessions.run(
        context, Module::Admin,
        forPreview
            ? CallPolicy::acting(request->puser_id()).viewing(request->pfolder_id(), request->pdoc_id())
            : CallPolicy::acting(request->puser_id()).changing(request->pfolder_id(), request->pdoc_id()),
        [&](Session& s) {
            // Stays -1 unless the module sets it; it is sent as findex.
            qint32 index = -1;
            TdocAdmin& admin = s.admin();
            const QString checkPath = fromWire(request->checkpath());
            // A null file is reported as not available, with size 0, and no chunks follow.
            QFile* file = forPreview ? admin.DocCopyOutForPreview(request->pfolder_id(), request->pdoc_id(),
                                                                  request->puser_id(), checkPath, index)
                                     : admin.DocCopyOut(request->pfolder_id(), request->pdoc_id(),
                                                        request->puser_id(), checkPath, index);
            // The file goes out at the client's pace, without the database.
            s.releaseConnection();
            vellumex::AdminDocCopyOutReply head;
            head.mutable_header()->set_available(file != nullptr);
            head.mutable_header()->set_findex(index);
            head.mutable_header()->set_size(file ? file->size() : 0);
            answered = true;
            // A failed header write means the client is gone; with no file there is nothing to
            // send.
            if (!writer->Write(head) || !file)
                return;
            // Reads from the start whatever position the module left the file at.
            file->seek(0);
            vellumex::AdminDocCopyOutReply piece;
            // One reply is reused for every piece; its chunk is grown to 1 MiB before each read
            // and cut to what was read, so a 2.5 MiB file goes as 1, 1 and 0.5 MiB.
            std::string& chunk = *piece.mutable_chunk();
            for (;;) {
                chunk.resize(size_t(kChunkSize));
                const qint64 n = file->read(chunk.data(), kChunkSize);
                // Zero is the end of the file and -1 a read error; either stops the loop, so after
                // an error the client gets fewer bytes than the header's size.
                if (n <= 0)
                    break;
                chunk.resize(size_t(n));
                if (!writer->Write(piece))
                    break;
            }
        });
    if (status.ok() && !answered) {
        // Refused before the module was asked: the header says there is nothing to read.
        vellumex::AdminDocCopyOutReply head;
        head.mutable_header()->set_available(false);
        head.mutable_header()->set_findex(-1);
        writer->Write(head);
    }
    return status;
}

} // namespace

// Rejects the call before any session work when the first message is missing or is not a header; h
// points into first, which lives to the end of the method.
grpc::Status AdminService::DocAddNew(
    grpc::ServerContext* context,
    grpc::ServerReaderWriter<vellumex::AdminDocAddNewReply, vellumex::AdminDocAddNewRequest>* stream)
{
    vellumex::AdminDocAddNewRequest first;
    if (!stream->Read(&first) || !first.has_header())
        return {grpc::StatusCode::INVALID_ARGUMENT, "The first message must carry the arguments."};
    const vellumex::AdminDocAddNewHeader& h = first.header();
    UploadChunks chunks(context, stream);
    qint32 result = 0;
    const grpc::Status status = m_sessions.run(
        context, Module::Admin, CallPolicy::acting(h.puser_id()).addingInto(h.pfolder_id()), [&](Session& s) {
            // Registered before DocAddNew starts, so the module's first wait for bytes already
            // runs without the connection.
            chunks.releaseWhileWaiting(s.connection());
            result = s.admin().DocAddNew(fromWire(h.pdocname()), fromWire(h.pdocpath()), h.pfolder_id(),
                                         h.pdocsize(), h.pdoccrc(), h.puser_id(), chunks, progressTo(stream));
        });
    // On a failed run the client gets only the status; the progress messages and the result reply
    // go out on the same stream, the result last.
    if (!status.ok())
        return status;
    vellumex::AdminDocAddNewReply reply;
    reply.set_result(result);
    stream->Write(reply);
    return grpc::Status::OK;
}

grpc::Status
AdminService::DocAddNewBatch(grpc::ServerContext* context,
                             grpc::ServerReaderWriter<vellumex::AdminDocAddNewBatchReply,
                                                      vellumex::AdminDocAddNewBatchRequest>* stream)
{
    vellumex::AdminDocAddNewBatchRequest first;
    if (!stream->Read(&first) || !first.has_header())
        return {grpc::StatusCode::INVALID_ARGUMENT, "The first message must carry the arguments."};
    const vellumex::AdminDocAddNewBatchHeader& h = first.header();
    // The file count is checked before any session work.
    if (h.files_size() > TdocAdmin::kBatchMaxFiles)
        return {grpc::StatusCode::INVALID_ARGUMENT,
                "A batch holds at most " + std::to_string(TdocAdmin::kBatchMaxFiles) + " files."};
    std::vector<TdocAdmin::BatchFile> files;
    qint64 announced = 0;
    for (const vellumex::AdminDocAddNewBatchFile& f : h.files()) {
        // Negative sizes count as zero so they cannot offset others: sizes 10, -5 and 20 announce
        // 30 bytes.
        announced += std::max(0, f.pdocsize());
        files.push_back(
            {fromWire(f.pdocname()), fromWire(f.pdocpath()), f.pfolder_id(), f.pdocsize(), f.pdoccrc(), {}});
    }
    if (announced > TdocAdmin::kBatchMaxBytes)
        return {grpc::StatusCode::INVALID_ARGUMENT,
                "A batch holds at most " + std::to_string(TdocAdmin::kBatchMaxBytes) + " bytes."};
    BatchChunks chunks(context, stream);
    std::vector<TdocAdmin::BatchResult> results;
    bool ran = false;
    const grpc::Status status =
        m_sessions.run(context, Module::Admin, CallPolicy::acting(h.puser_id()), [&](Session& s) {
            // Each file follows the rule of a single add into its folder.
            std::map<qint32, QString> refusals;
            for (TdocAdmin::BatchFile& f : files) {
                if (!refusals.contains(f.pFolder_id))
                    refusals[f.pFolder_id] =
                        m_sessions.refusal(s, CallPolicy::acting(h.puser_id()).addingInto(f.pFolder_id));
                f.refusal = refusals[f.pFolder_id];
            }
            // Registered only after the refusal checks, which still need the connection.
            chunks.releaseWhileWaiting(s.connection());
            results = s.admin().DocAddNewBatch(files, h.puser_id(), chunks,
                                               [&](const std::vector<TdocAdmin::BatchResult>& checked) {
                                                   vellumex::AdminDocAddNewBatchReply reply;
                                                   putResults(*reply.mutable_checked(), checked);
                                                   stream->Write(reply);
                                               });
            ran = true;
        });
    if (!status.ok())
        return status;
    // The lambda never ran though the status is OK, so the whole batch was refused before the
    // module was asked.
    if (!ran) {
        // Refused as a whole: every file carries the refusal, and none is sent.
        results.assign(files.size(),
                       TdocAdmin::BatchResult{0, SessionManager::noPermissionText(), false, {}, {}});
        vellumex::AdminDocAddNewBatchReply reply;
        putResults(*reply.mutable_checked(), results);
        stream->Write(reply);
    }
    // Carries the final results, whether from the module or from the refusal above.
    vellumex::AdminDocAddNewBatchReply reply;
    putResults(*reply.mutable_result(), results);
    stream->Write(reply);
    return grpc::Status::OK;
}

// Same shape as DocAddNew, but under the policy for changing the given document and returning a
// bool.
grpc::Status AdminService::DocCheckIn(
    grpc::ServerContext* context,
    grpc::ServerReaderWriter<vellumex::AdminDocCheckInReply, vellumex::AdminDocCheckInRequest>* stream)
{
    vellumex::AdminDocCheckInRequest first;
    if (!stream->Read(&first) || !first.has_header())
        return {grpc::StatusCode::INVALID_ARGUMENT, "The first message must carry the arguments."};
    const vellumex::AdminDocCheckInHeader& h = first.header();
    UploadChunks chunks(context, stream);
    bool result = false;
    const grpc::Status status = m_sessions.run(
        context, Module::Admin, CallPolicy::acting(h.puser_id()).changing(h.pfolder_id(), h.pdoc_id()),
        [&](Session& s) {
            chunks.releaseWhileWaiting(s.connection());
            result = s.admin().DocCheckIn(h.pfolder_id(), h.pdoc_id(), h.pdoccrc(), h.pdocsize(),
                                          h.puser_id(), chunks, fromWire(h.premark()), progressTo(stream));
        });
    if (!status.ok())
        return status;
    vellumex::AdminDocCheckInReply reply;
    reply.set_result(result);
    stream->Write(reply);
    return grpc::Status::OK;
}

// Sends the file for change, under the changing policy of the folder and document.
grpc::Status AdminService::DocCopyOut(grpc::ServerContext* context,
                                      const vellumex::AdminDocCopyOutRequest* request,
                                      grpc::ServerWriter<vellumex::AdminDocCopyOutReply>* writer)
{
    return sendCopy(m_sessions, context, request, writer, false);
}

// Sends the file for preview, under the viewing policy, which is the only other difference from
// DocCopyOut.
grpc::Status AdminService::DocCopyOutForPreview(grpc::ServerContext* context,
                                                const vellumex::AdminDocCopyOutRequest* request,
                                                grpc::ServerWriter<vellumex::AdminDocCopyOutReply>* writer)
{
    return sendCopy(m_sessions, context, request, writer, true);
}

// The first message carries ok, the columns or the error; row batches follow only on success.
grpc::Status AdminService::OpenProvider(grpc::ServerContext* context,
                                        const vellumex::OpenProviderRequest* request,
                                        grpc::ServerWriter<vellumex::ProviderRows>* writer)
{
    return m_sessions.run(context, Module::Admin, CallPolicy::loggedIn(), [&](Session& s) {
        vellumex::ProviderRows head;
        DbResult rows;
        try {
            // Documents of folders the user may not view never leave the server.
            TFolderDocSecurity& security = s.security().FoldDocSec();
            // Computed once; the filter lambda reads it by reference, which holds because
            // OpenProvider returns before the set goes out of scope.
            const QSet<qint32> visible = security.ViewableFolders(s.userId());
            const std::optional<TzSecUserInfo> user = security.GetUserInfo(s.userId());
            rows = s.admin().OpenProvider(fromWire(request->name()),
                                          {[&](qint32 folder) { return visible.contains(folder); },
                                           s.userId(), user && user->secUser.CanViewUserLog});
            head.set_ok(true);
        } catch (const std::exception& e) {
            head.set_ok(false);
            head.set_error(e.what());
            s.admin().setErrorMessage(QString::fromUtf8(e.what()));
            writer->Write(head);
            return;
        }
        // Released only after every row is in memory, so no database work is left.
        s.releaseConnection(); // the rows go out at the client's pace
        for (const DbColumn& c : rows.columns) {
            vellumex::Column* column = head.add_columns();
            column->set_name(toWire(c.name));
            column->set_kind(wireKind(c.kind));
        }
        // A failed write means the client is gone; no rows are sent.
        if (!writer->Write(head))
            return;
        vellumex::ProviderRows batch;
        RowBatchWriter out(batch);
        for (QVariantList& row : rows.rows) {
            out.append(row);
            // Each row is freed as soon as it is encoded, so memory falls as the batches go out.
            row = {}; // what went out is let go at once
            // Whichever limit is hit first sends the batch: 1000 rows of 100 bytes go at the row
            // count, while rows of 1024 bytes reach 524288 bytes at row 512.
            if (out.rows() == kRowsPerMessage || out.bytes() >= kBytesPerMessage) {
                batch.set_ok(true);
                if (!writer->Write(batch))
                    return;
                batch.Clear();
            }
        }
        // Rows left after the last full batch go in one more message; its write result is not
        // checked since nothing follows.
        if (out.rows() > 0) {
            batch.set_ok(true);
            writer->Write(batch);
        }
    });
}

// Applies client row changes to the named provider, with rights taken from the calling user's
// permissions.
grpc::Status AdminService::ApplyUpdates(grpc::ServerContext* context,
                                        const vellumex::ApplyUpdatesRequest* request,
                                        vellumex::ApplyUpdatesReply* reply)
{
    return m_sessions.run(context, Module::Admin, CallPolicy::loggedIn(), [&](Session& s) {
        std::vector<ProviderRowChange> changes;
        for (const vellumex::RowChange& c : request->changes()) {
            ProviderRowChange change;
            // Any kind other than INSERT or DELETE is treated as an update.
            change.kind = c.kind() == vellumex::RowChange::INSERT   ? ProviderRowChange::Kind::Insert
                          : c.kind() == vellumex::RowChange::DELETE ? ProviderRowChange::Kind::Delete
                                                                    : ProviderRowChange::Kind::Update;
            change.key = mapOf(c.key_columns(), c.key_values());
            change.values = mapOf(c.columns(), c.values());
            changes.push_back(std::move(change));
        }
        TzSecMasks masks;
        // Reads the user's main permission masks, from which the user flags are derived below.
        s.security().FoldDocSec().GetUserMainPerm(s.userId(), masks.Features, masks.Folder_perm,
                                                  masks.Doc_perm);
        TzSecUserInfo flags;
        GetUserPremRecValues(masks, flags);
        // Only the add-user and edit-permission rights are passed on to the updates.
        const UpdateRights rights{flags.secUser.CanAddUser, flags.secUser.CanEditPerm};
        const QString error = ApplyProviderUpdates(s.connection(), fromWire(request->name()), changes, rights,
                                                   [](const QString& plain) { return HashPassword(plain); });
        // The reply's ok is derived solely from whether an error text came back.
        reply->set_ok(error.isEmpty());
        reply->set_error(toWire(error));
        if (!error.isEmpty())
            s.admin().setErrorMessage(error);
    });
}

// Unlike OpenProvider, the whole result goes in one reply, capped by pmaxrows, and the connection
// is held until the lambda ends.
grpc::Status AdminService::SearchDocContents(grpc::ServerContext* context,
                                             const vellumex::SearchDocContentsRequest* request,
                                             vellumex::ProviderRows* reply)
{
    return m_sessions.run(context, Module::Admin, CallPolicy::acting(request->puser_id()), [&](Session& s) {
        DbResult rows;
        try {
            // The search uses the session's user id, while the policy above checks the request's
            // puser_id.
            rows = SearchContents(s.connection(), {s.userId(), fromWire(request->ptext()),
                                                   fromWire(request->pwhere()), request->pmaxrows()});
        } catch (const std::exception& e) {
            // On failure the reply carries only ok and the error, with no columns or rows.
            reply->set_ok(false);
            reply->set_error(e.what());
            s.admin().setErrorMessage(QString::fromUtf8(e.what()));
            return;
        }
        reply->set_ok(true);
        for (const DbColumn& c : rows.columns) {
            vellumex::Column* column = reply->add_columns();
            column->set_name(toWire(c.name));
            column->set_kind(wireKind(c.kind));
        }
        RowBatchWriter out(*reply);
        for (const QVariantList& row : rows.rows)
            out.append(row);
    });
}

namespace {

// Holds a session for as long as its client keeps the stream open.
class AttachReactor final : public grpc::ServerBidiReactor<vellumex::SessionPing, vellumex::SessionPing>
{
public:
    // Reads the first ping at once; each completed read starts the next, so the reactor always has
    // one read pending until it finishes.
    explicit AttachReactor(SessionManager& sessions) : m_sessions(sessions) { StartRead(&m_ping); }

    void OnReadDone(bool ok) override
    {
        // The client closed the stream or the call died: the session is ended if one was attached,
        // and the call finishes OK.
        if (!ok) {
            if (!m_token.isEmpty())
                m_sessions.end(m_token);
            Finish(grpc::Status::OK);
            return;
        }
        // Only the first ping's token counts; later pings just keep the stream alive.
        if (m_token.isEmpty()) {
            m_token = fromWire(m_ping.token());
            const auto session = m_sessions.find(m_token);
            if (!session) {
                // Cleared so the token of a session that was not found is not held.
                m_token.clear();
                Finish({grpc::StatusCode::UNAUTHENTICATED, "No such session."});
                return;
            }
            session->attached = true;
        }
        StartRead(&m_ping);
    }

    // The reactor owns itself: created in Attach and freed when gRPC reports the call done.
    void OnDone() override { delete this; }

private:
    SessionManager& m_sessions;
    vellumex::SessionPing m_ping;
    QString m_token;
};

} // namespace

// The token is tied to the peer's address; the idle limit goes out in whole seconds, and the call
// finishes at once.
grpc::ServerUnaryReactor* SessionService::Open(grpc::CallbackServerContext* context,
                                               const vellumex::SessionOpenRequest*,
                                               vellumex::SessionOpenReply* reply)
{
    reply->set_token(toWire(m_sessions.open(peerAddress(context))));
    reply->set_idle_limit_seconds(int(m_sessions.idleLimit().count()));
    grpc::ServerUnaryReactor* reactor = context->DefaultReactor();
    reactor->Finish(grpc::Status::OK);
    return reactor;
}

// Each Attach gets its own reactor, which deletes itself in OnDone.
grpc::ServerBidiReactor<vellumex::SessionPing, vellumex::SessionPing>*
SessionService::Attach(grpc::CallbackServerContext*)
{
    return new AttachReactor(m_sessions);
}
