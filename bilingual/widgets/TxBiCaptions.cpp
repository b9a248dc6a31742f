#include "TxBiCaptions.h"

#include "BiLang.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

// Passes the control's direction changes and its showings on to its pairs.
class TxBiCaptions::Watcher final : public QObject
{
public:
    Watcher(QWidget* control, TxBiCaptions* pairs) : QObject(control), m_pairs(pairs)
    {
        control->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent()) {
            if (event->type() == QEvent::LayoutDirectionChange)
                m_pairs->directionChanged();
            else if (event->type() == QEvent::Show)
                m_pairs->firstShown();
        }
        return false;
    }

private:
    TxBiCaptions* m_pairs;
};

TxBiCaptions::TxBiCaptions(QWidget* self) : m_self(self), m_watcher(new Watcher(self, this)) {}

TxBiCaptions::~TxBiCaptions()
{
    // The control outlives this part of itself for a moment; no event may reach the pairs then.
    delete m_watcher;
}

void TxBiCaptions::setCaptionA(const QString& caption)
{
    m_captionA = caption;
    if (m_self->isRightToLeft())
        showCaption(caption);
}

void TxBiCaptions::setCaptionE(const QString& caption)
{
    m_captionE = caption;
    if (!m_self->isRightToLeft())
        showCaption(caption);
}

QFont TxBiCaptions::fontA() const
{
    return m_fontA.value_or(m_self->font());
}

QFont TxBiCaptions::fontE() const
{
    return m_fontE.value_or(m_self->font());
}

void TxBiCaptions::setFontA(const QFont& font)
{
    m_fontA = font;
    if (m_self->isRightToLeft())
        showCaptionFont(m_fontA);
}

void TxBiCaptions::setFontE(const QFont& font)
{
    m_fontE = font;
    if (!m_self->isRightToLeft())
        showCaptionFont(m_fontE);
}

void TxBiCaptions::setHintA(const QString& hint)
{
    m_hintA = hint;
    if (m_self->isRightToLeft())
        showHint(hint);
}

void TxBiCaptions::setHintE(const QString& hint)
{
    m_hintE = hint;
    if (!m_self->isRightToLeft())
        showHint(hint);
}

void TxBiCaptions::showCaptionFont(const std::optional<QFont>& font)
{
    // An unset font carries no resolved attributes, so setting it hands the font back to the parent.
    m_self->setFont(font.value_or(QFont()));
}

void TxBiCaptions::showHint(const QString& hint)
{
    m_self->setToolTip(hint);
}

void TxBiCaptions::refreshHint()
{
    showHint(m_self->isRightToLeft() ? m_hintA : m_hintE);
}

void TxBiCaptions::directionChanged()
{
    const bool arabic = m_self->isRightToLeft();
    const QString& caption = arabic ? m_captionA : m_captionE;
    // A control designed in one language may have no caption in the other: it keeps what it shows.
    if (!caption.trimmed().isEmpty()) {
        showCaption(caption);
        showCaptionFont(arabic ? m_fontA : m_fontE);
    }
    showHint(arabic ? m_hintA : m_hintE);
}

void TxBiCaptions::firstShown()
{
    // Built by now, a control takes the font of the language in force, whatever its own direction.
    // Its window shows it before the window itself, so a language change at the window's first
    // showing comes after this.
    if (m_fontTaken)
        return;
    m_fontTaken = true;
    const std::optional<QFont>& font = IsRightToLeft() ? m_fontA : m_fontE;
    if (font)
        showCaptionFont(font);
}
