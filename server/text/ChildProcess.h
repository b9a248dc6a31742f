#pragma once

#include <QString>
#include <QStringList>

// Runs an outside program with a time limit: its output goes nowhere, and when the limit passes
// the program and every process it started are killed. Works from any thread (no event loop).
struct ChildProcessResult
{
    enum class Outcome
    {
        Finished,
        TimedOut,
        Stopped, // `stop` said so before the program ended
        NotStarted
    };
    Outcome outcome = Outcome::NotStarted;
    int exitCode = -1; // when Finished; -1 when it ended on a signal
};

// `stop`, when given, is asked while the program runs; when it answers true the program is killed.
ChildProcessResult RunChildProcess(const QString& program, const QStringList& arguments, int timeoutMs,
                                   bool (*stop)() = nullptr);
