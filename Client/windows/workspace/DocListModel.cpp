/*
 * A flat table model over a vector of DocListItem, one row per document, with one column per
 * caption and each cell's text taken from the item's texts list. setItems and setCaptions reset
 * the views, setIconSize refreshes the icons, and sortByColumn reorders rows in place. During a
 * sort, persistent indexes follow their rows by document id. Dragging rows produces
 * newline-separated document ids under the model's own MIME type.
 */
#include "DocListModel.h"

#include "DocWorkspaceRules.h"
#include "FileTypeIcons.h"

#include <QMimeData>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

DocListModel::DocListModel(QObject* parent) : QAbstractTableModel(parent) {}

void DocListModel::setItems(std::vector<DocListItem> items)
{
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

const DocListItem* DocListModel::item(int row) const
{
    return row >= 0 && row < int(m_items.size()) ? &m_items[size_t(row)] : nullptr;
}

int DocListModel::rowOf(qint32 docId) const
{
    // This is a linear scan that returns the first row with the id, or -1 when no row has it.
    for (size_t r = 0; r < m_items.size(); ++r) {
        if (m_items[r].docId == docId)
            return int(r);
    }
    return -1;
}

void DocListModel::setCaptions(const QStringList& captions)
{
    // A change in the number of captions changes the column count, which needs a full reset. With
    // the same count, only the headers are redrawn.
    if (captions.size() != m_captions.size()) {
        beginResetModel();
        m_captions = captions;
        endResetModel();
        return;
    }
    m_captions = captions;
    if (!captions.isEmpty())
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(captions.size()) - 1);
}

void DocListModel::setIconSize(int size)
{
    m_iconSize = size;
    // Views are told that column 0's decoration changed for every row. The empty case is skipped
    // because index(-1, 0) would be invalid.
    if (!m_items.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

void DocListModel::sortByColumn(int column, bool ascending)
{
    if (column < 0 || column >= columnCount())
        return;
    const QString format = ShortDateFormat();
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are remembered by each row's document id before the sort and mapped back
    // afterwards. If two items share an id, the hash keeps the later row, so both indexes land
    // there.
    const QModelIndexList before = persistentIndexList();
    std::vector<qint32> ids;
    ids.reserve(size_t(before.size()));
    for (const QModelIndex& i : before)
        ids.push_back(m_items[size_t(i.row())].docId);
    // A stable sort keeps ties in their previous order. Descending order compares with k > 0
    // rather than reversing the list, so ties stay stable there too. For example, texts
    // "b","a","b" sorted descending give the two "b" rows first, in their original order.
    std::stable_sort(m_items.begin(), m_items.end(), [&](const DocListItem& a, const DocListItem& b) {
        // A missing column text compares as an empty string.
        const int k = CompareListTexts(a.texts.value(column), b.texts.value(column), format);
        return ascending ? k < 0 : k > 0;
    });
    QHash<qint32, int> rows;
    for (size_t r = 0; r < m_items.size(); ++r)
        rows.insert(m_items[r].docId, int(r));
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(rows.value(ids[size_t(i)]), before[i].column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int DocListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

int DocListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_captions.size());
}

QVariant DocListModel::data(const QModelIndex& index, int role) const
{
    const DocListItem* it = item(index.row());
    if (!it || !index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return it->texts.value(index.column());
    case Qt::DecorationRole:
        if (index.column() == ColName)
            return FileTypeIcon(it->docType, m_iconSize);
        return {};
    case Qt::UserRole:
        return it->docId;
    case TypeRole:
        return it->docType;
    default:
        return {};
    }
}

QVariant DocListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_captions.value(section);
    return {};
}

Qt::ItemFlags DocListModel::flags(const QModelIndex& index) const
{
    // The root index accepts drops, so documents can be dropped on the empty area of a view.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QString DocListModel::documentsMimeType()
{
    return u"application/x-vellumex-documents"_s;
}

QStringList DocListModel::mimeTypes() const
{
    return {documentsMimeType()};
}

QMimeData* DocListModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList ids;
    for (const QModelIndex& i : indexes) {
        // Only the name column contributes an id, so a row selected across several columns yields
        // its id once.
        if (const DocListItem* it = item(i.row()); it && i.column() == ColName)
            ids.append(QString::number(it->docId));
    }
    auto* mime = new QMimeData;
    // Ids are written as UTF-8 decimal text, one per line, for example "7\n12" for documents 7 and
    // 12. With no name-column index, the data is empty but a MIME object is still returned.
    mime->setData(documentsMimeType(), ids.join(u'\n').toUtf8());
    return mime;
}
