// The remote catalogue is written in several places: the proto, the server's handlers, the two
// client proxies and the call table. Walking the proto's services proves that every unary method
// is in each of them, takes the same arguments, and refuses an anonymous session unless it is one
// of the open methods.

#include "RemoteCatalogue.h"
#include "RemoteFixture.h"

#include <google/protobuf/descriptor.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>
#include <grpcpp/support/server_interceptor.h>

#include <mutex>
#include <set>

using namespace Qt::Literals::StringLiterals;
namespace pb = google::protobuf;

namespace {

const QString kNoPermission = u"You have no premission to do this task"_s;

// The methods an anonymous session may call.
const std::set<std::string> kOpenMethods{"GetVersion", "ErrorMessage", "Login_User"};
// Unary methods the call table leaves out, because their arguments are not catalogue values:
// ApplyUpdates carries a dataset's row changes and is reached through ClientDataSet;
// SearchDocContents answers a dataset's rows and is reached through ClientDataSet::openContents.
const std::set<std::string> kOutsideCallTable{"TdocAdmin.ApplyUpdates", "TdocAdmin.SearchDocContents"};

// Records the full name of every module method that reaches the server
// ("/vellumex.TdocAdmin/DocLock").
class CallRecorder final : public grpc::experimental::ServerInterceptorFactoryInterface
{
public:
    grpc::experimental::Interceptor* CreateServerInterceptor(grpc::experimental::ServerRpcInfo* info) override
    {
        // The session's own calls (its attach stream may arrive late) are not the module's.
        const std::string method = info->method();
        if (method.rfind("/vellumex.Session/", 0) == 0)
            return nullptr;
        std::lock_guard lock(m_mutex);
        m_methods.push_back(method);
        return nullptr;
    }
    std::vector<std::string> take()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_methods, {});
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_methods;
};

// The fixture's archive behind a second server with the real services, whose calls are recorded.
class Catalogue : public RemoteArchive
{
protected:
    void SetUp() override
    {
        RemoteArchive::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_sessions = std::make_unique<SessionManager>(m_database, ServerEnvironment{m_dir.path()});
        m_admin = std::make_unique<AdminService>(*m_sessions);
        m_security = std::make_unique<SecurityService>(*m_sessions);
        m_session = std::make_unique<SessionService>(*m_sessions);
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &m_port);
        builder.RegisterService(m_admin.get());
        builder.RegisterService(m_security.get());
        builder.RegisterService(m_session.get());
        auto recorder = std::make_unique<CallRecorder>();
        m_recorder = recorder.get();
        std::vector<std::unique_ptr<grpc::experimental::ServerInterceptorFactoryInterface>> creators;
        creators.push_back(std::move(recorder));
        builder.experimental().SetInterceptorCreators(std::move(creators));
        m_server = builder.BuildAndStart();
        ASSERT_TRUE(m_server);
    }
    void TearDown() override
    {
        if (m_server) {
            m_sessions->endAll();
            m_server->Shutdown(std::chrono::system_clock::now());
            m_server->Wait();
        }
        m_server.reset();
        m_sessions.reset();
        RemoteArchive::TearDown();
    }
    std::unique_ptr<ClientSession> anonymous()
    {
        QString error;
        auto session = LoopbackSession(m_port, {}, {}, &error);
        EXPECT_TRUE(session) << error.toStdString();
        return session ? std::move(session) : std::make_unique<ClientSession>();
    }

    std::unique_ptr<SessionManager> m_sessions;
    std::unique_ptr<AdminService> m_admin;
    std::unique_ptr<SecurityService> m_security;
    std::unique_ptr<SessionService> m_session;
    std::unique_ptr<grpc::Server> m_server;
    CallRecorder* m_recorder = nullptr;
    int m_port = 0;
};

VELLUMEX_ON_BOTH_BACKENDS(Catalogue);

bool isUnary(const pb::MethodDescriptor& m)
{
    return !m.client_streaming() && !m.server_streaming();
}

const std::vector<const pb::ServiceDescriptor*>& moduleServices()
{
    static const std::vector<const pb::ServiceDescriptor*> services{
        pb::DescriptorPool::generated_pool()->FindServiceByName("vellumex.TdocAdmin"),
        pb::DescriptorPool::generated_pool()->FindServiceByName("vellumex.TdocSecurity")};
    return services;
}

ArgType argTypeOf(const pb::FieldDescriptor& field)
{
    switch (field.type()) {
    case pb::FieldDescriptor::TYPE_INT32:
        return ArgType::Integer;
    case pb::FieldDescriptor::TYPE_STRING:
        return ArgType::Text;
    case pb::FieldDescriptor::TYPE_BOOL:
        return ArgType::Boolean;
    default:
        return ArgType::None;
    }
}

// "name:type" for each field of a message, in field order.
std::vector<std::string> fieldsOf(const pb::Descriptor& message)
{
    std::vector<std::string> fields;
    for (int i = 0; i < message.field_count(); ++i) {
        const pb::FieldDescriptor& f = *message.field(i);
        fields.push_back(f.name() + ':' + std::to_string(int(argTypeOf(f))));
    }
    return fields;
}

