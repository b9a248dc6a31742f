#pragma once

#include <QDialog>

class QLabel;
class Tx11Form;

// The about box: the program, its version and the version of the server it is connected to.
class TAboutBox final : public QDialog
{
    Q_OBJECT

public:
    TAboutBox(const QString& serverVersion, QWidget* parent = nullptr);

    Tx11Form* Fx() const { return m_fx; }
    QLabel* ServerVersion() const { return m_serverVersion; }

private:
    Tx11Form* m_fx;
    QLabel* m_serverVersion;
};
