/*
 * The caption constructor runs the plain one first, then stores both captions.
 */
#include "Tx11CheckBox.h"

Tx11CheckBox::Tx11CheckBox(QWidget* parent) : QCheckBox(parent), TxBiCaptions(this) {}

Tx11CheckBox::Tx11CheckBox(const QString& captionA, const QString& captionE, QWidget* parent)
    : Tx11CheckBox(parent)
{
    setCaptionA(captionA);
    setCaptionE(captionE);
}
