/*
 * Draws the panel's caption itself, centred and wrapped inside the frame, in a font of its own;
 * the size hints make room for it, and each caption or font change asks the layout and the painter
 * again.
 */
#include "Tx11Panel.h"

#include <QPainter>

using namespace Qt::Literals::StringLiterals;

Tx11Panel::Tx11Panel(QWidget* parent) : QFrame(parent), TxBiCaptions(this)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
}

Tx11Panel::Tx11Panel(const QString& captionA, const QString& captionE, QWidget* parent) : Tx11Panel(parent)
{
    setCaptionA(captionA);
    setCaptionE(captionE);
}

QFont Tx11Panel::captionFont() const
{
    // An unset caption font is the panel's font; a set one takes the panel's font for every
    // attribute it leaves unset.
    return m_captionFont.value_or(font()).resolve(font());
}

QSize Tx11Panel::sizeHint() const
{
    const QSize base = QFrame::sizeHint();
    if (m_caption.isEmpty())
        return base;
    const QFontMetrics metrics(captionFont());
    // Half a line of margin beyond the frame on each side: a 16-pixel line and a 1-pixel frame
    // give 9.
    const int margin = frameWidth() + metrics.height() / 2;
    return QSize(metrics.horizontalAdvance(QString(m_caption).replace(u"&&"_s, u"&"_s)) + 2 * margin,
                 metrics.height() + 2 * margin)
        .expandedTo(base);
}

QSize Tx11Panel::minimumSizeHint() const
{
    const QSize base = QFrame::minimumSizeHint();
    if (m_caption.isEmpty())
        return base;
    return QSize(base.width(), sizeHint().height()).expandedTo(base);
}

void Tx11Panel::showCaption(const QString& caption)
{
    m_caption = caption;
    updateGeometry();
    update();
}

void Tx11Panel::showCaptionFont(const std::optional<QFont>& font)
{
    m_captionFont = font;
    updateGeometry();
    update();
}

void Tx11Panel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (m_caption.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(captionFont());
    // As in a caption of a button or label, "&&" stands for one "&".
    painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, m_caption);
}
