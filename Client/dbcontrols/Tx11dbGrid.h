#pragma once

#include "Tx11dbGridColumn.h"
#include "TxDataSource.h"

#include <QTableView>

class TxDataLink;
class TxDataSetModel;
enum class TxDataEvent;

// A grid over a data source's rows whose columns carry a field, font, alignment and title for each
// language (Tx11dbGridColumn); a change of the grid's direction applies the new language's to every
// column. The current cell's row is the data source's current row, both ways. Without columns it
// shows every field of the dataset under its name.
//
// Keys: Enter (without Shift, unless whole rows are selected) moves to the next column and from the
// last one on to the next control; Ctrl+Delete deletes the current row, asking first when
// ConfirmDelete is set.
class Tx11dbGrid final : public QTableView
{
    Q_OBJECT
    Q_PROPERTY(TxDataSource* _DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(bool _RowBiColor READ rowBiColor WRITE setRowBiColor)
    Q_PROPERTY(int _TitleHeight READ titleHeight WRITE setTitleHeight)
    Q_PROPERTY(bool ConfirmDelete READ confirmDelete WRITE setConfirmDelete)

public:
    explicit Tx11dbGrid(QWidget* parent = nullptr);

    TxDataSource* dataSource() const;
    void setDataSource(TxDataSource* source);
    TxDataSetModel* dataModel() const { return m_model; }

    // A new last column; its pairs take effect in the grid's present direction as they are set.
    Tx11dbGridColumn* addColumn(const QString& fieldName = QString());
    const QList<Tx11dbGridColumn*>& columns() const { return m_columns; }
    void clearColumns();

    // Shade every second row.
    bool rowBiColor() const { return m_rowBiColor; }
    void setRowBiColor(bool on);
    // The height of the title row in pixels; 0 for the height its captions need.
    int titleHeight() const { return m_titleHeight; }
    void setTitleHeight(int height);
    bool confirmDelete() const { return m_confirmDelete; }
    void setConfirmDelete(bool confirm) { m_confirmDelete = confirm; }

    // The colour a cell is painted in: its column's (or the grid's base colour), a shade darker in
    // every odd row with _RowBiColor.
    QColor cellColor(int row, int column) const;
    // A title caption as drawn: ";" and "|" each break the line.
    static QString drawnCaption(const QString& caption);

    // Applies the language of the grid's direction to every column.
    void applyDirection();

Q_SIGNALS:
    // The button of an ellipsis column's editor was pressed (the grid's edit-button event).
    void EditButtonClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    class Delegate;

    void dataEvent(TxDataEvent event);
    void columnsChanged();
    void updateWidths();
    void followCurrentRow();
    void deleteCurrentRow();
    Tx11dbGridColumn* columnAt(int column) const;

    TxDataSetModel* m_model;
    TxDataLink* m_link;
    QList<Tx11dbGridColumn*> m_columns;
    bool m_rowBiColor = false;
    int m_titleHeight = 0;
    bool m_confirmDelete = true;
    bool m_following = false; // moving the dataset or the current cell after the other
};
