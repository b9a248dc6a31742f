/*
 * Exposes the icon button's caption, hint, font and hot-key pairs as properties, all kept by
 * TxBiButton; the button only decides where the chosen caption goes.
 */
#pragma once

#include "TxBiButton.h"

#include <QToolButton>

// A button showing an icon over its caption, with caption, hint and font pairs.
class Tx11IconButton : public QToolButton, public TxBiButton
{
    Q_OBJECT
    Q_PROPERTY(QString _Caption_a READ captionA WRITE setCaptionA)
    Q_PROPERTY(QString _Caption_e READ captionE WRITE setCaptionE)
    Q_PROPERTY(QString _Hint_a READ hintA WRITE setHintA)
    Q_PROPERTY(QString _Hint_e READ hintE WRITE setHintE)
    Q_PROPERTY(QFont _Font_a READ fontA WRITE setFontA)
    Q_PROPERTY(QFont _Font_e READ fontE WRITE setFontE)
    Q_PROPERTY(QKeySequence _HotKey READ hotKey WRITE setHotKey)

public:
    explicit Tx11IconButton(QWidget* parent = nullptr);
    Tx11IconButton(const QString& captionA, const QString& captionE, QWidget* parent = nullptr);

protected:
    // The pair base calls this with the caption of the button's direction; an "&" in it marks a
    // mnemonic, as in any button text.
    void showCaption(const QString& caption) override { setText(caption); }
};
