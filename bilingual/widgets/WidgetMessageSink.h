#pragma once

#include "Messages.h"

#include <QStringList>

#include <vector>

// The message sink of a program with a screen: each message is shown in a modal TT11FormMsg over
// the active window. Installed once during start-up with SetMessageSink.
//
// Tests answer the dialogs instead of a user: while answers are queued with setNextAnswer, each
// message takes the next one; its dialog is built but not shown, and what it would have shown is
// recorded.
class WidgetMessageSink final : public MessageSink
{
public:
    // A message as its dialog would have shown it.
    struct Shown
    {
        MsgKind kind;
        QString title;
        QString text;
        QStringList buttons; // captions, from left to right on the screen
        QString focused;     // the caption of the button with the initial focus
    };

    bool show(MsgKind kind, const QString& title, const QString& text, bool defaultYes) override;

    // Queues the answer to the next message: Yes (or Ok) when true, No otherwise.
    static void setNextAnswer(bool yes);
    static int pendingAnswers();
    // The messages answered from the queue since the last call, oldest first.
    static std::vector<Shown> takeShown();
    // Drops the queued answers and the record.
    static void reset();
};
