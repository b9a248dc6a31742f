#include "DbControlsFixture.h"
#include "Tx11dbTreeView.h"

#include <QCoreApplication>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The tree as text: each node's text, its children indented below it.
QStringList outline(const QTreeWidget& tree)
{
    QStringList lines;
    std::function<void(const QTreeWidgetItem*, int)> add = [&](const QTreeWidgetItem* item, int depth) {
        lines.append(QString(depth * 2, u' ') + item->text(0));
        for (int i = 0; i < item->childCount(); ++i)
            add(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        add(tree.topLevelItem(i), 0);
    return lines;
}

void bindFolders(Tx11dbTreeView& tree, TxDataSource& source)
{
    tree.setNodeIdField(u"Folder_id"_s);
    tree.setParentIdField(u"Parent_id"_s);
    tree.setNodeTextFieldA(u"Folder_Code"_s);
    tree.setNodeTextFieldE(u"Caption"_s);
    tree.setDataSource(&source);
}

} // namespace

// The folders come ordered by parent, so "March" (under folder 3) is read before its parent
// "Paid" (under folder 5). Folder 20 names a parent that does not exist.
TEST_P(DbControls, TreeBringsParentsForwardAndLeavesOrphansOut)
{
    for (const QString& row :
         {u"(3, 5, 'Paid', '0 . 1 . 1 . 1')"_s, u"(4, 3, 'March', '0 . 1 . 1 . 1 . 1')"_s,
          u"(20, 99, 'Lost', '9')"_s, u"(21, 20, 'Lost child', '9 . 1')"_s})
        ASSERT_TRUE(m_direct->Exec(
            u"INSERT INTO Folders (Folder_id, Parent_id, Caption, Folder_Code) VALUES "_s + row));
    TxDataSource& source = openSource(u"Folders"_s);
    ASSERT_LT(source.locate(u"Folder_id"_s, 4), source.locate(u"Folder_id"_s, 3));

    Tx11dbTreeView tree;
    tree.setShowKey(true);
    bindFolders(tree, source);
    EXPECT_EQ(outline(tree), (QStringList{u"1: Remote"_s, u"  5: Invoices"_s, u"    3: Paid"_s,
                                          u"      4: March"_s, u"  6: Secret"_s}));
    ASSERT_NE(tree.nodeOf(4), nullptr);
    EXPECT_EQ(Tx11dbTreeView::nodeId(tree.nodeOf(4)), 4);
    EXPECT_TRUE(tree.nodeOf(4)->parent()->isExpanded());
    EXPECT_EQ(tree.GetNodePath(4), (QList<int>{4, 1, 5, 3, 4}));
    EXPECT_EQ(tree.GetNodePath(1), (QList<int>{1, 1}));
    EXPECT_EQ(tree.GetNodePath(21), QList<int>{0});
    EXPECT_FALSE(tree.SelectItem(20));

    tree.setShowKey(false);
    EXPECT_EQ(tree.nodeOf(3)->text(0), u"Paid"_s);
    tree.setLayoutDirection(Qt::RightToLeft); // titles of the other language
    EXPECT_EQ(tree.nodeOf(3)->text(0), u"0 . 1 . 1 . 1"_s);
    EXPECT_TRUE(tree.nodeOf(3)->parent()->isExpanded());
}

// Two rows, in both orders, built from rows added to an empty dataset here: the parent is on top
// either way.
TEST_P(DbControls, TreeOfTwoRowsPutsTheParentOnTop)
{
    struct Row
    {
        int id;
        int parent;
        const char16_t* title;
    };
    const std::vector<std::vector<Row>> orders{{{2, 1, u"child"}, {1, 0, u"parent"}},
                                               {{1, 0, u"parent"}, {2, 1, u"child"}}};
    for (const std::vector<Row>& order : orders) {
        TxDataSource& source = openSource(u"Value_ListD"_s, u"99"_s);
        for (const Row& r : order) {
            source.append();
            source.setFieldValue(u"Row_id"_s, r.id);
            source.setFieldValue(u"List_id"_s, r.parent);
            source.setFieldValue(u"Row_data"_s, QString::fromUtf16(r.title));
            source.post();
        }
        Tx11dbTreeView tree;
        tree.setNodeIdField(u"Row_id"_s);
        tree.setParentIdField(u"List_id"_s);
        tree.setNodeTextFieldE(u"Row_data"_s);
        tree.setDataSource(&source);
        EXPECT_EQ(outline(tree), (QStringList{u"parent"_s, u"  child"_s})) << order.front().id;
    }
}

// Rows in any order give every row whose parents lead to a top-level row, children in row order;
// rows that lead nowhere (a cycle, a row that is its own parent) are left out.
TEST_P(DbControls, TreeOfRowsInAnyOrderKeepsEveryReachableRow)
{
    struct Row
    {
        int id;
        int parent;
        const char16_t* title;
    };
    const struct
    {
        const char* name;
        std::vector<Row> rows;
        QStringList outline;
    } cases[] = {
        {"grandchild, then the top, then the child",
         {{3, 2, u"grandchild"}, {1, 0, u"top"}, {2, 1, u"child"}},
         {u"top"_s, u"  child"_s, u"    grandchild"_s}},
        {"children before their parent keep their order",
         {{3, 1, u"second"}, {2, 1, u"first"}, {1, 0, u"top"}, {4, 0, u"other top"}},
         {u"top"_s, u"  second"_s, u"  first"_s, u"other top"_s}},
        {"a cycle and a row of its own",
         {{5, 6, u"cycle a"}, {6, 5, u"cycle b"}, {7, 7, u"self"}, {1, 0, u"top"}},
         {u"top"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TxDataSource& source = openSource(u"Value_ListD"_s, u"99"_s);
        for (const Row& r : c.rows) {
            source.append();
            source.setFieldValue(u"Row_id"_s, r.id);
            source.setFieldValue(u"List_id"_s, r.parent);
            source.setFieldValue(u"Row_data"_s, QString::fromUtf16(r.title));
            source.post();
        }
        Tx11dbTreeView tree;
        tree.setNodeIdField(u"Row_id"_s);
        tree.setParentIdField(u"List_id"_s);
        tree.setNodeTextFieldE(u"Row_data"_s);
        tree.setDataSource(&source);
        EXPECT_EQ(outline(tree), c.outline);
    }
}

TEST_P(DbControls, TreeSelectionAndCurrentRowFollowEachOther)
{
    TxDataSource& source = openSource(u"Folders"_s);
    Tx11dbTreeView tree;
    bindFolders(tree, source);
    EXPECT_EQ(Tx11dbTreeView::nodeId(tree.currentItem()), source.fieldValue(u"Folder_id"_s).toInt());

    EXPECT_TRUE(tree.SelectItem(6));
    EXPECT_EQ(source.fieldValue(u"Folder_id"_s).toInt(), 6);
    source.moveTo(source.locate(u"Folder_id"_s, 5));
    EXPECT_EQ(Tx11dbTreeView::nodeId(tree.currentItem()), 5);

    // An edit the store check will not let go keeps the selection on its row.
    source.setStoreCheck([](TxDataSource& s) {
        if (s.fieldValue(u"Caption"_s).toString().isEmpty())
            RaiseError(u"A folder needs a caption."_s);
    });
    source.setFieldValue(u"Caption"_s, QString());
    tree.setCurrentItem(tree.nodeOf(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(Tx11dbTreeView::nodeId(tree.currentItem()), 5);
    EXPECT_EQ(source.fieldValue(u"Folder_id"_s).toInt(), 5);
    EXPECT_EQ(shownTexts(), QStringList{u"A folder needs a caption."_s});
}

// The title is read again as an edit starts and ends, not while the field is typed into.
TEST_P(DbControls, TreeTitleIsRereadWhenEditingEnds)
{
    TxDataSource& source = openSource(u"Folders"_s);
    Tx11dbTreeView tree;
    bindFolders(tree, source);
    source.moveTo(source.locate(u"Folder_id"_s, 5));
    source.setFieldValue(u"Caption"_s, u"Bills"_s);
    EXPECT_EQ(tree.nodeOf(5)->text(0), u"Invoices"_s);
    source.post();
    EXPECT_EQ(tree.nodeOf(5)->text(0), u"Bills"_s);
    source.setFieldValue(u"Caption"_s, u"Receipts"_s);
    source.cancel();
    EXPECT_EQ(tree.nodeOf(5)->text(0), u"Bills"_s);
    EXPECT_EQ(tree.topLevelItemCount(), 1);
}

TEST_P(DbControls, TreeNodesShowTheImageOfTheirState)
{
    TxDataSource& source = openSource(u"Folders"_s);
    QPixmap closed(8, 8), open(8, 8);
    closed.fill(Qt::red);
    open.fill(Qt::green);
    Tx11dbTreeView tree;
    tree.setNodeImages(QIcon(closed), QIcon(open));
    bindFolders(tree, source);
    auto colour = [&](int id) {
        return tree.nodeOf(id)->icon(0).pixmap(8, 8).toImage().pixelColor(4, 4);
    };
    EXPECT_EQ(colour(1), QColor(Qt::green)); // built expanded
    EXPECT_EQ(colour(5), QColor(Qt::red));   // nothing below it to expand
    tree.collapseItem(tree.nodeOf(1));
    EXPECT_EQ(colour(1), QColor(Qt::red));
    tree.expandItem(tree.nodeOf(1));
    EXPECT_EQ(colour(1), QColor(Qt::green));
}
