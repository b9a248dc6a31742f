#pragma once

#include "TPickerDialog.h"

class Tx11dbGrid;

// The picker of a custom field: every row of "Custom_Fields" by number and name.
class TCustomFieldSearch final : public TPickerDialog
{
    Q_OBJECT

public:
    explicit TCustomFieldSearch(ClientSession& session, QWidget* parent = nullptr);
    Tx11dbGrid* grid() const { return m_grid; }

private:
    Tx11dbGrid* m_grid;
};

// Shows the picker modally; true on OK with the current row's Field_id.
bool SelectCustomField(ClientSession& session, qint32& Field_id, QWidget* parent = nullptr);
