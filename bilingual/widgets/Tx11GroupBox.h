/*
 * Exposes the group box's caption and font pairs as properties; whenever the pair base picks the
 * caption of the box's current direction, showCaption puts it in the box's title.
 */
#pragma once

#include "TxBiCaptions.h"

#include <QGroupBox>

// A group box whose title is a caption pair.
class Tx11GroupBox final : public QGroupBox, public TxBiCaptions
{
    Q_OBJECT
    Q_PROPERTY(QString _Caption_a READ captionA WRITE setCaptionA)
    Q_PROPERTY(QString _Caption_e READ captionE WRITE setCaptionE)
    Q_PROPERTY(QFont _Font_a READ fontA WRITE setFontA)
    Q_PROPERTY(QFont _Font_e READ fontE WRITE setFontE)

public:
    explicit Tx11GroupBox(QWidget* parent = nullptr);
    Tx11GroupBox(const QString& captionA, const QString& captionE, QWidget* parent = nullptr);

protected:
    void showCaption(const QString& caption) override { setTitle(caption); }
};
