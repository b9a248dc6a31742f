/*
 * Builds the label; setting both captions passes only its direction's one to showCaption.
 */
#include "Tx11Label.h"

Tx11Label::Tx11Label(QWidget* parent) : QLabel(parent), TxBiCaptions(this) {}

Tx11Label::Tx11Label(const QString& captionA, const QString& captionE, QWidget* parent) : Tx11Label(parent)
{
    setCaptionA(captionA);
    setCaptionE(captionE);
}
