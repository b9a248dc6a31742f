#include "Tx11dbTreeView.h"

#include "Abortable.h"
#include "TxDataLink.h"

#include <QEvent>
#include <QHash>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace {

// One row as the tree reads it.
struct NodeEntry
{
    qint64 parentId = 0;
    qint64 id = 0;
    QString title;
};

// The rows in tree order, whatever order they were read in: the top-level rows in row order, each
// followed by its descendants, children in row order. A child goes under the first node of its
// parent's id; a row whose ancestry leads to no top-level row (a missing parent, a cycle, a row
// that is its own parent) is left out, and so are its descendants.
struct TreeOrder
{
    explicit TreeOrder(const std::vector<NodeEntry>& entries)
    {
        QHash<qint64, std::vector<int>> children;
        children.reserve(qsizetype(entries.size()));
        for (int i = 0; i < int(entries.size()); ++i) {
            if (entries[size_t(i)].id != entries[size_t(i)].parentId || entries[size_t(i)].parentId == 0)
                children[entries[size_t(i)].parentId].push_back(i);
        }
        QSet<qint64> placed; // ids whose children have their place
        // Depth first, so that every node is followed by its descendants.
        std::vector<std::pair<int, int>> stack; // entry, its parent's position in `order` (-1: top)
        const std::vector<int> tops = children.value(0);
        for (auto it = tops.rbegin(); it != tops.rend(); ++it)
            stack.emplace_back(*it, -1);
        while (!stack.empty()) {
            const auto [entry, parent] = stack.back();
            stack.pop_back();
            const int at = int(order.size());
            order.emplace_back(entry, parent);
            const qint64 id = entries[size_t(entry)].id;
            if (placed.contains(id))
                continue;
            placed.insert(id);
            const std::vector<int> below = children.value(id);
            for (auto it = below.rbegin(); it != below.rend(); ++it)
                stack.emplace_back(*it, at);
        }
    }

    std::vector<std::pair<int, int>> order; // entry, its parent's position here (-1: top level)
};

} // namespace

Tx11dbTreeView::Tx11dbTreeView(QWidget* parent)
    : QTreeWidget(parent),
      m_link(new TxDataLink(this, [this](TxDataEvent event, const QString&) { dataEvent(event); }))
{
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { nodeSelected(current); });
    // While the tree is built its nodes already carry the picture of their state.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (!m_building && (!m_collapsedImage.isNull() || !m_expandedImage.isNull()))
            item->setIcon(0, m_expandedImage);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (!m_building && (!m_collapsedImage.isNull() || !m_expandedImage.isNull()))
            item->setIcon(0, m_collapsedImage);
    });
}

TxDataSource* Tx11dbTreeView::dataSource() const
{
    return m_link->dataSource();
}

void Tx11dbTreeView::setDataSource(TxDataSource* source)
{
    m_link->setDataSource(source);
}

void Tx11dbTreeView::setNodeIdField(const QString& field)
{
    m_nodeId = field;
    rebuild();
}

void Tx11dbTreeView::setParentIdField(const QString& field)
{
    m_parentId = field;
    rebuild();
}

void Tx11dbTreeView::setNodeTextFieldA(const QString& field)
{
    m_nodeTextA = field;
    rebuild();
}

void Tx11dbTreeView::setNodeTextFieldE(const QString& field)
{
    m_nodeTextE = field;
    rebuild();
}

void Tx11dbTreeView::setShowKey(bool show)
{
    m_showKey = show;
    rebuild();
}

void Tx11dbTreeView::setNodeImages(const QIcon& collapsed, const QIcon& expanded)
{
    m_collapsedImage = collapsed;
    m_expandedImage = expanded;
    rebuild();
}

