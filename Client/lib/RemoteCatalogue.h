#pragma once

#include "TdocAdminClient.h"
#include "TdocSecurityClient.h"

#include <QVariant>

#include <functional>
#include <vector>

// The catalogue as data: every unary remote method with its arguments, so a caller that knows a
// method only by name (the command line's `call`) can invoke it with positional values.
enum class ArgType
{
    None,
    Text,
    Integer,
    Boolean,
};
enum class ArgDir
{
    In,
    Out,
    InOut,
};

struct RemoteArg
{
    QString name;
    ArgType type;
    ArgDir dir;
};

struct RemoteModules
{
    TdocAdminClient& admin;
    TdocSecurityClient& security;
};

struct RemoteMethod
{
    QString module; // "TdocAdmin" or "TdocSecurity"
    QString name;
    std::vector<RemoteArg> args;
    ArgType result;
    // Calls the method with the arguments in `args` (in order, one per argument, out ones
    // included); out and in/out values are written back into `args`. Returns the result.
    std::function<QVariant(RemoteModules&, QVariantList& args)> invoke;
};

const std::vector<RemoteMethod>& RemoteCatalogue();
// By "Module.Method", or by the method name alone when only one module has it.
const RemoteMethod* FindRemoteMethod(const QString& name);
