#pragma once

#include <functional>

// Runs one user action (a button handler, a menu command) to its end or to its abandonment.
// RaiseError has shown its message already, so the EAbort it throws ends the action silently; any
// other exception's text is shown once as an error. Returns false when the action was abandoned.
bool RunAbortable(const std::function<void()>& action);

// Wraps an action for connect(), so that a slot never lets an exception into the event loop:
//   connect(button, &QPushButton::clicked, this, AbortableSlot([this] { save(); }));
template <typename Action> auto AbortableSlot(Action action)
{
    return [action = std::move(action)]() {
        RunAbortable(action);
    };
}
