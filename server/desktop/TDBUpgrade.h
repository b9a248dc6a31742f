#pragma once

#include <QDialog>

class QPlainTextEdit;
class QProgressBar;
class Tx11AdoConnection;
class Tx11Form;

// The upgrade window: shown, on top of everything, while the upgrade check brings an archive of an
// older release up to this release's schema; a bar and a log of the version steps taken.
class TDBUpgrade final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDBUpgrade)

public:
    explicit TDBUpgrade(QWidget* parent = nullptr);

    // The upgrade check on an open archive connection. An archive that is current shows no
    // window. Otherwise the window shows the steps as UpgradeArchive takes them and, at the end,
    // the message that the upgrade is complete; a failure is shown as an error. True when the
    // archive is current afterwards; false with `error` set.
    static bool Check(Tx11AdoConnection& connection, QString* error = nullptr, QWidget* parent = nullptr);

    // Runs the upgrade in this window (shown while it runs).
    bool Run(Tx11AdoConnection& connection, QString* error);

    QProgressBar* bar() const { return m_bar; }
    QPlainTextEdit* log() const { return m_log; }
    Tx11Form* form() const { return m_form; }

    // How many version steps take an archive at `version` to this release (at least one: the
    // final one that writes the version).
    static int StepsFrom(const QString& version);

private:
    Tx11Form* m_form;
    QProgressBar* m_bar;
    QPlainTextEdit* m_log;
};
