#pragma once

#include "TxBiCaptions.h"

#include <QPointer>
#include <QWidget>

class QTabWidget;

// A page of a QTabWidget whose tab text is a caption pair. The page adds itself to the tab widget.
class Tx11TabSheet final : public QWidget, public TxBiCaptions
{
    Q_OBJECT
    Q_PROPERTY(QString _Caption_a READ captionA WRITE setCaptionA)
    Q_PROPERTY(QString _Caption_e READ captionE WRITE setCaptionE)
    Q_PROPERTY(QFont _Font_a READ fontA WRITE setFontA)
    Q_PROPERTY(QFont _Font_e READ fontE WRITE setFontE)

public:
    explicit Tx11TabSheet(QTabWidget* pageControl);
    Tx11TabSheet(const QString& captionA, const QString& captionE, QTabWidget* pageControl);

    QTabWidget* pageControl() const { return m_pageControl; }
    QString caption() const;

protected:
    void showCaption(const QString& caption) override;

private:
    QPointer<QTabWidget> m_pageControl;
};
