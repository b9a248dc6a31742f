/*
 * Declares a check box whose Arabic and English captions and fonts are designer properties.
 */
#pragma once

#include "TxBiCaptions.h"

#include <QCheckBox>

// A check box with a caption pair.
class Tx11CheckBox : public QCheckBox, public TxBiCaptions
{
    Q_OBJECT
    Q_PROPERTY(QString _Caption_a READ captionA WRITE setCaptionA)
    Q_PROPERTY(QString _Caption_e READ captionE WRITE setCaptionE)
    Q_PROPERTY(QFont _Font_a READ fontA WRITE setFontA)
    Q_PROPERTY(QFont _Font_e READ fontE WRITE setFontE)

public:
    explicit Tx11CheckBox(QWidget* parent = nullptr);
    Tx11CheckBox(const QString& captionA, const QString& captionE, QWidget* parent = nullptr);

protected:
    // The caption handed over by the TxBiCaptions base becomes the box's text.
    void showCaption(const QString& caption) override { setText(caption); }
};
