#pragma once

#include "TCatalogueWindow.h"

// "Value Lists": the value lists and, for the current list, its values, numbered within the list.
class TSetupValueList final : public TCatalogueWindow
{
    Q_OBJECT

public:
    explicit TSetupValueList(ClientSession& session, QWidget* parent = nullptr);

    TxDataSource* lists() const { return m_lists; }
    TxDataSource* values() const { return m_values; }
    Tx11dbGrid* gridLists() const { return m_gridLists; }
    Tx11dbGrid* gridValues() const { return m_gridValues; }

private:
    void deleteList();

    TxDataSource* m_lists;
    TxDataSource* m_values;
    Tx11dbGrid* m_gridLists;
    Tx11dbGrid* m_gridValues;
};

void ShowSetupValueList(ClientSession& session, QMdiArea* area);
