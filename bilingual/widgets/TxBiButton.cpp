#include "TxBiButton.h"

#include <QAbstractButton>
#include <QMenu>
#include <QShortcut>

TxBiButton::TxBiButton(QAbstractButton* self) : TxBiCaptions(self), m_button(self)
{
    QObject::connect(self, &QAbstractButton::pressed, self, [this] { pressed(); });
}

void TxBiButton::setPopupMenu(QMenu* menu)
{
    m_menu = menu;
}

void TxBiButton::setHotKey(const QKeySequence& key)
{
    m_hotKey = key;
    delete m_shortcut;
    m_shortcut = nullptr;
    if (!key.isEmpty()) {
        // Tied to the button, so the key works while the button's window is active and the button
        // can be used, and goes with the button.
        m_shortcut = new QShortcut(key, m_button);
        QObject::connect(m_shortcut, &QShortcut::activated, m_button, [this] { hotKeyActivated(); });
    }
    refreshHint();
}

void TxBiButton::showHint(const QString& hint)
{
    m_button->setToolTip(hint.isEmpty() ? m_hotKey.toString(QKeySequence::NativeText) : hint);
}

QPoint TxBiButton::popupMenuPosition(const QSize& menuSize) const
{
    const QPoint bottomLeft = m_button->mapToGlobal(QPoint(0, m_button->height()));
    if (m_button->isRightToLeft())
        return {bottomLeft.x() + m_button->width() - menuSize.width(), bottomLeft.y()};
    return bottomLeft;
}

void TxBiButton::openPopupMenu()
{
    if (!m_menu)
        return;
    m_menu->setLayoutDirection(m_button->layoutDirection());
    m_menu->ensurePolished();
    m_menu->popup(popupMenuPosition(m_menu->sizeHint()));
}

void TxBiButton::pressed()
{
    beforeAction();
    if (!m_menu)
        return;
    // No longer down, the button does not click on release: the menu stands for its action.
    m_button->setDown(false);
    openPopupMenu();
}

void TxBiButton::hotKeyActivated()
{
    if (!m_button->isEnabled())
        return;
    if (m_menu) {
        beforeAction();
        openPopupMenu();
    } else {
        m_button->click();
    }
}
