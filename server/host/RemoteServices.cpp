#include "RemoteServices.h"

#include "PasswordHash.h"
#include "ProviderUpdates.h"
#include "TFolderDocSecurity.h"
#include "TdocSecurity.h"
#include "Tx11AdoConnection.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRowsPerMessage = 500;

void setValue(vellumex::Value& out, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        out.set_null_value(true);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        out.set_bool_value(v.toBool());
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        out.set_int_value(v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        out.set_float_value(v.toDouble());
        break;
    default:
        out.set_text_value(toWire(v.toString()));
        break;
    }
}

QVariant valueOf(const vellumex::Value& v)
{
    switch (v.kind_case()) {
    case vellumex::Value::kIntValue:
        return qint64(v.int_value());
    case vellumex::Value::kFloatValue:
        return v.float_value();
    case vellumex::Value::kTextValue:
        return fromWire(v.text_value());
    case vellumex::Value::kBoolValue:
        return v.bool_value();
    default:
        return {};
    }
}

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

QVariantMap mapOf(const google::protobuf::RepeatedPtrField<std::string>& columns,
                  const google::protobuf::RepeatedPtrField<vellumex::Value>& values)
{
    QVariantMap map;
    for (int i = 0; i < columns.size() && i < values.size(); ++i)
        map.insert(fromWire(columns.Get(i)), valueOf(values.Get(i)));
    return map;
}

// The streams of document contents arrive with the document services; until then a call is
// answered with its failure value and the reason.
template <typename Request, typename Reply>
grpc::Status refuseUpload(SessionManager& sessions, grpc::ServerContext* context,
                          grpc::ServerReaderWriter<Reply, Request>* stream)
{
    Request first;
    if (!stream->Read(&first) || !first.has_header())
        return {grpc::StatusCode::INVALID_ARGUMENT, "The first message must carry the arguments."};
    const grpc::Status status =
        sessions.run(context, Module::Admin, CallPolicy::acting(first.header().puser_id()), [](Session& s) {
            s.admin().setErrorMessage(u"This operation is not available yet on this server."_s);
        });
    if (!status.ok())
        return status;
    Reply reply;
    reply.set_result({});
    stream->Write(reply);
    return grpc::Status::OK;
}

grpc::Status refuseDownload(SessionManager& sessions, grpc::ServerContext* context,
                            const vellumex::AdminDocCopyOutRequest* request,
                            grpc::ServerWriter<vellumex::AdminDocCopyOutReply>* writer)
{
    const grpc::Status status =
        sessions.run(context, Module::Admin, CallPolicy::acting(request->puser_id()), [](Session& s) {
            s.admin().setErrorMessage(u"This operation is not available yet on this server."_s);
        });
    if (!status.ok())
        return status;
    vellumex::AdminDocCopyOutReply reply;
    reply.mutable_header()->set_available(false);
    writer->Write(reply);
    return grpc::Status::OK;
}

} // namespace

grpc::Status AdminService::DocAddNew(
    grpc::ServerContext* context,
    grpc::ServerReaderWriter<vellumex::AdminDocAddNewReply, vellumex::AdminDocAddNewRequest>* stream)
{
    return refuseUpload(m_sessions, context, stream);
}

grpc::Status AdminService::DocCheckIn(
    grpc::ServerContext* context,
    grpc::ServerReaderWriter<vellumex::AdminDocCheckInReply, vellumex::AdminDocCheckInRequest>* stream)
{
    return refuseUpload(m_sessions, context, stream);
}

grpc::Status AdminService::DocCopyOut(grpc::ServerContext* context, const vellumex::AdminDocCopyOutRequest* request,
                                      grpc::ServerWriter<vellumex::AdminDocCopyOutReply>* writer)
{
    return refuseDownload(m_sessions, context, request, writer);
}

grpc::Status AdminService::DocCopyOutForPreview(grpc::ServerContext* context,
                                                const vellumex::AdminDocCopyOutRequest* request,
                                                grpc::ServerWriter<vellumex::AdminDocCopyOutReply>* writer)
{
    return refuseDownload(m_sessions, context, request, writer);
}

