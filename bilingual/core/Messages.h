#pragma once

#include <QString>

#include <memory>
#include <stdexcept>

// The kinds of message dialog, numbered as the dialog's icon numbers.
enum class MsgKind
{
    Question = 0, // "Alert", Yes and No
    Error = 1,    // "Error", Ok
    Info = 2,     // "Information", Ok
};

// Where messages go. A program with a screen installs a sink that shows the message dialog;
// without one, messages become log lines and questions take their default answer.
class MessageSink
{
public:
    virtual ~MessageSink() = default;
    // Shows one message; for a question returns true exactly for Yes. defaultYes says which
    // button has the initial focus (and is the answer when nobody can be asked).
    virtual bool show(MsgKind kind, const QString& title, const QString& text, bool defaultYes) = 0;
};

// The sink of a program without a screen: writes "<title>: <text>" to the trace log and to
// standard error, and answers questions with their default.
class HeadlessMessageSink final : public MessageSink
{
public:
    bool show(MsgKind kind, const QString& title, const QString& text, bool defaultYes) override;
};

// Installs the process-wide sink (set during start-up, like the language). Passing nullptr
// restores the headless sink. Returns the previous sink so tests can put it back.
std::shared_ptr<MessageSink> SetMessageSink(std::shared_ptr<MessageSink> sink);

// The title pair of a message kind, by the pair rule.
QString MsgTitle(MsgKind kind);

// The text that the abandonment of an operation carries; ShowError shows nothing for it.
inline constexpr char16_t OperationAbortedText[] = u"Operation aborted";

// Thrown by RaiseError to abandon the current operation after its dialog. Whoever catches it
// shows nothing further: the message has been shown already.
class EAbort final : public std::runtime_error
{
public:
    EAbort() : std::runtime_error("Operation aborted") {}
};

void ShowMsg(const QString& text);
void ShowError(const QString& text);
[[noreturn]] void RaiseError(const QString& text);
// Asks the question followed by one blank and "Are you sure?"; true only for Yes.
bool Sure(const QString& question, bool defaultYes = false);
// Asks the question as it stands; true only for Yes.
bool SelectYes(const QString& question, bool defaultYes = false);
