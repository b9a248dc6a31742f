#pragma once

#include <QFont>
#include <QString>

#include <optional>

class QEvent;
class QObject;
class QWidget;

// The caption, hint and font pairs a bilingual control keeps besides the caption, hint and font it
// shows, and the rule that shows one of each pair. A control class derives from its Qt widget and
// from this; it only says where a caption goes. Direction changes and the first showing reach the
// pairs through an event filter on the control, so the control classes need no event overrides.
class TxBiCaptions
{
public:
    TxBiCaptions(const TxBiCaptions&) = delete;
    TxBiCaptions& operator=(const TxBiCaptions&) = delete;

    QString captionA() const { return m_captionA; }
    QString captionE() const { return m_captionE; }
    void setCaptionA(const QString& caption);
    void setCaptionE(const QString& caption);
    // A font of a pair that was never set reads as the control's current font and, when applied,
    // lets the control inherit its parent's font again.
    QFont fontA() const;
    QFont fontE() const;
    void setFontA(const QFont& font);
    void setFontE(const QFont& font);
    QString hintA() const { return m_hintA; }
    QString hintE() const { return m_hintE; }
    void setHintA(const QString& hint);
    void setHintE(const QString& hint);

protected:
    explicit TxBiCaptions(QWidget* self);
    virtual ~TxBiCaptions();

    // Puts a caption on show: the text, title or tab text of the control.
    virtual void showCaption(const QString& caption) = 0;
    virtual void showCaptionFont(const std::optional<QFont>& font);
    // Puts a hint on show; only the buttons keep hints.
    virtual void showHint(const QString& hint);

    // Shows the hint of the control's own direction again, after something it depends on changed.
    void refreshHint();

private:
    class Watcher;
    friend class Watcher;

    void directionChanged();
    void firstShown();

    QWidget* m_self;
    QObject* m_watcher = nullptr;
    QString m_captionA;
    QString m_captionE;
    QString m_hintA;
    QString m_hintE;
    std::optional<QFont> m_fontA;
    std::optional<QFont> m_fontE;
    bool m_fontTaken = false;
};