grpc::Status AdminService::OpenProvider(grpc::ServerContext* context, const vellumex::OpenProviderRequest* request,
                                        grpc::ServerWriter<vellumex::ProviderRows>* writer)
{
    return m_sessions.run(context, Module::Admin, CallPolicy::loggedIn(), [&](Session& s) {
        vellumex::ProviderRows head;
        DbResult rows;
        try {
            // Documents of folders the user may not view never leave the server.
            const QSet<qint32> visible = s.security().FoldDocSec().ViewableFolders(s.userId());
            rows = s.admin().OpenProvider(fromWire(request->name()),
                                          [&](qint32 folder) { return visible.contains(folder); });
            head.set_ok(true);
        } catch (const std::exception& e) {
            head.set_ok(false);
            head.set_error(e.what());
            s.admin().setErrorMessage(QString::fromUtf8(e.what()));
            writer->Write(head);
            return;
        }
        for (const DbColumn& c : rows.columns) {
            vellumex::Column* column = head.add_columns();
            column->set_name(toWire(c.name));
            column->set_kind(wireKind(c.kind));
        }
        if (!writer->Write(head))
            return;
        vellumex::ProviderRows batch;
        for (const QVariantList& row : rows.rows) {
            vellumex::Row* out = batch.add_rows();
            for (const QVariant& v : row)
                setValue(*out->add_values(), v);
            if (batch.rows_size() == kRowsPerMessage) {
                batch.set_ok(true);
                if (!writer->Write(batch))
                    return;
                batch.Clear();
            }
        }
        if (batch.rows_size() > 0) {
            batch.set_ok(true);
            writer->Write(batch);
        }
    });
}

grpc::Status AdminService::ApplyUpdates(grpc::ServerContext* context, const vellumex::ApplyUpdatesRequest* request,
                                        vellumex::ApplyUpdatesReply* reply)
{
    return m_sessions.run(context, Module::Admin, CallPolicy::loggedIn(), [&](Session& s) {
        std::vector<ProviderRowChange> changes;
        for (const vellumex::RowChange& c : request->changes()) {
            ProviderRowChange change;
            change.kind = c.kind() == vellumex::RowChange::INSERT   ? ProviderRowChange::Kind::Insert
                          : c.kind() == vellumex::RowChange::DELETE ? ProviderRowChange::Kind::Delete
                                                                    : ProviderRowChange::Kind::Update;
            change.key = mapOf(c.key_columns(), c.key_values());
            change.values = mapOf(c.columns(), c.values());
            changes.push_back(std::move(change));
        }
        qint32 features = 0, folderPerm = 0, docPerm = 0;
        s.security().FoldDocSec().GetUserMainPerm(s.userId(), features, folderPerm, docPerm);
        const UpdateRights rights{(features & 4) != 0, (features & 16) != 0};
        const QString error = ApplyProviderUpdates(s.connection(), fromWire(request->name()), changes, rights,
                                                   [](const QString& plain) { return HashPassword(plain); });
        reply->set_ok(error.isEmpty());
        reply->set_error(toWire(error));
        if (!error.isEmpty())
            s.admin().setErrorMessage(error);
    });
}

namespace {

// Holds a session for as long as its client keeps the stream open.
class AttachReactor final : public grpc::ServerBidiReactor<vellumex::SessionPing, vellumex::SessionPing>
{
public:
    explicit AttachReactor(SessionManager& sessions) : m_sessions(sessions) { StartRead(&m_ping); }

    void OnReadDone(bool ok) override
    {
        if (!ok) {
            if (!m_token.isEmpty())
                m_sessions.end(m_token);
            Finish(grpc::Status::OK);
            return;
        }
        if (m_token.isEmpty()) {
            m_token = fromWire(m_ping.token());
            const auto session = m_sessions.find(m_token);
            if (!session) {
                m_token.clear();
                Finish({grpc::StatusCode::UNAUTHENTICATED, "No such session."});
                return;
            }
            session->attached = true;
        }
        StartRead(&m_ping);
    }

    void OnDone() override { delete this; }

private:
    SessionManager& m_sessions;
    vellumex::SessionPing m_ping;
    QString m_token;
};

} // namespace

grpc::ServerUnaryReactor* SessionService::Open(grpc::CallbackServerContext* context, const vellumex::SessionOpenRequest*,
                                               vellumex::SessionOpenReply* reply)
{
    reply->set_token(toWire(m_sessions.open(peerAddress(context))));
    reply->set_idle_limit_seconds(int(m_sessions.idleLimit().count()));
    grpc::ServerUnaryReactor* reactor = context->DefaultReactor();
    reactor->Finish(grpc::Status::OK);
    return reactor;
}

grpc::ServerBidiReactor<vellumex::SessionPing, vellumex::SessionPing>* SessionService::Attach(
    grpc::CallbackServerContext*)
{
    return new AttachReactor(m_sessions);
}
