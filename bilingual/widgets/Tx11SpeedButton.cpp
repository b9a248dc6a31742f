/*
 * Builds a flat tool button with its text beside its icon; when pressed, it takes the focus away
 * from whatever other control of its window holds it.
 */
#include "Tx11SpeedButton.h"

Tx11SpeedButton::Tx11SpeedButton(QWidget* parent) : QToolButton(parent), TxBiButton(this)
{
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

Tx11SpeedButton::Tx11SpeedButton(const QString& captionA, const QString& captionE, QWidget* parent)
    : Tx11SpeedButton(parent)
{
    setCaptionA(captionA);
    setCaptionE(captionE);
}

void Tx11SpeedButton::beforeAction()
{
    QWidget* focused = window()->focusWidget();
    if (focused && focused != this)
        focused->clearFocus();
}
