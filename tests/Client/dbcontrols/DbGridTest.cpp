/*
 * Tests the data-bound grid against datasets from the DbControls fixture. It covers which fields
 * and titles the columns take in each layout direction, header height for multi-line titles,
 * shaded odd rows, and Enter moving across columns. It also covers the ellipsis editor, confirmed
 * deletes and the tie between the current cell and the source's current row. Helpers read the
 * grid's model back as field names, header texts or a cell's display text, so each test compares
 * plain strings.
 */
#include "DbControlsFixture.h"
#include "Tx11EditButton.h"
#include "Tx11dbGrid.h"
#include "TxDataSetModel.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The field each model column is bound to at present; it changes with the layout direction.
QStringList fieldsOf(const Tx11dbGrid& grid)
{
    QStringList fields;
    for (int c = 0; c < grid.dataModel()->columnCount(); ++c)
        fields.append(grid.dataModel()->fieldAt(c));
    return fields;
}

// Header texts as the model gives them, after caption separators have become line breaks.
QStringList titlesOf(const Tx11dbGrid& grid)
{
    QStringList titles;
    for (int c = 0; c < grid.dataModel()->columnCount(); ++c)
        titles.append(grid.dataModel()->headerData(c, Qt::Horizontal).toString());
    return titles;
}

// Display text of one cell; the row number is the dataset row index.
QString cell(const Tx11dbGrid& grid, int row, int column)
{
    return grid.dataModel()->index(row, column).data().toString();
}

} // namespace

// A column whose Arabic field name is empty keeps its English field in a right-to-left run, and a
// title caption that is empty in the new language keeps the one shown.
TEST_P(DbControls, GridColumnsTakeTheFieldsAndTitlesOfTheirDirection)
{
    // Phone and Email are set for user 2 so that the contact column shows a different value in
    // each direction.
    ASSERT_TRUE(m_direct->Exec(
        u"UPDATE secUsers SET Phone = '0100', Email = 'admin@example.org' WHERE User_id = 2"_s));
    // The row index of user 2, used as the grid row in the cell checks.
    TxDataSource& source = openSource(u"SecUser"_s, u" Where User_ID>0"_s);
    const int admin = source.locate(u"User_id"_s, 2);
    QFont bold;
    bold.setBold(true);

    Tx11dbGrid grid;
    Tx11dbGridColumn* name = grid.addColumn();
    name->biDiField()->setFieldNameE(u"User_name"_s);
    // '|' in a caption, like ';' in the English one, becomes a line break in the header text.
    name->title()->setCaptionA(u"اسم|المستخدم"_s);
    name->title()->setCaptionE(u"User name"_s);
    Tx11dbGridColumn* contact = grid.addColumn();
    contact->biDiField()->setFieldNameA(u"Phone"_s); // becomes the Arabic caption as well
    contact->biDiField()->setFieldNameE(u"Email"_s);
    contact->title()->setCaptionE(u"E-mail;address"_s);
    // The Arabic font applies only right to left: the header is bold there and no longer bold
    // after returning to LeftToRight.
    contact->title()->setFontA(bold);
    // A column added with a field name keeps that field in both directions, so User_id shows
    // either way.
    grid.addColumn(u"User_id"_s)->title()->setCaptionE(u"Id"_s);
    grid.setDataSource(&source);

    EXPECT_EQ(fieldsOf(grid), (QStringList{u"User_name"_s, u"Email"_s, u"User_id"_s}));
    EXPECT_EQ(titlesOf(grid), (QStringList{u"User name"_s, u"E-mail\naddress"_s, u"Id"_s}));
    EXPECT_EQ(cell(grid, admin, 0), u"admin"_s);
    EXPECT_EQ(cell(grid, admin, 1), u"admin@example.org"_s);

    // Right to left, the name column has no Arabic field and keeps User_name. The contact column's
    // Arabic field Phone also becomes its caption. The Id column keeps 'Id', having no Arabic
    // caption.
    grid.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(fieldsOf(grid), (QStringList{u"User_name"_s, u"Phone"_s, u"User_id"_s}));
    EXPECT_EQ(titlesOf(grid), (QStringList{u"اسم\nالمستخدم"_s, u"Phone"_s, u"Id"_s}));
    EXPECT_EQ(cell(grid, admin, 0), u"admin"_s);
    EXPECT_EQ(cell(grid, admin, 1), u"0100"_s);
    EXPECT_TRUE(grid.dataModel()->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());

    grid.setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(fieldsOf(grid), (QStringList{u"User_name"_s, u"Email"_s, u"User_id"_s}));
    EXPECT_EQ(titlesOf(grid), (QStringList{u"User name"_s, u"E-mail\naddress"_s, u"Id"_s}));
    EXPECT_FALSE(grid.dataModel()->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
}

TEST_P(DbControls, GridTitleRowHeight)
{
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s);
    // Builds a fresh grid per call, then shows it and processes events so the header is laid out
    // before its height is read.
    auto titleHeight = [&](const QString& caption, int fixed) {
        Tx11dbGrid grid;
        grid.addColumn(u"Row_data"_s)->title()->setCaptionE(caption);
        grid.setTitleHeight(fixed);
        grid.setDataSource(&source);
        grid.resize(300, 200);
        grid.show();
        QCoreApplication::processEvents();
        return grid.horizontalHeader()->height();
    };
    const int oneLine = titleHeight(u"Country"_s, 0);
    // ';' splits a title over two lines, so the header grows; '|' splits the same way as ';',
    // giving equal heights.
    EXPECT_GT(titleHeight(u"Country;name"_s, 0), oneLine);
    EXPECT_EQ(titleHeight(u"Country|name|in|full"_s, 0), titleHeight(u"Country;name;in;full"_s, 0));
    // A non-zero title height is used as the header height as given; 0 lets the captions decide.
    EXPECT_EQ(titleHeight(u"Country"_s, 45), 45);
}

