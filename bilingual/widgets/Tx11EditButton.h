#pragma once

#include <QLineEdit>

class QAction;
class QToolButton;

// An edit box with a small button inside on its trailing edge (the right in left-to-right, the
// left in right-to-left), for a look-up or a picker that fills the box; the text keeps clear of it.
class Tx11EditButton : public QLineEdit
{
    Q_OBJECT

public:
    explicit Tx11EditButton(QWidget* parent = nullptr);

    QAction* buttonAction() const { return m_action; }
    // The inner button as laid out by the edit box.
    QToolButton* button() const;

Q_SIGNALS:
    void ButtonClick();

private:
    QAction* m_action;
};
