#pragma once

#include <QMdiSubWindow>
#include <QWidget>

// Closes a window that may live inside the main window's work area: there its frame is what the
// user sees and closes, otherwise the window itself.
inline void CloseWindowOrFrame(QWidget* window)
{
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        frame->close();
    else
        window->close();
}
