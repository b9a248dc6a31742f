#include "TextWorkFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The id of a process that has ended.
qint64 endedProcess()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

QString folderWithFile(const QString& folder)
{
    EXPECT_TRUE(QDir().mkpath(folder + u"/XYZ123"_qs));
    QFile file(folder + u"/XYZ123/content.pdf"_qs);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return folder;
}

} // namespace

// A killed server's folders go at the next start; those of running servers, this process's
// included, stay, and so does whatever is not a server's folder.
TEST(TextWorkFolder, StartClearsOnlyTheFoldersOfEndedProcesses)
{
    const QString own = TextWorkFolder();
    ASSERT_FALSE(own.isEmpty());
    const QString common = QFileInfo(own).path();
    EXPECT_TRUE(TextWorkTemplate().startsWith(own + u'/'));
    QTemporaryDir inUse(TextWorkTemplate());
    ASSERT_TRUE(inUse.isValid());

    const QString ended = folderWithFile(common + u'/' + QString::number(endedProcess()));
    const QString running = folderWithFile(common + u'/' + QString::number(qint64(getppid())));
    const QString other = folderWithFile(common + u"/notes"_qs);

    EXPECT_GE(ClearStaleTextWorkFolders(), 1);
    EXPECT_FALSE(QFileInfo::exists(ended));
    EXPECT_TRUE(QFileInfo::exists(inUse.path()));
    EXPECT_TRUE(QFileInfo::exists(running));
    EXPECT_TRUE(QFileInfo::exists(other));
    QDir(running).removeRecursively();
    QDir(other).removeRecursively();
}
