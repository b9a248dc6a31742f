#pragma once

#include "TCatalogueWindow.h"

// "Custom Fields": every custom field with its name, data type, value list (for the choice type)
// and whether a value may repeat. Type names are those of the language in force when the window
// opened.
class TSetupProperitiesForm final : public TCatalogueWindow
{
    Q_OBJECT

public:
    explicit TSetupProperitiesForm(ClientSession& session, QWidget* parent = nullptr);

    TxDataSource* fields() const { return m_fields; }
    TxDataSource* lists() const { return m_lists; }
    Tx11dbGrid* grid() const { return m_grid; }

    // The "List" column's keys: Space (and the pick button) chooses a list for a value-list field;
    // Backspace makes the field a text field without a list. Both store and read again.
    void PickList();
    void ClearList();
    void ToggleDuplicate();
    // Sets the current field's type (from the type menu).
    void SetType(qint32 code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void checkField();
    void deleteField();
    void chooseType();

    TxDataSource* m_lists;
    TxDataSource* m_fields;
    Tx11dbGrid* m_grid;
    bool m_arabic;
};

void ShowSetupProperities(ClientSession& session, QMdiArea* area);
