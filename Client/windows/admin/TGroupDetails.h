#pragma once

#include "TAccountDialog.h"

class Tx11dbEdit;

// The group dialog: the group's name and its administration, folder and document rights. Every OK
// pushes the group's stored masks to its users.
class TGroupDetails final : public TAccountDialog
{
    Q_OBJECT

public:
    // userId 0: a new group with every right.
    TGroupDetails(ClientSession& session, qint32 userId, QWidget* parent = nullptr);
    Tx11dbEdit* edGroupName() const { return m_edGroupName; }

private:
    void okClicked() override;
    void checkBeforeStore();

    Tx11dbEdit* m_edGroupName;
};

// The modal group dialog; true when it ended with OK.
bool ShowGroupDetails(ClientSession& session, qint32 User_id, QWidget* parent = nullptr);
