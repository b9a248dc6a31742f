#pragma once

#include <QDialog>

class QLabel;
class Tx11Form;

// The about box of the notification-area menu: the program's title and the archive's version as
// its Version setting holds it.
class TAboutBox final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAboutBox)

public:
    TAboutBox(const QString& archiveVersion, QWidget* parent = nullptr);

    QLabel* versionLabel() const { return m_version; }

private:
    Tx11Form* m_form;
    QLabel* m_version;
};
