/*
 * Shows a data source's rows in a table through a TxDataSetModel and follows the source through a
 * TxDataLink. The list of Tx11dbGridColumn objects sets the model's fields, the header captions
 * and fonts, and the widths; columnsChanged rebuilds all of these. The current cell and the
 * source's current row follow each other. The m_following flag keeps each direction from
 * triggering the other. The Delegate reads the cell colour, font, alignment and editor kind from
 * the grid's columns.
 */
#include "Tx11dbGrid.h"

#include "Abortable.h"
#include "BiLang.h"
#include "Messages.h"
#include "Tx11EditButton.h"
#include "TxDataLink.h"
#include "TxDataSetModel.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>

using namespace Qt::Literals::StringLiterals;

// Paints the cells in their column's colour, font and alignment, and gives an ellipsis column's
// editor its button.
class Tx11dbGrid::Delegate final : public QStyledItemDelegate
{
public:
    explicit Delegate(Tx11dbGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // A read-only column gets no editor. An ellipsis column gets a frameless Tx11EditButton whose
    // button raises the grid's EditButtonClick. Any other column gets the default editor.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        const Tx11dbGridColumn* column = m_grid->columnAt(index.column());
        if (column && column->readOnly())
            return nullptr;
        if (column && column->buttonStyle() == TxColumnButtonStyle::cbsEllipsis) {
            auto* editor = new Tx11EditButton(parent);
            editor->setFrame(false);
            connect(editor, &Tx11EditButton::ButtonClick, m_grid, &Tx11dbGrid::EditButtonClick);
            return editor;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The background always comes from cellColor. The font changes only when the column has
        // one, but the alignment is always the column's.
        option->backgroundBrush = m_grid->cellColor(index.row(), index.column());
        if (const Tx11dbGridColumn* column = m_grid->columnAt(index.column())) {
            if (column->shownFont())
                option->font = *column->shownFont();
            option->displayAlignment = column->alignment();
        }
    }

private:
    Tx11dbGrid* m_grid;
};

Tx11dbGrid::Tx11dbGrid(QWidget* parent)
    : QTableView(parent), m_model(new TxDataSetModel(this)),
      m_link(new TxDataLink(this, [this](TxDataEvent event, const QString&) { dataEvent(event); }))
{
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    // Rows are the font's line height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

TxDataSource* Tx11dbGrid::dataSource() const
{
    return m_link->dataSource();
}

void Tx11dbGrid::setDataSource(TxDataSource* source)
{
    // The model first, so that the grid finds the rows in place when it follows the current row.
    m_model->setDataSource(source);
    m_link->setDataSource(source);
}

// A change to the column rebuilds every column. A pair change only reapplies the language for this
// column in the grid's present direction.
Tx11dbGridColumn* Tx11dbGrid::addColumn(const QString& fieldName)
{
    auto* column = new Tx11dbGridColumn(this);
    column->setFieldName(fieldName);
    m_columns.append(column);
    connect(column, &Tx11dbGridColumn::changed, this, [this] { columnsChanged(); });
    connect(column, &Tx11dbGridColumn::pairChanged, this,
            [this, column] { column->applyLanguage(isRightToLeft()); });
    columnsChanged();
    return column;
}

void Tx11dbGrid::clearColumns()
{
    // The grid deletes its columns itself; the model is then given no fields.
    qDeleteAll(m_columns);
    m_columns.clear();
    columnsChanged();
}

Tx11dbGridColumn* Tx11dbGrid::columnAt(int column) const
{
    // Out-of-range indexes, including the fields shown when no columns are defined, give null, and
    // callers fall back to defaults.
    return column >= 0 && column < m_columns.size() ? m_columns[column] : nullptr;
}

void Tx11dbGrid::setRowBiColor(bool on)
{
    m_rowBiColor = on;
    viewport()->update();
}

void Tx11dbGrid::setTitleHeight(int height)
{
    m_titleHeight = height;
    // A positive height fixes the header; zero or less removes both limits so the captions decide.
    if (height > 0) {
        horizontalHeader()->setFixedHeight(height);
    } else {
        horizontalHeader()->setMinimumHeight(0);
        horizontalHeader()->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

QColor Tx11dbGrid::cellColor(int row, int column) const
{
    const Tx11dbGridColumn* c = columnAt(column);
    QColor color = c && c->color().isValid() ? c->color() : palette().color(QPalette::Base);
    // For example, a base of (255,255,255) gives (239,239,239) in rows 1, 3, 5 and so on; each
    // channel stops at 0.
    if (m_rowBiColor && row % 2 == 1)
        color = QColor(std::max(0, color.red() - 16), std::max(0, color.green() - 16),
                       std::max(0, color.blue() - 16));
    return color;
}

QString Tx11dbGrid::drawnCaption(const QString& caption)
{
    QString drawn = caption;
    // For example, "Name;Date" is drawn as "Name" over "Date".
    drawn.replace(u';', u'\n').replace(u'|', u'\n');
    return drawn;
}

void Tx11dbGrid::applyDirection()
{
    const bool arabic = isRightToLeft();
    // One update at the end, not one per column.
    for (Tx11dbGridColumn* column : std::as_const(m_columns)) {
        // Blocking each column's signals keeps each one from rebuilding the grid; columnsChanged
        // runs once after the loop.
        const QSignalBlocker columnBlocker(column);
        column->applyLanguage(arabic);
    }
    columnsChanged();
}

void Tx11dbGrid::columnsChanged()
{
    if (!m_columns.isEmpty()) {
        QStringList fields;
        for (const Tx11dbGridColumn* column : std::as_const(m_columns))
            fields.append(column->fieldName());
        m_model->setFields(fields);
    } else {
        // No fields, which per the class comment shows every field of the dataset under its name.
        m_model->setFields({});
    }
    for (int i = 0; i < m_columns.size(); ++i) {
        const TxColumnTitle* title = m_columns[i]->title();
        // An empty caption clears the header text rather than setting an empty one.
        m_model->setHeaderData(i, Qt::Horizontal,
                               title->caption().isEmpty() ? QVariant()
                                                          : QVariant(drawnCaption(title->caption())),
                               Qt::DisplayRole);
        m_model->setHeaderData(i, Qt::Horizontal,
                               title->shownFont() ? QVariant(*title->shownFont()) : QVariant(), Qt::FontRole);
    }
    updateWidths();
    viewport()->update();
    followCurrentRow(); // new fields reset the model and with it the current cell
}

void Tx11dbGrid::updateWidths()
{
    // Loops over the model's columns, not m_columns, so the fields shown without defined columns
    // are fitted to their contents.
    for (int i = 0; i < m_model->columnCount(); ++i) {
        const Tx11dbGridColumn* column = columnAt(i);
        if (column && column->width() > 0)
            setColumnWidth(i, column->width());
        else
            resizeColumnToContents(i);
    }
}

void Tx11dbGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        applyDirection();
}

void Tx11dbGrid::dataEvent(TxDataEvent event)
{
    switch (event) {
    // A newly opened or closed source also refits the widths to the new data.
    case TxDataEvent::ActiveChanged:
        updateWidths();
        followCurrentRow();
        break;
    case TxDataEvent::DataSetChanged:
    case TxDataEvent::RowChanged:
        followCurrentRow();
        break;
    case TxDataEvent::StateChanged:
    case TxDataEvent::FieldChanged:
        break;
    }
}

void Tx11dbGrid::followCurrentRow()
{
    const TxDataSource* source = dataSource();
    // Does nothing while already following, with no source, with no current record (recNo below 0)
    // or with no columns.
    if (m_following || !source || source->recNo() < 0 || m_model->columnCount() == 0)
        return;
    if (currentIndex().row() == source->recNo())
        return;
    m_following = true;
    // Keeps the current column; when there is none (-1), it uses column 0.
    setCurrentIndex(m_model->index(source->recNo(), std::max(currentIndex().column(), 0)));
    m_following = false;
}

void Tx11dbGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    TxDataSource* source = dataSource();
    // Only a user's move to another row reaches the source. Moves made by followCurrentRow are
    // stopped here by m_following.
    if (m_following || !source || !current.isValid() || current.row() == source->recNo())
        return;
    m_following = true;
    const bool moved = RunAbortable([&] { source->moveTo(current.row()); });
    m_following = false;
    // The edit in progress was not let go: the current cell goes back to its row once this change
    // of the current cell is over.
    if (!moved)
        QMetaObject::invokeMethod(
            this, [this] { followCurrentRow(); }, Qt::QueuedConnection);
}

void Tx11dbGrid::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // For example, from column 1 with column 2 hidden and 4 columns, Enter lands on column 3; from
    // the last visible column, focus leaves the grid.
    if (enter && !event->modifiers().testFlag(Qt::ShiftModifier) && selectionBehavior() != SelectRows) {
        const QModelIndex current = currentIndex();
        int next = current.column() + 1;
        while (next < m_model->columnCount() && isColumnHidden(next))
            ++next;
        if (current.isValid() && next < m_model->columnCount())
            setCurrentIndex(m_model->index(current.row(), next));
        else
            QWidget::focusNextPrevChild(true); // as Tab leaves a grid, not from cell to cell
        event->accept();
        return;
    }
    // Ctrl+Delete is handled here before the table view sees it.
    if (event->key() == Qt::Key_Delete && event->modifiers().testFlag(Qt::ControlModifier)) {
        deleteCurrentRow();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void Tx11dbGrid::deleteCurrentRow()
{
    TxDataSource* source = dataSource();
    // An inactive or empty source has no row to delete, so no question is asked.
    if (!source || !source->isActive() || source->isEmpty())
        return;
    if (m_confirmDelete && !SelectYes(BiStr(u"حذف السجل؟"_s, u"Delete record?"_s)))
        return;
    // The result is not checked; a refused deletion leaves the row where it is.
    RunAbortable([source] { source->deleteRecord(); });
}
