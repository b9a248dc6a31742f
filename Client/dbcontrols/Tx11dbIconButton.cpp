/*
 * Constructs the icon button, forwarding its arguments to Tx11IconButton and handing the widget
 * itself to TxDbButton.
 */
#include "Tx11dbIconButton.h"

Tx11dbIconButton::Tx11dbIconButton(QWidget* parent) : Tx11IconButton(parent), TxDbButton(this) {}

Tx11dbIconButton::Tx11dbIconButton(const QString& captionA, const QString& captionE, QWidget* parent)
    : Tx11IconButton(captionA, captionE, parent), TxDbButton(this)
{}
