#pragma once

#include <QDialog>

#include <atomic>

class QLabel;
class QProgressBar;
class Tx11BitBtn;
class Tx11Form;

// The small window shown while a backup or a restore runs: the operation's caption, a bar from 0
// to kSteps, and the percentage in the title. When the operation can be stopped, a Cancel button
// asks it to stop; the operation reads cancelRequested() between its steps. The window is painted
// by the event loop, so the operation runs beside it (RunBesideEvents) or reports through events;
// Start and Step never process events themselves, so a step told from an event cannot overtake another.
class TBackupProgress final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBackupProgress)

public:
    static constexpr int kSteps = 4;

    explicit TBackupProgress(QWidget* parent = nullptr);

    // The captions of the operations, in the language in force.
    static QString backupCaption();
    static QString restoreCaption();

    // Shows the window for an operation; `abortable` shows the Cancel button.
    void Start(const QString& caption, bool abortable);
    // Moves the bar to `position` (0 to kSteps) and puts the percentage in the title.
    void Step(int position);
    void Finish();

    bool cancelRequested() const { return m_cancel.load(); }
    int position() const;
    Tx11BitBtn* btnCancel() const { return m_btnCancel; }
    Tx11Form* form() const { return m_form; }

private:
    Tx11Form* m_form;
    QLabel* m_caption;
    QProgressBar* m_bar;
    Tx11BitBtn* m_btnCancel;
    QString m_operation;
    std::atomic_bool m_cancel = false;
};