TEST_P(DbControls, GridShadesEveryOddRow)
{
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s);
    Tx11dbGrid grid;
    grid.addColumn(u"Row_id"_s)->setColor(QColor(10, 200, 100));
    grid.addColumn(u"Row_data"_s)->setColor(QColor(8, 250, 255));
    grid.setDataSource(&source);
    // With shading on, odd rows darken each channel by 16, stopping at 0. For example, (10, 200,
    // 100) becomes (0, 184, 84) and (8, 250, 255) becomes (0, 234, 239).
    grid.setRowBiColor(true);
    grid.resize(400, 300);
    grid.show();
    QCoreApplication::processEvents();
    source.last(); // the current cell is painted as selected; the rows looked at are 0 to 2
    // The viewport is grabbed so the painted pixel is checked as well as cellColor.
    const QImage image = grid.viewport()->grab().toImage();
    auto pixel = [&](int row, int column) {
        // One pixel in from the cell's top-left corner in viewport coordinates.
        return image.pixelColor(grid.columnViewportPosition(column) + 1, grid.rowViewportPosition(row) + 1);
    };
    struct Case
    {
        int row, column;
        QColor expected;
    };
    const Case cases[] = {
        {0, 0, QColor(10, 200, 100)}, {1, 0, QColor(0, 184, 84)},  {2, 0, QColor(10, 200, 100)},
        {0, 1, QColor(8, 250, 255)},  {1, 1, QColor(0, 234, 239)}, {2, 1, QColor(8, 250, 255)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grid.cellColor(c.row, c.column), c.expected) << c.row << ", " << c.column;
        EXPECT_EQ(pixel(c.row, c.column), c.expected) << c.row << ", " << c.column;
    }
    grid.setRowBiColor(false);
    // With shading off, row 1 takes the column's own colour again.
    EXPECT_EQ(grid.cellColor(1, 0), QColor(10, 200, 100));
}

TEST_P(DbControls, GridEnterMovesAcrossColumnsThenOn)
{
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new Tx11dbGrid(&window);
    auto* after = new QLineEdit(&window);
    layout->addWidget(grid);
    layout->addWidget(after);
    // Three columns, so Enter can step across twice before leaving the grid.
    for (const QString& field : {u"List_id"_s, u"Row_id"_s, u"Row_data"_s})
        grid->addColumn(field);
    grid->setDataSource(&source);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    grid->setFocus();
    // Row 1, column 0: the row must stay 1 while Enter steps across.
    grid->setCurrentIndex(grid->model()->index(1, 0));

    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex().column(), 1);
    QTest::keyClick(grid, Qt::Key_Return, Qt::ShiftModifier); // not with Shift
    EXPECT_EQ(grid->currentIndex().column(), 1);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows); // nor when whole rows are selected
    QTest::keyClick(grid, Qt::Key_Enter);
    EXPECT_EQ(grid->currentIndex().column(), 1);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    QTest::keyClick(grid, Qt::Key_Enter);
    EXPECT_EQ(grid->currentIndex().column(), 2);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    // From the last column, Return leaves the grid for the next widget, and the source's current
    // row stays 1.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_TRUE(after->hasFocus());
    EXPECT_EQ(source.recNo(), 1);
}

