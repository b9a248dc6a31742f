/*
 * Checks the message routines and the message dialog behind them. Routine tests set the
 * application language, queue answers with WidgetMessageSink, call the routine and read back the
 * single message it showed. Each shown message carries its kind, title, buttons in screen order
 * and the button that had focus. Further tests check that the abort text is suppressed and how
 * RunAbortable reports an abandoned action. The last tests build TT11FormMsg directly to check
 * Enter, wrapping and placement on the screen.
 */
#include "Abortable.h"
#include "TT11FormMsg.h"
#include "WidgetTestSupport.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// One routine call with its expected dialog. ask wraps the call in a bool. Routines that return
// nothing are wrapped to return true, so returned is then true.
struct MessageCase
{
    const char* name;
    bool arabic;
    std::function<bool()> ask; // calls one of the message routines
    bool answer;               // queued for the dialog
    bool returned;
    MsgKind kind;
    QString title;
    QStringList buttons; // left to right on the screen
    QString focused;
};

void PrintTo(const MessageCase& c, std::ostream* out)
{
    *out << c.name;
}

class MessageRoutines : public ::testing::TestWithParam<MessageCase>
{
};

} // namespace

TEST_P(MessageRoutines, ShowTheDialogOfTheirKind)
{
    const MessageCase& c = GetParam();
    ScopedAppLanguage language(c.arabic);
    ScopedWidgetSink sink;
    // The answer is queued before the call, so it is there when the dialog asks for it.
    WidgetMessageSink::setNextAnswer(c.answer);
    // The return value follows the queued answer, not the default button. SelectYes with default
    // Yes answered No returns false.
    EXPECT_EQ(c.ask(), c.returned);
    const auto shown = WidgetMessageSink::takeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, c.kind);
    EXPECT_EQ(shown[0].title, c.title);
    EXPECT_EQ(shown[0].buttons, c.buttons);
    EXPECT_EQ(shown[0].focused, c.focused);
}

INSTANTIATE_TEST_SUITE_P(
    MessageDialog, MessageRoutines,
    ::testing::Values(MessageCase{"SureDefaultNo",
                                  false,
                                  [] { return Sure(u"Delete?"_s); },
                                  true,
                                  true,
                                  MsgKind::Question,
                                  u"Alert"_s,
                                  {u"Yes"_s, u"No"_s},
                                  u"No"_s},
                      MessageCase{"SelectYesDefaultYesAnsweredNo",
                                  false,
                                  [] { return SelectYes(u"Replace?"_s, true); },
                                  false,
                                  false,
                                  MsgKind::Question,
                                  u"Alert"_s,
                                  {u"Yes"_s, u"No"_s},
                                  u"Yes"_s},
                      // In Arabic Yes still leads in reading order, so it stands to the right of No.
                      MessageCase{"SureInArabic",
                                  true,
                                  [] { return Sure(u"حذف؟"_s); },
                                  false,
                                  false,
                                  MsgKind::Question,
                                  u"تنبيه"_s,
                                  {u"لا"_s, u"نعم"_s},
                                  u"لا"_s},
                      MessageCase{"SelectYesInArabicDefaultYes",
                                  true,
                                  [] { return SelectYes(u"استبدال؟"_s, true); },
                                  true,
                                  true,
                                  MsgKind::Question,
                                  u"تنبيه"_s,
                                  {u"لا"_s, u"نعم"_s},
                                  u"نعم"_s},
                      MessageCase{"ShowError",
                                  false,
                                  [] {
                                      ShowError(u"Disk full"_s);
                                      return true;
                                  },
                                  true,
                                  true,
                                  MsgKind::Error,
                                  u"Error"_s,
                                  {u"Ok"_s},
                                  u"Ok"_s},
                      MessageCase{"ShowErrorInArabic",
                                  true,
                                  [] {
                                      ShowError(u"القرص ممتلئ"_s);
                                      return true;
                                  },
                                  true,
                                  true,
                                  MsgKind::Error,
                                  u"خطأ"_s,
                                  {u"موافق"_s},
                                  u"موافق"_s},
                      MessageCase{"ShowMsg",
                                  false,
                                  [] {
                                      ShowMsg(u"Saved"_s);
                                      return true;
                                  },
                                  true,
                                  true,
                                  MsgKind::Info,
                                  u"Information"_s,
                                  {u"Ok"_s},
                                  u"Ok"_s},
                      MessageCase{"ShowMsgInArabic",
                                  true,
                                  [] {
                                      ShowMsg(u"تم الحفظ"_s);
                                      return true;
                                  },
                                  true,
                                  true,
                                  MsgKind::Info,
                                  u"معلومات"_s,
                                  {u"موافق"_s},
                                  u"موافق"_s}),
    [](const auto& info) { return info.param.name; });

