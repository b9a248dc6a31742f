#pragma once

#include "TPickerDialog.h"

class Tx11dbTreeView;

// The picker of a group or user: the tree of the "SecUser" rows.
class TSelectUser final : public TPickerDialog
{
    Q_OBJECT

public:
    explicit TSelectUser(ClientSession& session, QWidget* parent = nullptr);
    Tx11dbTreeView* tree() const { return m_tree; }
    // The chosen row's name; empty when none is current.
    QString chosenName() const;

private:
    Tx11dbTreeView* m_tree;
};

// Shows the picker modally; on OK `name` is the chosen group's or user's name, otherwise empty.
bool SelectUser(ClientSession& session, QString& name, QWidget* parent = nullptr);
