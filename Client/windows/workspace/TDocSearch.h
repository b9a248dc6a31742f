#pragma once

#include <QWidget>

class ClientSession;
class TDocSearchFrame;
class Tx11Form;

// The modeless search window: the search frame in search mode, from which history, properties and
// preview of a found document open. "Close" and Escape close it; it frees itself when closed.
class TDocSearch final : public QWidget
{
    Q_OBJECT

public:
    explicit TDocSearch(ClientSession& session, QWidget* parent = nullptr);

    TDocSearchFrame* frame() const { return m_frame; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Tx11Form* m_fx;
    TDocSearchFrame* m_frame;
};

// Opens a new search window.
TDocSearch* SearchDoc(ClientSession& session, QWidget* parent = nullptr);
