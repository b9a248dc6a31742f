/*
 * Two constructors for a bit button, each passing this to the TxDbButton base.
 */
#include "Tx11dbBitBtn.h"

Tx11dbBitBtn::Tx11dbBitBtn(QWidget* parent) : Tx11BitBtn(parent), TxDbButton(this) {}

Tx11dbBitBtn::Tx11dbBitBtn(const QString& captionA, const QString& captionE, QWidget* parent)
    : Tx11BitBtn(captionA, captionE, parent), TxDbButton(this)
{}
