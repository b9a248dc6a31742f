/*
 * Presents the rows of a data source as a flat table whose columns are the chosen field names, or
 * every dataset column when none are chosen. Link events reset the whole model on ActiveChanged
 * and DataSetChanged, and repaint only the current row on FieldChanged and StateChanged. Edits
 * move the data source to the edited row and set the value there inside RunAbortable. Header
 * captions and fonts may be overridden per horizontal section, falling back to the field name and
 * no font.
 */
#include "TxDataSetModel.h"

#include "Abortable.h"
#include "DisplayMask.h"
#include "TxDataLink.h"

TxDataSetModel::TxDataSetModel(QObject* parent)
    : QAbstractTableModel(parent),
      m_link(new TxDataLink(this, [this](TxDataEvent event, const QString&) { dataEvent(event); }))
{}

TxDataSource* TxDataSetModel::dataSource() const
{
    return m_link->dataSource();
}

void TxDataSetModel::setDataSource(TxDataSource* source)
{
    m_link->setDataSource(source); // reports the change, which resets the model
}

void TxDataSetModel::setFields(const QStringList& fields)
{
    // An unchanged list returns before any reset, so views keep their selection and scroll
    // position.
    if (fields == m_fields)
        return;
    beginResetModel();
    m_fields = fields;
    endResetModel();
}

QStringList TxDataSetModel::shownFields() const
{
    if (!m_fields.isEmpty())
        return m_fields;
    // With no chosen fields and no active source the list is empty, giving zero columns.
    QStringList all;
    if (const TxDataSource* source = dataSource(); source && source->isActive()) {
        for (const ClientColumn& c : source->dataSet()->columns())
            all.append(c.name);
    }
    return all;
}

QString TxDataSetModel::fieldAt(int column) const
{
    // QStringList::value gives an empty name for a column out of range.
    return shownFields().value(column);
}

void TxDataSetModel::dataEvent(TxDataEvent event)
{
    const TxDataSource* source = dataSource();
    switch (event) {
    case TxDataEvent::ActiveChanged:
    case TxDataEvent::DataSetChanged:
        beginResetModel();
        endResetModel();
        break;
    case TxDataEvent::FieldChanged:
    case TxDataEvent::StateChanged:
        // Only an in-range current row with at least one column is repainted, across all its
        // columns, since StateChanged may change canModify and so the flags of every cell.
        if (source && source->recNo() >= 0 && source->recNo() < rowCount() && columnCount() > 0)
            Q_EMIT dataChanged(index(source->recNo(), 0), index(source->recNo(), columnCount() - 1));
        break;
    case TxDataEvent::RowChanged:
        // The current row does not appear in any role, so moving it needs no repaint.
        break;
    }
}

int TxDataSetModel::rowCount(const QModelIndex& parent) const
{
    const TxDataSource* source = dataSource();
    // A valid parent asks for children, and this flat table has none.
    return parent.isValid() || !source ? 0 : source->recordCount();
}

int TxDataSetModel::columnCount(const QModelIndex& parent) const
{
    // Recomputed on each call, so it follows the dataset's columns when no fields are chosen.
    return parent.isValid() ? 0 : int(shownFields().size());
}

QVariant TxDataSetModel::data(const QModelIndex& index, int role) const
{
    const TxDataSource* source = dataSource();
    // Roles other than display and edit get an empty variant.
    if (!source || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QString field = fieldAt(index.column());
    const QVariant value = source->value(index.row(), field);
    if (role == Qt::DisplayRole) {
        // A column with a display mask shows its values through it.
        const ClientDataSet* rows = source->dataSet();
        // A field absent from the dataset gives -1, so its value is shown unmasked.
        const int c = rows ? rows->columnIndex(field) : -1;
        if (c >= 0 && !rows->columns()[size_t(c)].displayMask.isEmpty())
            return ApplyDisplayMask(value, rows->columns()[size_t(c)].displayMask);
    }
    // The edit role always gets the raw value, so an editor never sees the masked text.
    return value;
}

bool TxDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TxDataSource* source = dataSource();
    if (!source || !index.isValid() || role != Qt::EditRole)
        return false;
    // Setting a cell of the current row to the value it already holds succeeds without touching
    // the source; on any other row the source still moves.
    if (source->value(index.row(), fieldAt(index.column())) == value && source->recNo() == index.row())
        return true;
    // Returns RunAbortable's result, false when the move or the assignment did not go through.
    return RunAbortable([&] {
        source->moveTo(index.row());
        source->setFieldValue(fieldAt(index.column()), value);
    });
}

Qt::ItemFlags TxDataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    const TxDataSource* source = dataSource();
    // A cell is editable only while the source can modify and actually has the column's field.
    if (source && source->canModify() && source->hasField(fieldAt(index.column())))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TxDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return QAbstractTableModel::headerData(section, orientation, role);
    // A section without an override shows its field name.
    if (role == Qt::DisplayRole)
        return m_captions.contains(section) ? m_captions.value(section) : fieldAt(section);
    if (role == Qt::FontRole && m_fonts.contains(section))
        return m_fonts.value(section);
    return {};
}

bool TxDataSetModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal)
        return false;
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // A null value drops the override, restoring the field name as caption.
        if (value.isNull())
            m_captions.remove(section);
        else
            m_captions.insert(section, value.toString());
    } else if (role == Qt::FontRole) {
        // A null value drops the font, so the header falls back to the view's own.
        if (value.isNull())
            m_fonts.remove(section);
        else
            m_fonts.insert(section, value.value<QFont>());
    } else {
        // Any other role is refused and no signal is emitted.
        return false;
    }
    // Only the one changed section is reported, so views repaint just that header.
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}