TEST(MessageDialog, TheAbortTextShowsNothingInAnyCase)
{
    ScopedWidgetSink sink;
    WidgetMessageSink::setNextAnswer(true);
    // The test expects both case variants of the abort text to be suppressed.
    ShowError(u"OPERATION ABORTED"_s);
    ShowError(u"operation aborted"_s);
    EXPECT_TRUE(WidgetMessageSink::takeShown().empty());
    // No dialog appeared, so the queued answer was never consumed and is still pending.
    EXPECT_EQ(WidgetMessageSink::pendingAnswers(), 1);
    // With a trailing period the text no longer matches, so it is shown.
    ShowError(u"Operation aborted."_s);
    EXPECT_EQ(WidgetMessageSink::takeShown().size(), 1u);
}

TEST(MessageDialog, AnAbandonedActionShowsItsMessageOnce)
{
    struct Case
    {
        const char* name;
        std::function<void()> action;
        bool completed;
        QStringList shown;
    };
    const Case cases[] = {
        {"completes", [] {}, true, {}},
        {"RaiseError abandons",
         [] {
             // RaiseError shows its message and then abandons the action, so the ShowMsg after it
             // never runs and only one message is recorded.
             RaiseError(u"Name is missing"_s);
             ShowMsg(u"never reached"_s);
         },
         false,
         {u"Name is missing"_s}},
        {"an abandonment wrapped on its way",
         [] { throw std::runtime_error("Operation aborted"); },
         false,
         {}},
        {"any other failure is shown",
         [] { throw std::runtime_error("Disk full"); },
         false,
         {u"Disk full"_s}},
    };
    ScopedWidgetSink sink;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two answers are queued for each case, so no case runs short.
        WidgetMessageSink::setNextAnswer(true);
        WidgetMessageSink::setNextAnswer(true);
        EXPECT_EQ(RunAbortable(c.action), c.completed);
        QStringList shown;
        for (const auto& message : WidgetMessageSink::takeShown())
            shown << message.text;
        EXPECT_EQ(shown, c.shown);
        // Clears leftover answers and messages, so the next case starts empty.
        WidgetMessageSink::reset();
    }
}

TEST(MessageDialog, EnterAnswersTheDefaultButton)
{
    for (const bool defaultYes : {false, true}) {
        SCOPED_TRACE(defaultYes);
        // The last argument chooses the default button. Return must answer it, giving Accepted for
        // Yes and Rejected for No.
        TT11FormMsg dialog(nullptr, MsgKind::Question, u"Go on?"_s, defaultYes);
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), defaultYes ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST(MessageDialog, DialogWrapsLongMessagesAndStandsAThirdDown)
{
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    const QString longText =
        u"The archive could not store the document because the folder is full. "_s.repeated(8);
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic);
        ScopedAppLanguage language(arabic);
        TT11FormMsg shortMessage(nullptr, MsgKind::Info, u"Saved"_s);
        TT11FormMsg longMessage(nullptr, MsgKind::Error, longText);

        // A one-line message is exactly IconSize tall. A long one wraps and grows taller.
        EXPECT_EQ(shortMessage.Info()->height(), TT11FormMsg::IconSize);
        EXPECT_GT(longMessage.Info()->height(), TT11FormMsg::IconSize);
        // The wrap width is capped at two thirds of the available width plus 2 px. For example,
        // 1920 gives 1920 / 3 * 2 + 2 = 1282.
        EXPECT_LE(longMessage.Info()->width(), free.width() / 3 * 2 + 2);
        EXPECT_GT(longMessage.height(), shortMessage.height());
        // In Arabic the message text is bold and the dialog is right-to-left.
        EXPECT_EQ(longMessage.Info()->font().bold(), arabic);
        EXPECT_EQ(longMessage.isRightToLeft(), arabic);
        for (const TT11FormMsg* dialog : {&shortMessage, &longMessage}) {
            // Centred across the screen and a third of the way down. On a 1920×1080 area at the
            // origin, a 300×200 dialog is placed at (810, 293).
            EXPECT_EQ(dialog->x(), free.x() + (free.width() - dialog->width()) / 2);
            EXPECT_EQ(dialog->y(), free.y() + (free.height() - dialog->height()) / 3);
        }
    }
}
