#pragma once

#include <QPointer>
#include <QString>

#include <vector>

class QAction;
class QDataStream;
class QWidget;

// The bilingual caption of one menu item, bound to the live item by its name.
struct TxMenuItemRec
{
    QPointer<QAction> MenuItem; // a QAction, or the menuAction() of a QMenu
    QString ItemName;
    QString CapA;
    QString CapE;
};

// The bilingual captions of one window's menu items. A menu item is a named QAction, or a named
// QMenu standing for its menuAction(); separators and nameless items have no captions.
class TxBiMenuItems final
{
public:
    const std::vector<TxMenuItemRec>& items() const { return m_items; }
    void Add(const QString& itemName, const QString& capA, const QString& capE);
    void Clear() { m_items.clear(); }

    // Binds every record to the window's menu item of its name; a record whose item is not found
    // stays unbound.
    void ResolveMenuItems(QWidget* window);
    // Shows CapA (Arabic) or CapE on every bound item.
    void UpdateAllMenus(bool arabic);
    // Gathers the window's named menu items: a new item gets a record with its current caption
    // in both languages; a known one has its name and the caption of the window's language
    // refreshed; records whose item is gone or nameless are dropped.
    void GetAllMenuItems(QWidget* window, bool arabic);

    // The stored form: the record count, then each record's name, Arabic and English caption.
    void writeItems(QDataStream& out) const;
    void readItems(QDataStream& in);

private:
    std::vector<TxMenuItemRec> m_items;
};
