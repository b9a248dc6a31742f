/*
 * Tests message display: titles per kind and language, errors, questions with their defaults, and
 * what happens with no screen. ScopedSink records each shown message and hands out queued answers.
 * Without a sink, messages are written to the log file instead.
 */
#include "Messages.h"
#include "ProgramPaths.h"
#include "RecordingSink.h"
#include "TestLanguage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(Messages, KindsCarryTheirTitlePairs)
{
    struct Case
    {
        bool arabic;
        MsgKind kind;
        QString title;
    };
    const Case cases[] = {
        {false, MsgKind::Question, u"Alert"_s},   {false, MsgKind::Error, u"Error"_s},
        {false, MsgKind::Info, u"Information"_s}, {true, MsgKind::Question, u"تنبيه"_s},
        {true, MsgKind::Error, u"خطأ"_s},         {true, MsgKind::Info, u"معلومات"_s},
    };
    for (const Case& c : cases) {
        ScopedLanguage language(c.arabic);
        EXPECT_EQ(MsgTitle(c.kind), c.title);
    }
}

TEST(Messages, ShowErrorIgnoresOnlyTheAbortText)
{
    ScopedSink sink;
    // Only the abort text itself is skipped, whatever its case. The full stop on the next call
    // makes it an ordinary error.
    ShowError(u"OPERATION aborted"_s);
    EXPECT_TRUE(sink.sink->shown.empty());
    ShowError(u"Operation aborted."_s);
    ShowMsg(u"Saved"_s);
    ASSERT_EQ(sink.sink->shown.size(), 2u);
    EXPECT_EQ(sink.sink->shown[0].kind, MsgKind::Error);
    EXPECT_EQ(sink.sink->shown[0].title, u"Error"_s);
    EXPECT_EQ(sink.sink->shown[1].kind, MsgKind::Info);
}

TEST(Messages, RaiseErrorShowsOnceThenAbandons)
{
    ScopedSink sink;
    // The message is shown before EAbort is thrown.
    EXPECT_THROW(RaiseError(u"Name is missing"_s), EAbort);
    ASSERT_EQ(sink.sink->shown.size(), 1u);
    EXPECT_EQ(sink.sink->shown[0].text, u"Name is missing"_s);
}

TEST(Messages, SureAppendsTheQuestionAndHonoursTheDefault)
{
    ScopedSink sink;
    // With no queued answer, the sink returns the default passed in, which is false unless given.
    EXPECT_FALSE(Sure(u"Delete the folder?"_s));
    EXPECT_TRUE(Sure(u"Delete the folder?"_s, true));
    // Queued answers are used in order, one per question.
    sink.sink->answers = {true};
    EXPECT_TRUE(SelectYes(u"Replace?"_s));
    ASSERT_EQ(sink.sink->shown.size(), 3u);
    EXPECT_EQ(sink.sink->shown[0].text, u"Delete the folder? Are you sure?"_s);
    EXPECT_EQ(sink.sink->shown[0].kind, MsgKind::Question);
    EXPECT_EQ(sink.sink->shown[2].text, u"Replace?"_s);
    ScopedLanguage arabic(true);
    // In Arabic, the question added to the text is the Arabic one.
    Sure(u"حذف؟"_s);
    EXPECT_EQ(sink.sink->shown.back().text, u"حذف؟ هل أنت متأكد؟"_s);
}

TEST(Messages, WithoutAScreenMessagesBecomeLogLinesAndDefaults)
{
    QTemporaryDir dir;
    const ProgramPaths saved = CurrentProgramPaths();
    // No sink is installed here, so each message becomes a log line of title, colon and text.
    // Questions also note the default taken as the answer.
    SetProgramPaths(ProgramPaths::inFolder(dir.path(), u"Headless"_s));
    EXPECT_TRUE(Sure(u"Go on?"_s, true));
    EXPECT_FALSE(SelectYes(u"Overwrite?"_s, false));
    ShowError(u"Disk full"_s);
    QFile log(CurrentProgramPaths().LogFilename);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(
        QString::fromUtf8(log.readAll()),
        u"Alert: Go on? Are you sure? [answered Yes]\nAlert: Overwrite? [answered No]\nError: Disk full\n"_s);
    SetProgramPaths(saved);
}
