#pragma once

#include <QString>

#include <functional>

// Small helpers the server's windows share.
namespace DesktopText {

// Numbers and other left-to-right runs inside Arabic text: wrapped in directional isolates so
// that they keep their order ("[25%]", "1.0.28"); English text is returned as it is.
QString isolated(const QString& text);

// The program's title, the same in both languages.
QString appTitle();

} // namespace DesktopText

// Runs work on a thread of its own while the calling (window) thread keeps processing events, so
// that a progress window repaints and its buttons answer; returns when the work is done.
void RunBesideEvents(const std::function<void()>& work);
