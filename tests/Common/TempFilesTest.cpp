/*
 * Checks that a temporary file name is the smallest free TempN.Temp number inside the program's
 * temp folder, and that clearing empties that folder. The test first points the program paths at a
 * throwaway folder, then puts the saved paths back at the end so later tests keep theirs.
 */
#include "TempFiles.h"
#include "ProgramPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(TempFiles, SmallestFreeNumberAndClearing)
{
    QTemporaryDir dir;
    const ProgramPaths saved = CurrentProgramPaths();
    SetProgramPaths(ProgramPaths::inFolder(dir.path(), u"Vellumex"_s));
    const QString temp = CurrentProgramPaths().TempPath;

    // The first call gives Temp0 and already creates the folder, though not the file itself.
    EXPECT_EQ(GetTempFileName(), temp + u"Temp0.Temp"_s);
    EXPECT_TRUE(QDir(temp).exists());
    EXPECT_EQ(GetTempFileName(), temp + u"Temp0.Temp"_s); // not created, so still free
    for (const char* name : {"Temp0.Temp", "Temp1.Temp", "Temp3.Temp"}) {
        QFile f(temp + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // With 0, 1 and 3 taken, the gap at 2 is chosen rather than the number after the highest.
    EXPECT_EQ(GetTempFileName(), temp + u"Temp2.Temp"_s);
    // The nested folder shows that clearing also removes subfolders, not only the numbered files.
    QDir(temp).mkpath(u"left/over"_s);

    ClearTempFiles();
    EXPECT_TRUE(QDir(temp).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(GetTempFileName(), temp + u"Temp0.Temp"_s);
    SetProgramPaths(saved);
}
