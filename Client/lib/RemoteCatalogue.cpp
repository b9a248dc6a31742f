/*
 * Builds the catalogue of remote methods that can be called by name on the TdocAdmin and
 * TdocSecurity proxies. Each entry comes from a proxy member-function pointer: the argument kinds,
 * directions and result kind are deduced from its signature at compile time, and only the names
 * come from the table. The entry's invoke function converts a QVariantList into typed values,
 * calls the method on the matching client of a RemoteModules, and writes the out values back into
 * that list. FindRemoteMethod resolves either "Module.Name" or a bare name, and a bare name is
 * found only when one module has it.
 */
#include "RemoteCatalogue.h"

#include <array>
#include <tuple>
#include <type_traits>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// The argument kind of a proxy's parameter or result type.
template <class T> constexpr ArgType argTypeOf()
{
    using V = std::remove_cvref_t<T>;
    // Any type other than void, QString, qint32 or bool reaches the static_assert, so a proxy
    // method with another parameter or result type cannot enter the catalogue.
    if constexpr (std::is_void_v<V>)
        return ArgType::None;
    else if constexpr (std::is_same_v<V, QString>)
        return ArgType::Text;
    else if constexpr (std::is_same_v<V, qint32>)
        return ArgType::Integer;
    else {
        static_assert(std::is_same_v<V, bool>, "a proxy argument is text, a 32-bit integer or a boolean");
        return ArgType::Boolean;
    }
}

// A parameter the proxy writes back into (taken by non-const reference).
template <class T>
constexpr bool writesBack = std::is_lvalue_reference_v<T> && !std::is_const_v<std::remove_reference_t<T>>;

template <class V> V valueOf(const QVariant& v)
{
    // Uses QVariant's own conversions, so a value that does not convert gives that conversion's
    // default, such as 0 from toInt on "abc".
    if constexpr (std::is_same_v<V, QString>)
        return v.toString();
    else if constexpr (std::is_same_v<V, qint32>)
        return v.toInt();
    else
        return v.toBool();
}

// An argument's name as the catalogue spells it. A parameter the proxy takes by reference is an out
// argument unless it is named with inOut().
struct ArgName
{
    // The implicit constructor lets a braced list of bare u"..." literals form a Names array. The
    // direction starts as plain out.
    ArgName(const char16_t* n) : name(QString::fromUtf16(n)) {} // implicit: the table writes names bare
    QString name;
    bool inOut = false;
};

ArgName inOut(const char16_t* name)
{
    // Marks a reference parameter as InOut, so its value is sent in and written back. On a
    // by-value parameter the flag has no effect, because such a parameter is always In.
    ArgName a(name);
    a.inOut = true;
    return a;
}

template <class C> C& clientOf(RemoteModules& m)
{
    // TdocAdminClient gives the admin member, and any other class gives security. The
    // static_assert in entry limits the class to these two.
    if constexpr (std::is_same_v<C, TdocAdminClient>)
        return m.admin;
    else
        return m.security;
}

// One entry made from the proxy method itself: the argument kinds and directions come from its
// parameter types, and the call converts each value in and writes the out ones back.
template <auto Method> struct Call;

// The specialisation splits a member-function pointer into its result, class and parameter types.
// Only non-const member functions match. Any other pointer reaches the primary template, which has
// no definition, and the code does not compile.
template <class R, class C, class... P, R (C::*Method)(P...)> struct Call<Method>
{
    using Names = std::array<ArgName, sizeof...(P)>;

    static RemoteMethod entry(const char16_t* name, const Names& names)
    {
        static_assert(std::is_same_v<C, TdocAdminClient> || std::is_same_v<C, TdocSecurityClient>);
        // Both arrays expand the parameter pack in order, so index i refers to the same parameter
        // as names[i]. Because Names is sized by the parameter count and ArgName has no default
        // constructor, a table row with too many or too few names does not compile.
        const std::array<ArgType, sizeof...(P)> types{argTypeOf<P>()...};
        const std::array<bool, sizeof...(P)> out{writesBack<P>...};
        RemoteMethod m;
        m.module = std::is_same_v<C, TdocAdminClient> ? u"TdocAdmin"_s : u"TdocSecurity"_s;
        m.name = QString::fromUtf16(name);
        for (size_t i = 0; i < names.size(); ++i)
            m.args.push_back({names[i].name, types[i],
                              !out[i] ? ArgDir::In : (names[i].inOut ? ArgDir::InOut : ArgDir::Out)});
        // A void method gets ArgType::None as its result.
        m.result = argTypeOf<R>();
        // The lambda captures nothing because Method is a template argument. It passes one index
        // per parameter to invoke.
        m.invoke = [](RemoteModules& modules, QVariantList& a) {
            return invoke(modules, a, std::index_sequence_for<P...>{});
        };
        return m;
    }

    template <size_t... I>
    static QVariant invoke(RemoteModules& modules, [[maybe_unused]] QVariantList& a,
                           std::index_sequence<I...>)
    {
        // Copies each argument into a tuple of plain value types, converting it by the parameter's
        // type. The list must hold at least one value per parameter, because a[I] is indexed
        // without a check. a is marked maybe_unused because a method with no parameters never
        // reads it.
        std::tuple<std::remove_cvref_t<P>...> values{valueOf<std::remove_cvref_t<P>>(a[I])...};
        QVariant result;
        // A void method leaves result as an invalid QVariant. Otherwise its return value is
        // wrapped.
        if constexpr (std::is_void_v<R>)
            (clientOf<C>(modules).*Method)(std::get<I>(values)...);
        else
            result = QVariant((clientOf<C>(modules).*Method)(std::get<I>(values)...));
        ((writesBack<P> ? void(a[I] = QVariant(std::get<I>(values))) : void()), ...);
        return result;
    }
};

