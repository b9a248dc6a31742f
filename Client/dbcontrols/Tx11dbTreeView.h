#pragma once

#include "TxDataSource.h"

#include <QIcon>
#include <QTreeWidget>

class TxDataLink;
enum class TxDataEvent;

// A tree of the rows of a self-referencing dataset: each row names its own id and its parent's (0
// for a top-level row), and its node shows the title of the tree's language and carries the row's
// id as data (Qt::UserRole). The tree is built afresh whenever the rows are read again; a parent
// that comes after its child in the rows is brought forward, and a row whose parent is missing is
// left out with everything below it. The selected node and the current row follow each other.
class Tx11dbTreeView final : public QTreeWidget
{
    Q_OBJECT
    Q_PROPERTY(TxDataSource* _DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString _Node_id READ nodeIdField WRITE setNodeIdField)
    Q_PROPERTY(QString _Parent_id READ parentIdField WRITE setParentIdField)
    Q_PROPERTY(QString _NodeText_a READ nodeTextFieldA WRITE setNodeTextFieldA)
    Q_PROPERTY(QString _NodeText_e READ nodeTextFieldE WRITE setNodeTextFieldE)
    Q_PROPERTY(bool _ShowKey READ showKey WRITE setShowKey)

public:
    explicit Tx11dbTreeView(QWidget* parent = nullptr);

    TxDataSource* dataSource() const;
    void setDataSource(TxDataSource* source);
    QString nodeIdField() const { return m_nodeId; }
    void setNodeIdField(const QString& field);
    QString parentIdField() const { return m_parentId; }
    void setParentIdField(const QString& field);
    QString nodeTextFieldA() const { return m_nodeTextA; }
    void setNodeTextFieldA(const QString& field);
    QString nodeTextFieldE() const { return m_nodeTextE; }
    void setNodeTextFieldE(const QString& field);
    bool showKey() const { return m_showKey; }
    void setShowKey(bool show);
    // A closed and an open folder, say: every node shows the first, an expanded one the second.
    void setNodeImages(const QIcon& collapsed, const QIcon& expanded);

    // Selects the node of that id; false when the tree has none.
    bool SelectItem(int id);
    // The number of ids that follow, then the ids from the top-level ancestor down to the node;
    // just {0} when the tree has no node of that id.
    QList<int> GetNodePath(int id) const;
    QTreeWidgetItem* nodeOf(int id) const;
    static int nodeId(const QTreeWidgetItem* item);

    // Builds the tree from the rows as they are now.
    void rebuild();

protected:
    void changeEvent(QEvent* event) override;

private:
    void dataEvent(TxDataEvent event);
    void nodeSelected(QTreeWidgetItem* item);
    void selectCurrentRow();
    void rereadCurrentTitle();
    QString titleField() const;
    QString nodeText(qint64 id, const QString& title) const;

    TxDataLink* m_link;
    QString m_nodeId;
    QString m_parentId;
    QString m_nodeTextA;
    QString m_nodeTextE;
    bool m_showKey = false;
    QIcon m_collapsedImage;
    QIcon m_expandedImage;
    bool m_building = false;
    bool m_following = false; // moving the dataset or the selection after the other
    TxDataSetState m_lastState = TxDataSetState::Inactive;
};
