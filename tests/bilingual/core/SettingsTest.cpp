/*
 * Tests the plain-text settings file and the indented trace log. The fixture points the program
 * paths at a fresh temporary folder before each test and restores the old paths after, so both
 * files start absent.
 */
#include "Settings.h"
#include "ProgramPaths.h"
#include "TraceLog.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Points the settings file and the trace log into a fresh folder for one test.
class SettingsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a valid folder, the redirect has nowhere to point, so the test stops here.
        ASSERT_TRUE(m_dir.isValid());
        m_saved = CurrentProgramPaths();
        SetProgramPaths(ProgramPaths::inFolder(m_dir.path(), u"Vellumex"_s));
    }
    void TearDown() override { SetProgramPaths(m_saved); }

    // Gives an empty string when the file cannot be opened, so a missing file compares as empty.
    static QString contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir m_dir;
    ProgramPaths m_saved;
};

} // namespace

TEST_F(SettingsFile, MissingKeyGivesTheDefaultAndWritesNothing)
{
    EXPECT_EQ(ReadSetting(u"Connection"_s, u"Host"_s, u"localhost"_s), u"localhost"_s);
    // Non-text defaults come back as text: 211 as "211" and false as "False".
    EXPECT_EQ(ReadSetting(u"Connection"_s, u"Port"_s, qint64(211)), u"211"_s);
    EXPECT_EQ(ReadSetting(u"Global"_s, u"GUI"_s, false), u"False"_s);
    EXPECT_FALSE(QFile::exists(CurrentProgramPaths().ConfigFile));
}

TEST_F(SettingsFile, WritesAPlainHandEditableFile)
{
    ASSERT_TRUE(SaveSetting(u"Connection"_s, u"User name"_s, u"أحمد"_s));
    ASSERT_TRUE(SaveSetting(u"Connection"_s, u"Port"_s, qint64(211)));
    ASSERT_TRUE(SaveSetting(u"Global"_s, u"GUI"_s, true));
    ASSERT_TRUE(SaveSetting(u"Connection"_s, u"Port"_s, qint64(212)));
    // Keys appear in the order first saved, and sections are separated by a blank line. Saving an
    // existing key rewrites its line in place.
    EXPECT_EQ(contents(CurrentProgramPaths().ConfigFile),
              u"[Connection]\nUser name=أحمد\nPort=212\n\n[Global]\nGUI=True\n"_s);
    // Section and key names match regardless of case.
    EXPECT_EQ(ReadSetting(u"connection"_s, u"USER NAME"_s, QString()), u"أحمد"_s);
    EXPECT_EQ(ReadIntSetting(u"Connection"_s, u"Port"_s, 0), 212);
    EXPECT_TRUE(ReadBoolSetting(u"Global"_s, u"GUI"_s, false));
    ASSERT_TRUE(SaveSetting(u"Global"_s, u"GUI"_s, false));
    EXPECT_EQ(ReadSetting(u"Global"_s, u"GUI"_s, QString()), u"False"_s);
}

TEST_F(SettingsFile, KeepsWhatAHumanWroteAroundTheChangedKey)
{
    const QString path = CurrentProgramPaths().ConfigFile;
    // A hand-written file with a comment line, CRLF line ends and spaces around the equals sign.
    write(path,
          "; set up by the administrator\r\n[Connection]\r\nHost = archive01\r\n\r\n[Other]\r\nA=1\r\n");
    EXPECT_EQ(ReadSetting(u"Connection"_s, u"Host"_s, QString()), u"archive01"_s);
    ASSERT_TRUE(SaveSetting(u"Connection"_s, u"Port"_s, qint64(211)));
    ASSERT_TRUE(SaveSetting(u"Connection"_s, u"Host"_s, u"archive02"_s));
    // Only the changed line loses its spaces. The new key goes after the section's last key and
    // before its blank line, and CRLF line ends are kept throughout.
    EXPECT_EQ(contents(path),
              u"; set up by the administrator\r\n[Connection]\r\nHost=archive02\r\nPort=211\r\n"
              u"\r\n[Other]\r\nA=1\r\n"_s);
    EXPECT_EQ(ReadIntSetting(u"Other"_s, u"A"_s, 0), 1);
    EXPECT_EQ(ReadIntSetting(u"Other"_s, u"Missing"_s, 7), 7);
}

TEST_F(SettingsFile, TraceLogIndentsAndNeverGoesBelowZero)
{
    // LogStart with text writes it and adds four spaces of indent, while LogStart with no text
    // only indents.
    LogStart(u"Connect"_s);
    LogAdd(u"host=archive01"_s);
    LogStart();
    LogAdd(u"retry"_s);
    LogEnd();
    LogEnd();
    // The third LogEnd has nothing left to close, and the indent stays at zero.
    LogEnd();
    EXPECT_EQ(LogIndent(), 0);
    LogAdd(u"done"_s);
    EXPECT_EQ(contents(CurrentProgramPaths().LogFilename),
              u"Connect\n    host=archive01\n        retry\ndone\n"_s);
}