template <auto Method> RemoteMethod call(const char16_t* name, const typename Call<Method>::Names& names)
{
    // The table rows are written as call<&Class::Method>(name, {names...}). The Names type comes
    // from Method, which lets the braced list convert to the right array size.
    return Call<Method>::entry(name, names);
}

} // namespace

// Built once on the first call. Both modules list ErrorMessage, so only its qualified names reach
// it through FindRemoteMethod.
const std::vector<RemoteMethod>& RemoteCatalogue()
{
    // Argument names as the protocol spells them, in the order the proxy takes them.
    static const std::vector<RemoteMethod> methods{
        call<&TdocAdminClient::Get_Next_ID>(u"Get_Next_ID", {u"TableName", u"FieldName", u"Criteria"}),
        call<&TdocAdminClient::ErrorMessage>(u"ErrorMessage", {}),
        call<&TdocAdminClient::FreeFileList>(u"FreeFileList", {u"Index"}),
        call<&TdocAdminClient::GetVersion>(u"GetVersion", {}),
        call<&TdocAdminClient::SetProviderParams>(u"SetProviderParams", {u"pProviderName", u"pParams"}),
        call<&TdocAdminClient::SetProviderSQL>(u"SetProviderSQL", {u"pProviderName", u"pSQL", u"pParams"}),
        call<&TdocAdminClient::FolderAdd>(u"FolderAdd",
                                          {u"pParent_id", u"pFolderName", u"strUserList", u"pUser_ID"}),
        call<&TdocAdminClient::FolderEdit>(u"FolderEdit",
                                           {u"pFolder_id", u"pFolderName", u"strUserList", u"pUser_ID"}),
        call<&TdocAdminClient::FolderMove>(u"FolderMove",
                                           {u"pFolder_id", u"pNewParent_id", u"pOldParent", u"pUser_ID"}),
        call<&TdocAdminClient::FolderDelete>(u"FolderDelete", {u"pFolder_id", u"pUser_ID"}),
        call<&TdocAdminClient::FolderLock>(u"FolderLock", {u"pFolder_id", u"pUser_ID"}),
        call<&TdocAdminClient::FolderUnlock>(u"FolderUnlock", {u"pFolder_id", u"pUser_ID"}),
        call<&TdocAdminClient::FolderFullPath>(u"FolderFullPath", {u"pFolder_id", u"pDelimiter"}),
        call<&TdocAdminClient::FolderChildren>(u"FolderChildren", {u"pFolder_id"}),
        call<&TdocAdminClient::FolderTotalDocSize>(u"FolderTotalDocSize", {u"pFolder_id", u"pUser_ID"}),
        call<&TdocAdminClient::FolderAllTotalDocSize>(u"FolderAllTotalDocSize", {u"pFolder_id", u"pUser_ID"}),
        call<&TdocAdminClient::DocExists>(
            u"DocExists", {u"pDoc_CRC", inOut(u"FileName"), u"pDoc_id", u"pPath", u"PuserID"}),
        call<&TdocAdminClient::DocDelete>(u"DocDelete", {u"pDoc_id", u"pFolder_id", u"pUser_ID"}),
        call<&TdocAdminClient::DocUndoCheckout>(u"DocUndoCheckout", {u"pFolder_id", u"pDoc_id", u"pUser_ID"}),
        call<&TdocAdminClient::DocMove>(u"DocMove",
                                        {u"pDoc_id", u"POldFolder_ID", u"PNewFolder_Id", u"pUser_ID"}),
        call<&TdocAdminClient::DocLock>(u"DocLock", {u"pFolder_id", u"pDoc_id", u"pUser_ID"}),
        call<&TdocAdminClient::DocUnLock>(u"DocUnLock", {u"pFolder_id", u"pDoc_id", u"pUser_ID"}),
        call<&TdocAdminClient::GetDocKeywords>(u"GetDocKeywords", {u"pDoc_id", u"pKeywords", u"pUser_ID"}),
        call<&TdocAdminClient::GetNextClassField_ID>(u"GetNextClassField_ID",
                                                     {u"pClass_ID", u"pField_Id", u"CanModifyField"}),
        call<&TdocAdminClient::GetFolderDocProp>(
            u"GetFolderDocProp", {u"pFolder_id", u"pDoc_id", u"pUser_ID", u"pDocFolder_ID", u"PDoc_Remark",
                                  u"pDoc_Class_Id", u"pClassName", u"pFolder_Class_Id", u"pFolderClass_Name",
                                  u"KeyWords", u"ClassData", u"FolderClassData"}),
        call<&TdocAdminClient::GetFolderProp>(u"GetFolderProp",
                                              {u"pFolder_id", u"pUser_ID", u"PDoc_Remark", u"pDoc_Class_Id",
                                               u"pClassName", u"KeyWords", u"ClassData"}),
        call<&TdocAdminClient::UpdateDocKeywords>(u"UpdateDocKeywords",
                                                  {u"pFolder_id", u"pDoc_id", u"pKeywords", u"pUser_ID"}),
        call<&TdocAdminClient::UpdateFolderDocProp>(
            u"UpdateFolderDocProp", {u"pDoc_id", u"pDocFolder_ID", u"PDoc_Remark", u"KeyWords", u"ClassData",
                                     u"pDoc_Class_Id", u"pUser_ID"}),
        call<&TdocAdminClient::AddDocRelationShip>(
            u"AddDocRelationShip", {u"MainDoc_ID", u"Related_Doc_ID", u"pFolder_id", u"pUser_ID"}),
        call<&TdocAdminClient::ISDocRelated>(u"ISDocRelated",
                                             {u"MainDoc_ID", u"Related_Doc_ID", u"pUser_ID"}),
        call<&TdocAdminClient::DeleteRelatedDoc>(
            u"DeleteRelatedDoc", {u"MainDoc_ID", u"Related_Doc_ID", u"pFolder_id", u"pUser_ID"}),
        call<&TdocAdminClient::NameExistCount>(u"NameExistCount", {u"TableName", u"Cri"}),
        call<&TdocAdminClient::UpdateClassFieldsData>(
            u"UpdateClassFieldsData", {u"pFolder_id", u"pDoc_id", u"sFieldData", u"pUser_ID"}),
        call<&TdocAdminClient::GetClassFieldsData>(u"GetClassFieldsData",
                                                   {u"pDoc_id", u"pFolder_id", u"sFieldData"}),
        call<&TdocAdminClient::CanDeleteClass>(u"CanDeleteClass", {u"pClass_ID"}),
        call<&TdocAdminClient::CanDeleteClassField>(u"CanDeleteClassField", {u"pClass_ID", u"pField_Id"}),
        call<&TdocAdminClient::DeleteClass>(u"DeleteClass", {u"pClass_ID", u"pUser_ID"}),
        call<&TdocAdminClient::CanDeleteCustomField>(u"CanDeleteCustomField", {u"pField_Id"}),
        call<&TdocAdminClient::DeleteCustomField>(u"DeleteCustomField", {u"pField_Id", u"pUser_ID"}),
        call<&TdocAdminClient::CanDeleteVlaueLists>(u"CanDeleteVlaueLists", {u"pList_id"}),
        call<&TdocAdminClient::DeleteVlaueLists>(u"DeleteVlaueLists", {u"pList_id", u"pUser_ID"}),
        call<&TdocAdminClient::GetList>(u"GetList", {u"pList_id", u"List"}),
        call<&TdocAdminClient::ReadGeneralSetting>(u"ReadGeneralSetting", {u"Set_Id", u"Set_DefaultValue"}),
        call<&TdocAdminClient::SaveGeneralSetting>(u"SaveGeneralSetting",
                                                   {u"Set_Id", u"Set_Name", u"Set_DefaultValue"}),
        call<&TdocAdminClient::AddCalssFieldsToDocListView>(u"AddCalssFieldsToDocListView",
                                                            {u"FieldList_ids", u"SQLWhere", u"FieldsNames"}),
        call<&TdocSecurityClient::ErrorMessage>(u"ErrorMessage", {}),
        call<&TdocSecurityClient::IsAccountValid>(u"IsAccountValid", {u"pUserName", u"pPassword"}),
        call<&TdocSecurityClient::IsUserNameValid>(u"IsUserNameValid", {u"pUser_Id", u"pUserName"}),
        call<&TdocSecurityClient::GetAccountInfo>(u"GetAccountInfo", {u"pUserName"}),
        call<&TdocSecurityClient::GetUserInfo>(u"GetUserInfo", {u"pUserID"}),
        call<&TdocSecurityClient::UpdateAccountInfo>(u"UpdateAccountInfo", {u"pUser_Id", u"pUserPrvillage"}),
        call<&TdocSecurityClient::CanDeleteUser>(u"CanDeleteUser", {u"User_Id", u"IsRoot"}),
        call<&TdocSecurityClient::CLearUserLog>(u"CLearUserLog", {u"pUser_Id", u"pDateStart", u"pDateEnd"}),
        call<&TdocSecurityClient::Login_User>(u"Login_User", {u"pUserName", u"pPassword"}),
        call<&TdocSecurityClient::UserCanViewFolder>(u"UserCanViewFolder",
                                                     {u"pUser_Id", u"pFolder_Id", u"PDoc_Id"}),
        call<&TdocSecurityClient::GetFolderDOCPermisions>(u"GetFolderDOCPermisions",
                                                          {u"pUser_Id", u"pFolder_Id", u"PDoc_Id"}),
        call<&TdocSecurityClient::GetUserMainPerm>(
            u"GetUserMainPerm",
            {u"pUser_Id", inOut(u"pFeatures"), inOut(u"pFolder_Perm"), inOut(u"pDoc_Perm")}),
        call<&TdocSecurityClient::UpadateNewUserFolderDocPerm>(u"UpadateNewUserFolderDocPerm", {u"pUser_Id"}),
        call<&TdocSecurityClient::IntilizeUserFolderPerm>(u"IntilizeUserFolderPerm",
                                                          {u"pUser_Id", u"pFolder_Id"}),
        call<&TdocSecurityClient::InitializeUserDocPerm>(u"InitializeUserDocPerm",
                                                         {u"pUser_Id", u"pFolder_Id", u"PDoc_Id"}),
        call<&TdocSecurityClient::EmptyDeletedUserFolderDocPerm>(u"EmptyDeletedUserFolderDocPerm",
                                                                 {u"pUser_Id"}),
        call<&TdocSecurityClient::DelUserFolderPermAfetrDeleteFolder>(u"DelUserFolderPermAfetrDeleteFolder",
                                                                      {u"pUser_Id", u"pFolder_Id"}),
        call<&TdocSecurityClient::DelUserDocPermAfetrDeleteDoc>(u"DelUserDocPermAfetrDeleteDoc",
                                                                {u"pUser_Id", u"pFolder_Id", u"PDoc_Id"}),
        call<&TdocSecurityClient::UpdateUserFolderDocPerm>(u"UpdateUserFolderDocPerm",
                                                           {u"pUser_Id", u"pFolder_Id", u"PDoc_Id"}),
        call<&TdocSecurityClient::CopyUserPermitions>(u"CopyUserPermitions",
                                                      {u"pSourceUser_ID", u"pDestUser_ID"}),
        call<&TdocSecurityClient::OverrideChildrenPremissions>(
            u"OverrideChildrenPremissions", {u"pParent_Id", u"pFeatures", u"pFolder_Perm", u"pDoc_Perm"}),
        call<&TdocSecurityClient::GetEffectivePermissions>(u"GetEffectivePermissions",
                                                           {u"pUser_Id", u"pFolder_Id"}),
    };
    // Returned by reference to a static, so the pointers that FindRemoteMethod returns stay valid
    // for the life of the program.
    return methods;
}

const RemoteMethod* FindRemoteMethod(const QString& name)
{
    const RemoteMethod* found = nullptr;
    for (const RemoteMethod& m : RemoteCatalogue()) {
        // A qualified name such as "TdocSecurity.ErrorMessage" returns at once. The comparison is
        // case-sensitive.
        if (name == m.module + u'.' + m.name)
            return &m;
        // A bare name is remembered at its first match. A second match means both modules have it,
        // so "ErrorMessage" gives nullptr while "GetVersion" gives the TdocAdmin entry.
        if (name == m.name) {
            if (found)
                return nullptr; // ambiguous: both modules have it
            found = &m;
        }
    }
    // nullptr when nothing matched.
    return found;
}
