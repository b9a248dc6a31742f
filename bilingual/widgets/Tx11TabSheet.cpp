/*
 * Adds the page to its tab widget on creation and keeps its caption in that tab's text, found by
 * the page's current index, so a moved tab stays matched.
 */
#include "Tx11TabSheet.h"

#include <QTabWidget>

Tx11TabSheet::Tx11TabSheet(QTabWidget* pageControl)
    : QWidget(pageControl), TxBiCaptions(this), m_pageControl(pageControl)
{
    pageControl->addTab(this, QString());
}

Tx11TabSheet::Tx11TabSheet(const QString& captionA, const QString& captionE, QTabWidget* pageControl)
    : Tx11TabSheet(pageControl)
{
    setCaptionA(captionA);
    setCaptionE(captionE);
}

QString Tx11TabSheet::caption() const
{
    // Empty once the tab widget is gone.
    return m_pageControl ? m_pageControl->tabText(m_pageControl->indexOf(this)) : QString();
}

void Tx11TabSheet::showCaption(const QString& caption)
{
    if (m_pageControl)
        m_pageControl->setTabText(m_pageControl->indexOf(this), caption);
}
