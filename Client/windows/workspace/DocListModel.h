#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

// One item of the document list: the texts of its columns (the name first) and what the commands
// read of its row.
struct DocListItem
{
    qint32 docId = 0;
    qint32 folderId = 0;
    int docType = 0;
    int statusId = 0;
    int locked = 0;
    QString name;
    QString path;
    QStringList texts; // one per column
};

// The document list of the workspace as an item model: the six fixed columns (name, size, version,
// status, user, document id) and the class-field columns after them. Items are set all at once, so
// a folder of thousands of documents is one reset, not thousands of insertions; sorting reorders
// them in place with the list's comparison.
class DocListModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        ColName = 0,
        ColSize = 1,
        ColVersion = 2,
        ColStatus = 3,
        ColUser = 4,
        ColDocId = 5,
        FixedColumns = 6,
    };
    // The item's document id (Qt::UserRole) and its file type (TypeRole).
    static constexpr int TypeRole = Qt::UserRole + 1;

    explicit DocListModel(QObject* parent = nullptr);

    void setItems(std::vector<DocListItem> items);
    const std::vector<DocListItem>& items() const { return m_items; }
    const DocListItem* item(int row) const;
    int rowOf(qint32 docId) const;

    // The captions of every column; the number of captions is the number of columns.
    void setCaptions(const QStringList& captions);
    QStringList captions() const { return m_captions; }
    // Icon size of the decoration: 24 (small set) or 48 (large set).
    void setIconSize(int size);

    // Orders the items by a column's texts with the list's comparison, ascending or descending.
    void sortByColumn(int column, bool ascending);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    // The type of a drag of documents out of the list (their ids, one per line).
    static QString documentsMimeType();

private:
    std::vector<DocListItem> m_items;
    QStringList m_captions;
    int m_iconSize = 24;
};
