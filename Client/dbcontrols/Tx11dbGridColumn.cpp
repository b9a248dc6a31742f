/*
 * Keeps what a grid column shows now beside its Arabic and English pairs, and switches the shown
 * values to one language on demand. Setters of shown values emit changed and setters of pairs emit
 * pairChanged. The column forwards both signals of its title and the pairChanged of its bidi
 * field, so a listener on the column alone hears every change. The column's applyLanguage takes
 * the field, font and alignment of the chosen language from the bidi field, then lets the title
 * take its caption and font, and emits changed last.
 */
#include "Tx11dbGridColumn.h"

void TxColumnTitle::setCaption(const QString& caption)
{
    m_caption = caption;
    Q_EMIT changed();
}

void TxColumnTitle::setFont(const QFont& font)
{
    m_font = font;
    Q_EMIT changed();
}

void TxColumnTitle::setCaptionA(const QString& caption)
{
    m_captionA = caption;
    Q_EMIT pairChanged();
}

void TxColumnTitle::setCaptionE(const QString& caption)
{
    m_captionE = caption;
    Q_EMIT pairChanged();
}

void TxColumnTitle::setFontA(const QFont& font)
{
    m_fontA = font;
    Q_EMIT pairChanged();
}

void TxColumnTitle::setFontE(const QFont& font)
{
    m_fontE = font;
    Q_EMIT pairChanged();
}

void TxColumnTitle::applyLanguage(bool arabic)
{
    // An empty caption for the language leaves the shown caption and font untouched and emits
    // nothing, so a column without that pair keeps its title.
    const QString& caption = arabic ? m_captionA : m_captionE;
    if (caption.isEmpty())
        return;
    m_caption = caption;
    // The optional is copied as it is, so a language font never set clears the shown font back to
    // unset rather than keeping the old one.
    m_font = arabic ? m_fontA : m_fontE;
    Q_EMIT changed();
}

void TxBiDiField::setFieldNameA(const QString& field)
{
    m_fieldNameA = field;
    // The title's pair has its own signal; this one follows it, so the grid sees both.
    if (m_title->captionA().isEmpty())
        m_title->setCaptionA(field);
    Q_EMIT pairChanged();
}

void TxBiDiField::setFieldNameE(const QString& field)
{
    m_fieldNameE = field;
    Q_EMIT pairChanged();
}

void TxBiDiField::setFontA(const QFont& font)
{
    m_fontA = font;
    Q_EMIT pairChanged();
}

void TxBiDiField::setFontE(const QFont& font)
{
    m_fontE = font;
    Q_EMIT pairChanged();
}

void TxBiDiField::setAlignA(Qt::Alignment alignment)
{
    m_alignA = alignment;
    Q_EMIT pairChanged();
}

void TxBiDiField::setAlignE(Qt::Alignment alignment)
{
    m_alignE = alignment;
    Q_EMIT pairChanged();
}

// Both parts are children of the column and die with it; m_title is declared before m_biDiField,
// so it exists when the bidi field is given it.
Tx11dbGridColumn::Tx11dbGridColumn(QObject* parent)
    : QObject(parent), m_title(new TxColumnTitle(this)), m_biDiField(new TxBiDiField(this, m_title))
{
    // Forwarding the parts' signals lets a listener connect to the column alone.
    connect(m_title, &TxColumnTitle::changed, this, &Tx11dbGridColumn::changed);
    connect(m_title, &TxColumnTitle::pairChanged, this, &Tx11dbGridColumn::pairChanged);
    connect(m_biDiField, &TxBiDiField::pairChanged, this, &Tx11dbGridColumn::pairChanged);
}

void Tx11dbGridColumn::setFieldName(const QString& field)
{
    m_fieldName = field;
    Q_EMIT changed();
}

void Tx11dbGridColumn::setFont(const QFont& font)
{
    m_font = font;
    Q_EMIT changed();
}

void Tx11dbGridColumn::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    Q_EMIT changed();
}

void Tx11dbGridColumn::setColor(const QColor& color)
{
    m_color = color;
    Q_EMIT changed();
}

void Tx11dbGridColumn::setWidth(int width)
{
    m_width = width;
    Q_EMIT changed();
}

void Tx11dbGridColumn::applyLanguage(bool arabic)
{
    // An empty field name for the language keeps the field shown now.
    const QString& field = arabic ? m_biDiField->fieldNameA() : m_biDiField->fieldNameE();
    if (!field.isEmpty())
        m_fieldName = field;
    // Unlike the field, the font is taken even when unset, which puts the grid's own font back in
    // force.
    m_font = m_biDiField->fontOf(arabic);
    // Alignment is always taken; a pair never set still holds its default of left and vertically
    // centred.
    m_alignment = arabic ? m_biDiField->alignA() : m_biDiField->alignE();
    m_title->applyLanguage(arabic);
    // The title's applyLanguage may already have emitted changed through the forwarding, so a
    // listener can hear changed twice for one switch.
    Q_EMIT changed();
}
