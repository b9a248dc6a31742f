#include "Tx11Panel.h"

#include <QPainter>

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
    return m_captionFont.value_or(font()).resolve(font());
}

void Tx11Panel::showCaption(const QString& caption)
{
    m_caption = caption;
    update();
}

void Tx11Panel::showCaptionFont(const std::optional<QFont>& font)
{
    m_captionFont = font;
    update();
}

void Tx11Panel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (m_caption.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(captionFont());
    painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, m_caption);
}
