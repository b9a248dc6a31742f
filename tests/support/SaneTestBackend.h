#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

// Points SANE at a configuration folder of the test's own that enables only the "test" backend, so
// that scanning tests never touch the machine's scanners or configuration. Call before the first
// SANE use of the process (SANE reads the folder when it starts); the folder lasts for the run.
inline QString UseSaneTestBackend()
{
    static QTemporaryDir folder;
    static const bool written = [] {
        QFile conf(QDir(folder.path()).filePath(QStringLiteral("dll.conf")));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        conf.write("test\n");
        return true;
    }();
    if (written)
        setenv("SANE_CONFIG_DIR", QFile::encodeName(folder.path()).constData(), 1);
    return folder.path();
}
