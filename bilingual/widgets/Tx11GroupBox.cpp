/*
 * Builds the group box; setting both captions passes only its direction's one to showCaption.
 */
#include "Tx11GroupBox.h"

Tx11GroupBox::Tx11GroupBox(QWidget* parent) : QGroupBox(parent), TxBiCaptions(this) {}

Tx11GroupBox::Tx11GroupBox(const QString& captionA, const QString& captionE, QWidget* parent)
    : Tx11GroupBox(parent)
{
    setCaptionA(captionA);
    setCaptionE(captionE);
}
