#pragma once

#include <QColor>
#include <QFont>
#include <QObject>

#include <optional>

// The input language a grid column asks for. Kept with the column for window definitions; the
// client does not switch input layouts.
enum class TxColumnKeyboard
{
    kxSystem,
    kxArabic,
    kxEnglish,
    kxBiDiMode,
};

// Whether a grid column's editor has a button that raises the grid's EditButtonClick.
enum class TxColumnButtonStyle
{
    cbsAuto,
    cbsEllipsis,
};

// The title of a grid column: the caption and font shown, and a pair of each.
class TxColumnTitle final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(QFont Font READ font WRITE setFont)
    Q_PROPERTY(QString _Caption_a READ captionA WRITE setCaptionA)
    Q_PROPERTY(QString _Caption_e READ captionE WRITE setCaptionE)
    Q_PROPERTY(QFont _Font_a READ fontA WRITE setFontA)
    Q_PROPERTY(QFont _Font_e READ fontE WRITE setFontE)

public:
    explicit TxColumnTitle(QObject* parent) : QObject(parent) {}

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    // A font never set reads as the default font and leaves the grid's own in force.
    QFont font() const { return m_font.value_or(QFont()); }
    const std::optional<QFont>& shownFont() const { return m_font; }
    void setFont(const QFont& font);
    QString captionA() const { return m_captionA; }
    void setCaptionA(const QString& caption);
    QString captionE() const { return m_captionE; }
    void setCaptionE(const QString& caption);
    QFont fontA() const { return m_fontA.value_or(QFont()); }
    void setFontA(const QFont& font);
    QFont fontE() const { return m_fontE.value_or(QFont()); }
    void setFontE(const QFont& font);

    // Shows the caption and font of a language, when that caption is not empty.
    void applyLanguage(bool arabic);

Q_SIGNALS:
    void changed();
    void pairChanged();

private:
    QString m_caption;
    std::optional<QFont> m_font;
    QString m_captionA;
    QString m_captionE;
    std::optional<QFont> m_fontA;
    std::optional<QFont> m_fontE;
};

// What a grid column shows in each language: the field, its font and its alignment.
class TxBiDiField final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString FieldName_a READ fieldNameA WRITE setFieldNameA)
    Q_PROPERTY(QString FieldName_e READ fieldNameE WRITE setFieldNameE)
    Q_PROPERTY(QFont Font_a READ fontA WRITE setFontA)
    Q_PROPERTY(QFont Font_e READ fontE WRITE setFontE)
    Q_PROPERTY(int Align_a READ alignAValue WRITE setAlignAValue)
    Q_PROPERTY(int Align_e READ alignEValue WRITE setAlignEValue)
    Q_PROPERTY(int Keyboard READ keyboardValue WRITE setKeyboardValue)

public:
    TxBiDiField(QObject* parent, TxColumnTitle* title) : QObject(parent), m_title(title) {}

    QString fieldNameA() const { return m_fieldNameA; }
    // Also gives the title its Arabic caption while it has none.
    void setFieldNameA(const QString& field);
    QString fieldNameE() const { return m_fieldNameE; }
    void setFieldNameE(const QString& field);
    QFont fontA() const { return m_fontA.value_or(QFont()); }
    void setFontA(const QFont& font);
    QFont fontE() const { return m_fontE.value_or(QFont()); }
    void setFontE(const QFont& font);
    const std::optional<QFont>& fontOf(bool arabic) const { return arabic ? m_fontA : m_fontE; }
    Qt::Alignment alignA() const { return m_alignA; }
    void setAlignA(Qt::Alignment alignment);
    Qt::Alignment alignE() const { return m_alignE; }
    void setAlignE(Qt::Alignment alignment);
    TxColumnKeyboard keyboard() const { return m_keyboard; }
    void setKeyboard(TxColumnKeyboard keyboard) { m_keyboard = keyboard; }

    int alignAValue() const { return int(m_alignA); }
    void setAlignAValue(int alignment) { setAlignA(Qt::Alignment(alignment)); }
    int alignEValue() const { return int(m_alignE); }
    void setAlignEValue(int alignment) { setAlignE(Qt::Alignment(alignment)); }
    int keyboardValue() const { return static_cast<int>(m_keyboard); }
    void setKeyboardValue(int keyboard) { m_keyboard = static_cast<TxColumnKeyboard>(keyboard); }

Q_SIGNALS:
    void pairChanged();

private:
    TxColumnTitle* m_title;
    QString m_fieldNameA;
    QString m_fieldNameE;
    std::optional<QFont> m_fontA;
    std::optional<QFont> m_fontE;
    Qt::Alignment m_alignA = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment m_alignE = Qt::AlignLeft | Qt::AlignVCenter;
    TxColumnKeyboard m_keyboard = TxColumnKeyboard::kxSystem;
};

// One column of a Tx11dbGrid: the field it shows now, how, and its pairs for both languages
// (Title and _BiDiField). The grid applies the pairs of its direction whenever either changes.
class Tx11dbGridColumn final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ fieldName WRITE setFieldName)
    Q_PROPERTY(QFont Font READ font WRITE setFont)
    Q_PROPERTY(int Alignment READ alignmentValue WRITE setAlignmentValue)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(int ButtonStyle READ buttonStyleValue WRITE setButtonStyleValue)
    Q_PROPERTY(bool ReadOnly READ readOnly WRITE setReadOnly)
    Q_PROPERTY(TxColumnTitle* Title READ title CONSTANT)
    Q_PROPERTY(TxBiDiField* _BiDiField READ biDiField CONSTANT)

public:
    explicit Tx11dbGridColumn(QObject* parent = nullptr);

    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString& field);
    QFont font() const { return m_font.value_or(QFont()); }
    const std::optional<QFont>& shownFont() const { return m_font; }
    void setFont(const QFont& font);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    // Invalid: the grid's base colour.
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // 0: as wide as the contents.
    int width() const { return m_width; }
    void setWidth(int width);
    TxColumnButtonStyle buttonStyle() const { return m_buttonStyle; }
    void setButtonStyle(TxColumnButtonStyle style) { m_buttonStyle = style; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    TxColumnTitle* title() const { return m_title; }
    TxBiDiField* biDiField() const { return m_biDiField; }

    int alignmentValue() const { return int(m_alignment); }
    void setAlignmentValue(int alignment) { setAlignment(Qt::Alignment(alignment)); }
    int buttonStyleValue() const { return static_cast<int>(m_buttonStyle); }
    void setButtonStyleValue(int style) { m_buttonStyle = static_cast<TxColumnButtonStyle>(style); }

    // Takes the field (when named), font and alignment of a language, then the title's caption and
    // font of that language (when the caption is not empty).
    void applyLanguage(bool arabic);

Q_SIGNALS:
    // Something shown changed.
    void changed();
    // A pair of the title or of _BiDiField changed.
    void pairChanged();

private:
    QString m_fieldName;
    std::optional<QFont> m_font;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor m_color;
    int m_width = 0;
    TxColumnButtonStyle m_buttonStyle = TxColumnButtonStyle::cbsAuto;
    bool m_readOnly = false;
    TxColumnTitle* m_title;
    TxBiDiField* m_biDiField;
};
