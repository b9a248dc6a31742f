#pragma once

// Running vellumex-cli's commands in the test process and reading what they printed.

#include "Cli.h"

#include <QByteArray>
#include <QStringList>

struct Ran
{
    int code = -1;
    QString out;
    QString err;
};

inline Ran runCli(const QStringList& arguments)
{
    Cli::CapturedOutput output;
    const int code = Cli::run(arguments, output);
    return {code, output.out, output.err};
}

// The command line of the test archive's administrator ("admin" / "s3cret!") against a server on
// loopback at `port`.
inline Ran runAsAdmin(int port, const QStringList& command)
{
    using namespace Qt::Literals::StringLiterals;
    qputenv("VELLUMEX_CLI_TEST_PASSWORD", "s3cret!");
    return runCli(QStringList{u"--host"_s, u"127.0.0.1"_s, u"--port"_s, QString::number(port), u"--user"_s,
                              u"admin"_s, u"--password-env"_s, u"VELLUMEX_CLI_TEST_PASSWORD"_s} +
                  command);
}