std::string fieldOf(const QString& name, ArgType type)
{
    return name.toStdString() + ':' + std::to_string(int(type));
}

QVariant emptyValue(ArgType type)
{
    switch (type) {
    case ArgType::Integer:
        return qint32(0);
    case ArgType::Boolean:
        return false;
    case ArgType::Text:
    case ArgType::None:
        break;
    }
    return QString();
}

} // namespace

TEST(CatalogueTable, EveryUnaryMethodHasOneEntryWithTheProtosArguments)
{
    std::set<std::string> inProto;
    for (const pb::ServiceDescriptor* service : moduleServices()) {
        ASSERT_NE(service, nullptr);
        for (int i = 0; i < service->method_count(); ++i) {
            const pb::MethodDescriptor& m = *service->method(i);
            const std::string full = service->name() + '.' + m.name();
            if (!isUnary(m) || kOutsideCallTable.count(full))
                continue;
            SCOPED_TRACE(full);
            inProto.insert(full);
            const RemoteMethod* entry = FindRemoteMethod(QString::fromStdString(full));
            ASSERT_NE(entry, nullptr) << "no call-table entry";
            ASSERT_TRUE(entry->invoke);
            // Request: the in and in/out arguments in order. Reply: the result, then the out and
            // in/out arguments in order.
            std::vector<std::string> request, reply;
            if (entry->result != ArgType::None)
                reply.push_back(fieldOf(u"result"_s, entry->result));
            for (const RemoteArg& a : entry->args) {
                if (a.dir != ArgDir::Out)
                    request.push_back(fieldOf(a.name, a.type));
                if (a.dir != ArgDir::In)
                    reply.push_back(fieldOf(a.name, a.type));
            }
            EXPECT_EQ(request, fieldsOf(*m.input_type()));
            EXPECT_EQ(reply, fieldsOf(*m.output_type()));
        }
    }
    for (const std::string& full : kOutsideCallTable) {
        const auto dot = full.find('.');
        const pb::ServiceDescriptor* service =
            pb::DescriptorPool::generated_pool()->FindServiceByName("vellumex." + full.substr(0, dot));
        ASSERT_NE(service, nullptr) << full;
        const pb::MethodDescriptor* m = service->FindMethodByName(full.substr(dot + 1));
        EXPECT_TRUE(m && isUnary(*m)) << full << " is no longer a unary method of the proto";
    }
    // And no entry names a method the proto does not have.
    for (const RemoteMethod& entry : RemoteCatalogue())
        EXPECT_TRUE(inProto.count((entry.module + u'.' + entry.name).toStdString()))
            << (entry.module + u'.' + entry.name).toStdString() << " is not a unary method of the proto";
}

// Each call-table entry runs its proxy on an anonymous session: the call must reach the server as
// the method of the same name (the proxy calls the right rpc, and the server has a handler, else
// the call fails as unimplemented), and every method but the open ones must answer the refusal.
TEST_P(Catalogue, EveryProxyReachesItsHandlerAndIsRefusedBeforeALogin)
{
    auto session = anonymous();
    RemoteModules modules{session->admin(), session->security()};
    for (const RemoteMethod& entry : RemoteCatalogue()) {
        const std::string module = entry.module.toStdString();
        const std::string name = entry.name.toStdString();
        SCOPED_TRACE(module + '.' + name);
        QVariantList values;
        for (const RemoteArg& a : entry.args)
            values.append(emptyValue(a.type));
        m_recorder->take();
        try {
            entry.invoke(modules, values);
        } catch (const RemoteError& e) {
            ADD_FAILURE() << "the call failed: " << e.message().toStdString();
            continue;
        }
        EXPECT_EQ(m_recorder->take(), std::vector<std::string>{"/vellumex." + module + '/' + name});
        if (kOpenMethods.count(name))
            continue;
        const QString error = entry.module == u"TdocAdmin"_s ? session->admin().ErrorMessage()
                                                             : session->security().ErrorMessage();
        EXPECT_EQ(error, kNoPermission);
    }
}

// The unary methods outside the call table are refused the same way.
TEST_P(Catalogue, ApplyUpdatesIsRefusedBeforeALogin)
{
    auto session = anonymous();
    vellumex::ApplyUpdatesRequest request;
    request.set_name("secUsers");
    vellumex::RowChange* change = request.add_changes();
    change->set_kind(vellumex::RowChange::DELETE);
    vellumex::ApplyUpdatesReply reply;
    session->connection().call(session->connection().admin(), &vellumex::TdocAdmin::Stub::ApplyUpdates,
                               request, reply);
    EXPECT_FALSE(reply.ok());
    EXPECT_EQ(session->admin().ErrorMessage(), kNoPermission);
    EXPECT_EQ(m_direct->DCount(u"secUsers"_s, BoundSql{}), 4);
}
