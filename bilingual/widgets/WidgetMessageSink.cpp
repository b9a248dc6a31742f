/*
 * Shows each message as a modal TT11FormMsg or, while test answers are queued, answers it from the
 * queue instead. The shared state is g_answers and g_shown. setNextAnswer fills the queue, show
 * takes one answer per message and records what its dialog would have shown, takeShown hands over
 * the record and empties it, and reset clears both.
 */
#include "WidgetMessageSink.h"

#include "TT11FormMsg.h"

#include <QApplication>
#include <QPointer>

#include <deque>
#include <utility>

namespace {

// The test seam's state; touched on the user-interface thread only.
std::deque<bool> g_answers;
std::vector<WidgetMessageSink::Shown> g_shown;

} // namespace

bool WidgetMessageSink::show(MsgKind kind, const QString& title, const QString& text, bool defaultYes)
{
    const bool question = kind == MsgKind::Question;
    if (!g_answers.empty()) {
        const TT11FormMsg dialog(nullptr, kind, text, defaultYes);
        g_shown.push_back({kind, title, text, dialog.shownButtons(), dialog.focusedButton()});
        const bool answer = g_answers.front();
        g_answers.pop_front();
        // Only a question returns the queued answer; every other kind counts as acknowledged.
        return question ? answer : true;
    }
    // Guarded: a window closed during exec() takes its dialog with it.
    QPointer<TT11FormMsg> dialog = new TT11FormMsg(QApplication::activeWindow(), kind, text, defaultYes);
    dialog->setWindowTitle(title);
    const int result = dialog->exec();
    // If the dialog went with its window, the QPointer is null here and deleting it does nothing.
    delete dialog;
    return question ? result == QDialog::Accepted : true;
}

void WidgetMessageSink::setNextAnswer(bool yes)
{
    g_answers.push_back(yes);
}

int WidgetMessageSink::pendingAnswers()
{
    return static_cast<int>(g_answers.size());
}

std::vector<WidgetMessageSink::Shown> WidgetMessageSink::takeShown()
{
    return std::exchange(g_shown, {});
}

void WidgetMessageSink::reset()
{
    g_answers.clear();
    g_shown.clear();
}
