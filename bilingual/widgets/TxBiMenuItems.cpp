/*
 * Keeps a window's list of menu caption records in step with the window's live actions, and
 * switches their text between the Arabic and English captions. Every lookup goes through
 * namedMenuItems, which gathers named actions and the actions standing for named menus.
 * ResolveMenuItems binds records to those actions. GetAllMenuItems also adds, renames, refreshes
 * and drops records. UpdateAllMenus writes one caption onto each bound action. writeItems and
 * readItems keep only names and captions, so records read back stay unbound until ResolveMenuItems
 * or GetAllMenuItems runs.
 */
#include "TxBiMenuItems.h"

#include <QAction>
#include <QDataStream>
#include <QMenu>
#include <QWidget>

#include <algorithm>

namespace {

struct NamedItem
{
    QString name;
    QAction* action;
};

// Every named menu item of the window, in creation order.
std::vector<NamedItem> namedMenuItems(QWidget* window)
{
    std::vector<NamedItem> found;
    for (QAction* action : window->findChildren<QAction*>())
        if (!action->objectName().isEmpty() && !action->isSeparator())
            found.push_back({action->objectName(), action});
    // A menu whose action has a name of its own is skipped here, so the name recorded for it is
    // the one nameOf prefers.
    for (QMenu* menu : window->findChildren<QMenu*>()) {
        QAction* action = menu->menuAction();
        if (!menu->objectName().isEmpty() && action->objectName().isEmpty())
            found.push_back({menu->objectName(), action});
    }
    return found;
}

// Returns the first item of that name, or null when there is none. The pointer points into the
// vector and lives only as long as it does.
const NamedItem* findNamed(const std::vector<NamedItem>& named, const QString& name)
{
    const auto it =
        std::find_if(named.begin(), named.end(), [&](const NamedItem& n) { return n.name == name; });
    return it == named.end() ? nullptr : &*it;
}

// Gives the name a bound action answers to now: its own object name, else the name of the menu it
// opens, else empty. GetAllMenuItems drops records whose stored name no longer equals this.
QString nameOf(const QAction* action)
{
    if (!action->objectName().isEmpty())
        return action->objectName();
    if (auto* menu = action->menu<QMenu*>())
        return menu->objectName();
    return {};
}

} // namespace

void TxBiMenuItems::Add(const QString& itemName, const QString& capA, const QString& capE)
{
    // The record starts unbound. The same name may be added twice; ResolveMenuItems then binds
    // both records to the first item of that name.
    m_items.push_back({nullptr, itemName, capA, capE});
}

void TxBiMenuItems::ResolveMenuItems(QWidget* window)
{
    const std::vector<NamedItem> named = namedMenuItems(window);
    // Records that are already bound are looked up again too, so a record whose item was renamed
    // or removed becomes unbound.
    for (TxMenuItemRec& rec : m_items) {
        const NamedItem* item = findNamed(named, rec.ItemName);
        rec.MenuItem = item ? item->action : nullptr;
    }
}

void TxBiMenuItems::UpdateAllMenus(bool arabic)
{
    // MenuItem is a QPointer, so an action deleted since binding reads as null and is skipped.
    for (const TxMenuItemRec& rec : m_items)
        if (rec.MenuItem)
            rec.MenuItem->setText(arabic ? rec.CapA : rec.CapE);
}

void TxBiMenuItems::GetAllMenuItems(QWidget* window, bool arabic)
{
    // A bound record follows its item through a rename; an unbound one is looked up by name.
    const std::vector<NamedItem> named = namedMenuItems(window);
    for (TxMenuItemRec& rec : m_items) {
        if (rec.MenuItem)
            continue;
        if (const NamedItem* item = findNamed(named, rec.ItemName))
            rec.MenuItem = item->action;
    }
    // Example: a window has actions fileOpen and fileSave, and one record is bound to fileOpen.
    // fileOpen's record gets its name and the current language's caption refreshed, while fileSave
    // gets a new record holding its text as both CapA and CapE.
    for (const NamedItem& item : named) {
        const auto known = std::find_if(m_items.begin(), m_items.end(), [&](const TxMenuItemRec& rec) {
            return rec.MenuItem == item.action;
        });
        if (known == m_items.end()) {
            m_items.push_back({item.action, item.name, item.action->text(), item.action->text()});
            continue;
        }
        // Only the caption of the language now shown is taken from the item; the other keeps its
        // stored value.
        known->ItemName = item.name;
        (arabic ? known->CapA : known->CapE) = item.action->text();
    }
    // A record is dropped when it has no name, when its action is gone or was never found by name,
    // or when the action's current name differs from the stored one.
    std::erase_if(m_items, [](const TxMenuItemRec& rec) {
        return rec.ItemName.isEmpty() || !rec.MenuItem || nameOf(rec.MenuItem) != rec.ItemName;
    });
}

void TxBiMenuItems::writeItems(QDataStream& out) const
{
    // The count is written as qint32 so that readItems reads it back with the same width.
    out << qint32(m_items.size());
    for (const TxMenuItemRec& rec : m_items)
        out << rec.ItemName << rec.CapA << rec.CapE;
}

void TxBiMenuItems::readItems(QDataStream& in)
{
    m_items.clear();
    // count stays 0 on a short stream, and a negative count runs no loop, so both give an empty
    // list. Reading stops at the first stream error, and a half-read record is not kept.
    qint32 count = 0;
    in >> count;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        TxMenuItemRec rec;
        in >> rec.ItemName >> rec.CapA >> rec.CapE;
        if (in.status() == QDataStream::Ok)
            m_items.push_back(rec);
    }
}
