#pragma once

#include "TxDataSource.h"

#include <QAbstractTableModel>
#include <QFont>

#include <optional>

class TxDataLink;
enum class TxDataEvent;

// Presents the rows of a data source to Qt's item views: one row per dataset row (a row being
// inserted included), one column per field named with setFields, or per dataset column when none
// are named. Values shown are those of the data source, an edit in progress included; a value set
// through the model is written into the current row's edit, after moving there.
class TxDataSetModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TxDataSetModel(QObject* parent = nullptr);

    TxDataSource* dataSource() const;
    void setDataSource(TxDataSource* source);
    void setFields(const QStringList& fields);
    // The field of a column.
    QString fieldAt(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Captions and fonts of the columns' titles; the field name when none was given.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

private:
    void dataEvent(TxDataEvent event);
    QStringList shownFields() const;

    TxDataLink* m_link;
    QStringList m_fields;
    QHash<int, QString> m_captions;
    QHash<int, QFont> m_fonts;
};
