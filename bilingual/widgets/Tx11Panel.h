#pragma once

#include "TxBiCaptions.h"

#include <QFrame>

// A container that draws a caption pair across its middle. The caption's font pair serves the
// caption alone: the panel's children keep the panel's own font.
class Tx11Panel final : public QFrame, public TxBiCaptions
{
    Q_OBJECT
    Q_PROPERTY(QString _Caption_a READ captionA WRITE setCaptionA)
    Q_PROPERTY(QString _Caption_e READ captionE WRITE setCaptionE)
    Q_PROPERTY(QFont _Font_a READ fontA WRITE setFontA)
    Q_PROPERTY(QFont _Font_e READ fontE WRITE setFontE)

public:
    explicit Tx11Panel(QWidget* parent = nullptr);
    Tx11Panel(const QString& captionA, const QString& captionE, QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    // The font the caption is drawn with.
    QFont captionFont() const;
    // Room for the caption on one line, so a layout never squeezes a captioned panel away.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showCaption(const QString& caption) override;
    void showCaptionFont(const std::optional<QFont>& font) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    std::optional<QFont> m_captionFont;
};
