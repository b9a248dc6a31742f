#pragma once

#include "TCatalogueWindow.h"

// "Setup Classes": the classes, and for the current class its fields (custom fields chosen with
// SelectCustomField) with whether a folder's value passes on to new documents.
class TSetupClasses final : public TCatalogueWindow
{
    Q_OBJECT

public:
    explicit TSetupClasses(ClientSession& session, QWidget* parent = nullptr);

    TxDataSource* classes() const { return m_classes; }
    TxDataSource* classFields() const { return m_classFields; }
    TxDataSource* customFields() const { return m_customFields; }
    Tx11dbGrid* gridClasses() const { return m_gridClasses; }
    Tx11dbGrid* gridClassFields() const { return m_gridClassFields; }

    // Picks a custom field for the current class field (a new one on an empty set), stores it and
    // reads the class's fields again.
    void PickField();
    void ToggleAllowInhirit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void deleteClass();
    void deleteClassField();
    void checkClassField();

    TxDataSource* m_customFields;
    TxDataSource* m_classes;
    TxDataSource* m_classFields;
    Tx11dbGrid* m_gridClasses;
    Tx11dbGrid* m_gridClassFields;
};

void ShowSetupClasses(ClientSession& session, QMdiArea* area);
