#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <memory>

// Points SANE at a configuration folder of the test's own that enables only the "test" backend, so
// that scanning tests never touch the machine's scanners or configuration. testConf, when given,
// becomes the backend's own test.conf (its option defaults, such as the test picture). The backend
// stays loaded for the whole run and reads its test.conf once, so a suite uses one testConf
// throughout; per-test device settings go through the scan settings' further options.
inline QString UseSaneTestBackend(const QByteArray& testConf = {})
{
    // The test backend stops its reader thread by cancelling it, which loses the thread's buffer
    // when a page is cut short (and after each page while read-delay is on). Keeping the backend
    // loaded when SANE lets it go lets the leak checker name it, and the suppressions leave it out.
    static void* const keepLoaded =
        dlopen("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    (void)keepLoaded;
    static std::map<QByteArray, std::unique_ptr<QTemporaryDir>> folders;
    std::unique_ptr<QTemporaryDir>& folder = folders[testConf];
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>();
        QFile dll(QDir(folder->path()).filePath(QStringLiteral("dll.conf")));
        if (dll.open(QIODevice::WriteOnly))
            dll.write("test\n");
        if (!testConf.isEmpty()) {
            QFile test(QDir(folder->path()).filePath(QStringLiteral("test.conf")));
            if (test.open(QIODevice::WriteOnly))
                test.write(testConf);
        }
    }
    setenv("SANE_CONFIG_DIR", QFile::encodeName(folder->path()).constData(), 1);
    return folder->path();
}
