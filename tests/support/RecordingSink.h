#pragma once

#include "Messages.h"

#include <deque>
#include <vector>

// Answers message dialogs in tests and remembers what was shown.
class RecordingSink final : public MessageSink
{
public:
    struct Shown
    {
        MsgKind kind;
        QString title;
        QString text;
        bool defaultYes;
    };

    bool show(MsgKind kind, const QString& title, const QString& text, bool defaultYes) override
    {
        shown.push_back({kind, title, text, defaultYes});
        if (answers.empty())
            return kind == MsgKind::Question ? defaultYes : true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<Shown> shown;
    std::deque<bool> answers; // the next answers to questions, in order
};

// Installs a RecordingSink for the lifetime of the object.
class ScopedSink final
{
public:
    ScopedSink() : sink(std::make_shared<RecordingSink>()), m_previous(SetMessageSink(sink)) {}
    ~ScopedSink() { SetMessageSink(m_previous); }
    ScopedSink(const ScopedSink&) = delete;
    ScopedSink& operator=(const ScopedSink&) = delete;

    std::shared_ptr<RecordingSink> sink;

private:
    std::shared_ptr<MessageSink> m_previous;
};
