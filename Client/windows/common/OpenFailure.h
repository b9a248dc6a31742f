#pragma once

#include <QString>

#include <exception>
#include <functional>

// Runs a window's opening of its providers; a failure is shown as the error's kind, ": " and its
// message, and the window stays open (and empty). False when it failed.
bool OpenOrShowFailure(const std::function<void()>& open);
// The text that failure shows.
QString OpenFailureText(const std::exception& e);
