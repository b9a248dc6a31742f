#pragma once

#include "TPickerDialog.h"

class Tx11dbGrid;

// The picker of a value list: every row of "Value_Lists".
class TProperitySearch final : public TPickerDialog
{
    Q_OBJECT

public:
    explicit TProperitySearch(ClientSession& session, QWidget* parent = nullptr);
    Tx11dbGrid* grid() const { return m_grid; }

private:
    Tx11dbGrid* m_grid;
};

// Shows the picker modally; true on OK with the current row's List_id and List_name.
bool SelectPoperity(ClientSession& session, qint32& List_id, QString& List_name, QWidget* parent = nullptr);
