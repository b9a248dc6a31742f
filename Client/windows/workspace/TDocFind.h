#pragma once

#include <QDialog>

class ClientSession;
class TDocSearchFrame;
class Tx11Form;

// The modal finder: the search frame in find mode. "OK" ends it with the current result row
// chosen, "Cancel" and Escape without.
class TDocFind final : public QDialog
{
    Q_OBJECT

public:
    explicit TDocFind(ClientSession& session, QWidget* parent = nullptr);

    TDocSearchFrame* frame() const { return m_frame; }

private:
    Tx11Form* m_fx;
    TDocSearchFrame* m_frame;
};

// Lets the user find a document: its Doc_id when "OK" was pressed on a result row, 0 when cancelled
// or when there is no result row.
qint32 GetDocId(ClientSession& session, QWidget* parent = nullptr);