int Tx11dbTreeView::nodeId(const QTreeWidgetItem* item)
{
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

QTreeWidgetItem* Tx11dbTreeView::nodeOf(int id) const
{
    for (QTreeWidgetItemIterator it(const_cast<Tx11dbTreeView*>(this)); *it; ++it) {
        if (nodeId(*it) == id)
            return *it;
    }
    return nullptr;
}

bool Tx11dbTreeView::SelectItem(int id)
{
    QTreeWidgetItem* item = nodeOf(id);
    if (!item)
        return false;
    setCurrentItem(item);
    return true;
}

QList<int> Tx11dbTreeView::GetNodePath(int id) const
{
    QList<int> path;
    for (const QTreeWidgetItem* item = nodeOf(id); item; item = item->parent())
        path.prepend(nodeId(item));
    path.prepend(int(path.size()));
    return path;
}

QString Tx11dbTreeView::titleField() const
{
    return isRightToLeft() ? m_nodeTextA : m_nodeTextE;
}

QString Tx11dbTreeView::nodeText(qint64 id, const QString& title) const
{
    return m_showKey ? QString::number(id) + u": "_s + title : title;
}

void Tx11dbTreeView::rebuild()
{
    m_building = true;
    clear();
    TxDataSource* source = dataSource();
    if (source && source->isActive() && !source->isEmpty() && !m_nodeId.isEmpty()) {
        std::vector<NodeEntry> entries;
        const QString title = titleField();
        for (int r = 0; r < source->recordCount(); ++r) {
            // A row being inserted has no id yet; it joins the tree once stored.
            if (source->state() == TxDataSetState::Insert && r == source->recNo())
                continue;
            entries.push_back({source->value(r, m_parentId).toLongLong(),
                               source->value(r, m_nodeId).toLongLong(), source->value(r, title).toString()});
        }
        // The nodes are made and linked before the tree holds any of them, so that the view
        // takes them in at once.
        const TreeOrder tree(entries);
        const bool images = !m_collapsedImage.isNull() || !m_expandedImage.isNull();
        std::vector<QTreeWidgetItem*> items;
        items.reserve(tree.order.size());
        QList<QTreeWidgetItem*> tops;
        for (const auto& [entry, parent] : tree.order) {
            const NodeEntry& e = entries[size_t(entry)];
            auto* item = new QTreeWidgetItem;
            item->setText(0, nodeText(e.id, e.title));
            item->setData(0, Qt::UserRole, e.id);
            items.push_back(item);
            if (parent < 0)
                tops.append(item);
            else
                items[size_t(parent)]->addChild(item);
        }
        // The whole tree is expanded; a node without children shows as closed.
        if (images) {
            for (QTreeWidgetItem* item : items)
                item->setIcon(0, item->childCount() > 0 ? m_expandedImage : m_collapsedImage);
        }
        addTopLevelItems(tops);
        expandAll();
    }
    m_building = false;
    selectCurrentRow();
}

void Tx11dbTreeView::changeEvent(QEvent* event)
{
    QTreeWidget::changeEvent(event);
    // The titles are those of the tree's language.
    if (event->type() == QEvent::LayoutDirectionChange)
        rebuild();
}

void Tx11dbTreeView::dataEvent(TxDataEvent event)
{
    TxDataSource* source = dataSource();
    switch (event) {
    case TxDataEvent::ActiveChanged:
    case TxDataEvent::DataSetChanged:
        m_lastState = source ? source->state() : TxDataSetState::Inactive;
        rebuild();
        break;
    case TxDataEvent::RowChanged:
        selectCurrentRow();
        break;
    case TxDataEvent::StateChanged: {
        const TxDataSetState previous = m_lastState;
        m_lastState = source ? source->state() : TxDataSetState::Inactive;
        const bool started = m_lastState == TxDataSetState::Edit && previous == TxDataSetState::Browse;
        const bool ended = m_lastState == TxDataSetState::Browse &&
                           (previous == TxDataSetState::Edit || previous == TxDataSetState::Insert);
        if (started || ended)
            rereadCurrentTitle();
        break;
    }
    case TxDataEvent::FieldChanged:
        break;
    }
}

void Tx11dbTreeView::rereadCurrentTitle()
{
    TxDataSource* source = dataSource();
    if (!source || source->recNo() < 0)
        return;
    const QVariant id = source->fieldValue(m_nodeId);
    if (QTreeWidgetItem* item = nodeOf(id.toInt()))
        item->setText(0, nodeText(id.toLongLong(), source->fieldValue(titleField()).toString()));
}

void Tx11dbTreeView::selectCurrentRow()
{
    TxDataSource* source = dataSource();
    if (m_building || m_following || !source || source->recNo() < 0)
        return;
    QTreeWidgetItem* item = nodeOf(source->fieldValue(m_nodeId).toInt());
    if (!item || item == currentItem())
        return;
    m_following = true;
    setCurrentItem(item);
    m_following = false;
}

void Tx11dbTreeView::nodeSelected(QTreeWidgetItem* item)
{
    TxDataSource* source = dataSource();
    if (m_building || m_following || !item || !source || !source->isActive())
        return;
    const int row = source->locate(m_nodeId, nodeId(item));
    if (row < 0 || row == source->recNo())
        return;
    m_following = true;
    const bool moved = RunAbortable([&] { source->moveTo(row); });
    m_following = false;
    // The edit in progress was not let go: the selection goes back to its row once this change of
    // the selection is over.
    if (!moved)
        QMetaObject::invokeMethod(
            this, [this] { selectCurrentRow(); }, Qt::QueuedConnection);
}
