/*
 * Builds a tool button with its text under its icon, then optionally stores both captions.
 */
#include "Tx11IconButton.h"

Tx11IconButton::Tx11IconButton(QWidget* parent) : QToolButton(parent), TxBiButton(this)
{
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

Tx11IconButton::Tx11IconButton(const QString& captionA, const QString& captionE, QWidget* parent)
    : Tx11IconButton(parent)
{
    setCaptionA(captionA);
    setCaptionE(captionE);
}
