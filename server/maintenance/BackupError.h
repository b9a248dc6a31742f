#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

// A backup, restore or zip step that could not be done. message() is a plain English sentence for
// the trace log and the command line.
class BackupError : public std::runtime_error
{
public:
    explicit BackupError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The work was asked to stop (the server is shutting down) before it was complete; whatever it had
// begun has been undone.
class BackupCancelled final : public BackupError
{
public:
    BackupCancelled() : BackupError(QStringLiteral("The backup was stopped before it was complete.")) {}
};

// Asked between steps of long work: true when the work should stop.
using CancelCheck = std::function<bool()>;

inline void throwIfCancelled(const CancelCheck& cancelled)
{
    if (cancelled && cancelled())
        throw BackupCancelled();
}
