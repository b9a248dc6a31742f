#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Acts in the next modal dialog of type T once it is running (exec() has started its loop), as a
// user would: the action chooses and presses the dialog's buttons. Polls for up to five seconds;
// when the dialog never comes, the action is not run and any other modal window is closed, so the
// test sees the effect missing instead of waiting forever.
template <typename T> void WhenModal(std::function<void(T*)> action)
{
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [action = std::move(action), tries, poll] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            action(dialog);
            *poll = nullptr; // breaks the cycle of the shared function
            return;
        }
        if (++*tries < 500) {
            QTimer::singleShot(10, *poll);
            return;
        }
        if (QWidget* other = QApplication::activeModalWidget())
            other->close();
        *poll = nullptr;
    };
    QTimer::singleShot(0, *poll);
}