TEST_P(DbControls, GridEllipsisColumnRaisesEditButtonClick)
{
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s);
    Tx11dbGrid grid;
    grid.addColumn(u"Row_id"_s);
    grid.addColumn(u"Row_data"_s)->setButtonStyle(TxColumnButtonStyle::cbsEllipsis);
    grid.setDataSource(&source);
    grid.resize(400, 300);
    grid.show();
    QSignalSpy clicks(&grid, &Tx11dbGrid::EditButtonClick);

    grid.setCurrentIndex(grid.model()->index(0, 0));
    // Only the ellipsis column edits with a Tx11EditButton; the plain column creates none.
    grid.edit(grid.currentIndex());
    EXPECT_EQ(grid.findChild<Tx11EditButton*>(), nullptr);
    grid.setCurrentIndex(grid.model()->index(0, 1));
    grid.edit(grid.currentIndex());
    // The open editor is found among the grid's children and holds the cell's text.
    auto* editor = grid.findChild<Tx11EditButton*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), u"Egypt"_s);
    // Triggering the button's action raises the grid's EditButtonClick once.
    editor->buttonAction()->trigger();
    EXPECT_EQ(clicks.count(), 1);
}

TEST_P(DbControls, GridAsksBeforeDeletingWhenToldTo)
{
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s);
    Tx11dbGrid grid;
    grid.addColumn(u"Row_data"_s);
    grid.setDataSource(&source);
    grid.setCurrentIndex(grid.model()->index(2, 0));

    // The sink answers the question with false, so Ctrl+Delete asks and all four rows stay.
    m_sink->sink->answers = {false};
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(source.recordCount(), 4);
    EXPECT_EQ(shownTexts(), QStringList{u"Delete record?"_s});
    // A true answer deletes row 2, and the failed locate shows that 'UAE' was the row removed.
    m_sink->sink->answers = {true};
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(source.recordCount(), 3);
    EXPECT_EQ(source.locate(u"Row_data"_s, u"UAE"_s), -1);

    // With confirmation off the row goes without asking, so the sink still holds only the two
    // questions already shown.
    grid.setConfirmDelete(false);
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(source.recordCount(), 2);
    EXPECT_EQ(m_sink->sink->shown.size(), 2u);
    // After a delete, the current cell follows the source's new current row.
    EXPECT_EQ(grid.currentIndex().row(), source.recNo());
}

TEST_P(DbControls, GridCurrentCellAndCurrentRowFollowEachOther)
{
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s);
    Tx11dbGrid grid;
    grid.addColumn(u"Row_id"_s);
    grid.addColumn(u"Row_data"_s);
    grid.setDataSource(&source);
    // Binding makes the first row current in the grid.
    EXPECT_EQ(grid.currentIndex().row(), 0);

    // Choosing a cell moves the source to that row; moving the source moves the cell's row and
    // keeps its column.
    grid.setCurrentIndex(grid.model()->index(2, 1));
    EXPECT_EQ(source.recNo(), 2);
    source.last();
    EXPECT_EQ(grid.currentIndex().row(), 3);
    EXPECT_EQ(grid.currentIndex().column(), 1);

    // Typed into a cell: the row is being edited, and a row being added shows as the last one.
    ASSERT_TRUE(grid.model()->setData(grid.model()->index(1, 1), u"Kingdom"_s));
    // setData on row 1 first makes that row current, then edits it.
    EXPECT_EQ(source.recNo(), 1);
    EXPECT_EQ(source.state(), TxDataSetState::Edit);
    EXPECT_EQ(cell(grid, 1, 1), u"Kingdom"_s);
    // append adds a fifth grid row and makes it current; the edit of row 1 was posted on leaving
    // it, as the dataset value shows.
    source.append();
    EXPECT_EQ(grid.model()->rowCount(), 5);
    EXPECT_EQ(grid.currentIndex().row(), 4);
    EXPECT_EQ(source.dataSet()->value(1, u"Row_data"_s).toString(), u"Kingdom"_s);

    // A row the store check will not let go keeps the current cell.
    source.setStoreCheck([](TxDataSource& s) {
        // RaiseError refuses the store, and its message reaches the sink.
        if (s.fieldValue(u"Row_data"_s).isNull())
            RaiseError(u"A country needs a name."_s);
    });
    // The move to row 0 is refused because the new row has no name, so the cell and the source
    // both stay on row 4.
    grid.setCurrentIndex(grid.model()->index(0, 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.currentIndex().row(), 4);
    EXPECT_EQ(source.recNo(), 4);
    EXPECT_EQ(shownTexts(), QStringList{u"A country needs a name."_s});
    // Cancel drops the appended row, leaving four, and the cell follows the source's row.
    source.cancel();
    EXPECT_EQ(grid.model()->rowCount(), 4);
    EXPECT_EQ(grid.currentIndex().row(), source.recNo());
}
