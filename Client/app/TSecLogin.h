#pragma once

#include <QDialog>

class TDM;
class Tx11BitBtn;
class Tx11Edit;
class Tx11Form;

// The login dialog: user name and password, three attempts. A successful login fills the
// current-user record, remembers the user name for the next login and ends the dialog accepted;
// the third wrong attempt ends it as cancelled.
class TSecLogin final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Attempts = 3;

    explicit TSecLogin(TDM& dm, QWidget* parent = nullptr);

    Tx11Form* Fx() const { return m_fx; }
    Tx11Edit* edUserName() const { return m_edUserName; }
    Tx11Edit* edPassword() const { return m_edPassword; }
    Tx11BitBtn* btnOk() const { return m_btnOk; }
    Tx11BitBtn* btnCancel() const { return m_btnCancel; }
    int remainingAttempts() const { return m_remaining; }

private:
    void btnOkClick();

    TDM& m_dm;
    Tx11Form* m_fx;
    Tx11Edit* m_edUserName;
    Tx11Edit* m_edPassword;
    Tx11BitBtn* m_btnOk;
    Tx11BitBtn* m_btnCancel;
    int m_remaining = Attempts;
};

// Shows the login dialog modally; true when it ended with a successful login.
bool AppLogin(TDM& dm, QWidget* parent = nullptr);
