/*
 * Builds the radio button; of the two captions given, only its direction's one is shown.
 */
#include "Tx11RadioButton.h"

Tx11RadioButton::Tx11RadioButton(QWidget* parent) : QRadioButton(parent), TxBiCaptions(this) {}

Tx11RadioButton::Tx11RadioButton(const QString& captionA, const QString& captionE, QWidget* parent)
    : Tx11RadioButton(parent)
{
    setCaptionA(captionA);
    setCaptionE(captionE);
}
