#pragma once

#include "Messages.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

// The message dialog: one message of a kind (question, error, information) with the kind's icon
// and buttons, laid out in the language in force. The message wraps at two-thirds of the screen
// width and the dialog grows to fit it; it stands centred, a third of the free height from the top.
class TT11FormMsg final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IconSize = 64;
    static constexpr int ButtonWidth = 80;

    // defaultYes chooses which of Yes and No has the initial focus (and answers Enter).
    TT11FormMsg(QWidget* owner, MsgKind kind, const QString& message, bool defaultYes = false);

    MsgKind kind() const { return m_kind; }
    QLabel* Info() const { return m_info; }
    QLabel* icon() const { return m_icon; }
    QPushButton* btnOk() const { return m_btnOk; }
    QPushButton* btnCancel() const { return m_btnCancel; }
    QPushButton* btnYes() const { return m_btnYes; }
    QPushButton* btnNo() const { return m_btnNo; }

    // The captions of the buttons the kind shows, from left to right on the screen.
    QStringList shownButtons() const;
    // The caption of the button that has the initial focus.
    QString focusedButton() const;

private:
    // Ends the dialog: Ok and Yes with the result Accepted, No and Cancel with Rejected.
    void Button_Click(const QPushButton* button);

    MsgKind m_kind;
    QLabel* m_icon;
    QLabel* m_info;
    QPushButton* m_btnOk;
    QPushButton* m_btnCancel;
    QPushButton* m_btnYes;
    QPushButton* m_btnNo;
};
