#pragma once

#include "AppLanguage.h"
#include "IniFile.h"
#include "Messages.h"
#include "ProgramPaths.h"
#include "WidgetMessageSink.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

// The client's settings file in a folder of its own for one test; the paths, the language and
// the message sink in force before it are back afterwards. Messages go to the widget sink, whose
// dialogs the test answers with WidgetMessageSink::setNextAnswer.
class ClientTestEnvironment final
{
public:
    ClientTestEnvironment()
        : m_savedPaths(CurrentProgramPaths()),
          m_savedSink(SetMessageSink(std::make_shared<WidgetMessageSink>()))
    {
        SetProgramPaths(ProgramPaths::inFolder(m_dir.path(), QStringLiteral("Vellumex")));
        WidgetMessageSink::reset();
    }
    ~ClientTestEnvironment()
    {
        EXPECT_EQ(WidgetMessageSink::pendingAnswers(), 0) << "a message the test expected was not shown";
        WidgetMessageSink::reset();
        SetMessageSink(m_savedSink);
        SetAppLanguage(false);
        SetProgramPaths(m_savedPaths);
    }
    ClientTestEnvironment(const ClientTestEnvironment&) = delete;
    ClientTestEnvironment& operator=(const ClientTestEnvironment&) = delete;

    // The settings file as it is on disk now.
    QString setting(const QString& section, const QString& key) const
    {
        IniFile ini(CurrentProgramPaths().ConfigFile);
        EXPECT_TRUE(ini.load());
        return ini.value(section, key, QStringLiteral("<absent>"));
    }

private:
    QTemporaryDir m_dir;
    ProgramPaths m_savedPaths;
    std::shared_ptr<MessageSink> m_savedSink;
};

// Plays the user in front of the modal dialogs the code under test opens with exec(): each new
// modal dialog is handed to the next step, in order. A step must end its dialog; one left open,
// and a dialog no step was queued for, fail the test and are rejected so that the test goes on.
class ModalDriver final
{
public:
    using Step = std::function<void(QDialog*)>;

    ModalDriver()
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start();
    }
    ~ModalDriver() { EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " expected dialog(s) never opened"; }
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    void then(Step step) { m_steps.push_back(std::move(step)); }
    int dialogsSeen() const { return m_seen; }

private:
    void poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (dialog == m_current) {
            if (m_deadline.hasExpired()) {
                ADD_FAILURE() << "the step left " << dialog->metaObject()->className() << " open";
                dialog->reject();
            }
            return;
        }
        m_current = dialog;
        m_deadline = QDeadlineTimer(5000);
        ++m_seen;
        if (m_steps.empty()) {
            ADD_FAILURE() << "unexpected dialog " << dialog->metaObject()->className() << ": "
                          << dialog->windowTitle().toStdString();
            dialog->reject();
            return;
        }
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        step(dialog);
    }

    QTimer m_poll;
    std::deque<Step> m_steps;
    QPointer<QDialog> m_current;
    QDeadlineTimer m_deadline;
    int m_seen = 0;
};

// The texts of the messages shown since the last call, oldest first.
inline QStringList ShownTexts()
{
    QStringList texts;
    for (const WidgetMessageSink::Shown& shown : WidgetMessageSink::takeShown())
        texts << shown.text;
    return texts;
}
