#pragma once

#include <QAbstractTableModel>

class ClientDataSet;

// The result grid's columns over the rows of provider "Doc_Search": number, name, folder, version,
// the computed "Locked" (true when Locked is not 0), the status in words, the status date with
// the mask "####-##-##", the class name, the remarks and, after a search of the contents, the snippet
// of each document's text. Captions follow the language in force.
class DocSearchResultModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        DocId,
        DocName,
        Folder,
        Version,
        Locked,
        Status,
        StatusDate,
        ClassName,
        Remarks,
        Snippet, // a piece of the document's text around the match, when its contents were searched
        ColumnCount
    };

    explicit DocSearchResultModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Shows the rows of a dataset (nullptr for none); the dataset must outlive the binding.
    void setDataSet(const ClientDataSet* rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const ClientDataSet* m_rows = nullptr;
};

// An integer date shown through the mask "####-##-##"; 0 shows nothing.
QString MaskedIntDate(qint64 date);
