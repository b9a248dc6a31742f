/*
 * Constructs the speed button, forwarding its arguments to Tx11SpeedButton and handing the widget
 * itself to TxDbButton.
 */
#include "Tx11dbSpeedButton.h"

Tx11dbSpeedButton::Tx11dbSpeedButton(QWidget* parent) : Tx11SpeedButton(parent), TxDbButton(this) {}

Tx11dbSpeedButton::Tx11dbSpeedButton(const QString& captionA, const QString& captionE, QWidget* parent)
    : Tx11SpeedButton(captionA, captionE, parent), TxDbButton(this)
{}
