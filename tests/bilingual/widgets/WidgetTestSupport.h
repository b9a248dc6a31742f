#pragma once

#include "AppLanguage.h"
#include "Messages.h"
#include "WidgetMessageSink.h"

#include <memory>

// Puts a language into effect for the whole application for one test, English again afterwards.
class ScopedAppLanguage final
{
public:
    explicit ScopedAppLanguage(bool arabic) { SetAppLanguage(arabic); }
    ~ScopedAppLanguage() { SetAppLanguage(false); }
    ScopedAppLanguage(const ScopedAppLanguage&) = delete;
    ScopedAppLanguage& operator=(const ScopedAppLanguage&) = delete;
};

// Installs the widget message sink with an empty answer queue, and restores the previous sink.
class ScopedWidgetSink final
{
public:
    ScopedWidgetSink() : m_previous(SetMessageSink(std::make_shared<WidgetMessageSink>()))
    {
        WidgetMessageSink::reset();
    }
    ~ScopedWidgetSink()
    {
        WidgetMessageSink::reset();
        SetMessageSink(m_previous);
    }
    ScopedWidgetSink(const ScopedWidgetSink&) = delete;
    ScopedWidgetSink& operator=(const ScopedWidgetSink&) = delete;

private:
    std::shared_ptr<MessageSink> m_previous;
};
