#pragma once

#include "TxBiCaptions.h"

#include <QKeySequence>
#include <QMenu>
#include <QPointer>

class QAbstractButton;
class QPoint;
class QShortcut;
class QSize;

// What the bilingual buttons add to their pairs: a popup menu that the button opens, just below
// itself and from its leading edge, instead of acting; and a hot key that presses the button from
// anywhere in its window and serves as its hint while it has none.
class TxBiButton : public TxBiCaptions
{
public:
    QMenu* popupMenu() const { return m_menu; }
    void setPopupMenu(QMenu* menu);
    QKeySequence hotKey() const { return m_hotKey; }
    void setHotKey(const QKeySequence& key);

    // The global position of the top-left corner of a popup menu of that size: below the button,
    // right edges together when the button is right-to-left, left edges together otherwise.
    QPoint popupMenuPosition(const QSize& menuSize) const;
    void openPopupMenu();

protected:
    explicit TxBiButton(QAbstractButton* self);

    void showHint(const QString& hint) override;
    // Runs when the button is pressed, before it opens its menu or acts.
    virtual void beforeAction() {}

private:
    void pressed();
    void hotKeyActivated();

    QAbstractButton* m_button;
    QPointer<QMenu> m_menu;
    QKeySequence m_hotKey;
    QShortcut* m_shortcut = nullptr;
};
