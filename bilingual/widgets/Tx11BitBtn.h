#pragma once

#include "TxBiButton.h"

#include <QPushButton>

class QDialog;
class QHBoxLayout;

// A push button with caption, hint and font pairs; its icon keeps to the leading side. A button
// with a modal result ends its dialog with that result when clicked (or when its hot key is pressed).
class Tx11BitBtn : public QPushButton, public TxBiButton
{
    Q_OBJECT
    Q_PROPERTY(QString _Caption_a READ captionA WRITE setCaptionA)
    Q_PROPERTY(QString _Caption_e READ captionE WRITE setCaptionE)
    Q_PROPERTY(QString _Hint_a READ hintA WRITE setHintA)
    Q_PROPERTY(QString _Hint_e READ hintE WRITE setHintE)
    Q_PROPERTY(QFont _Font_a READ fontA WRITE setFontA)
    Q_PROPERTY(QFont _Font_e READ fontE WRITE setFontE)
    Q_PROPERTY(QKeySequence _HotKey READ hotKey WRITE setHotKey)
    Q_PROPERTY(int ModalResult READ modalResult WRITE setModalResult)

public:
    explicit Tx11BitBtn(QWidget* parent = nullptr);
    Tx11BitBtn(const QString& captionA, const QString& captionE, QWidget* parent = nullptr);

    // 0 for none; otherwise the result its dialog ends with, such as QDialog::Accepted.
    int modalResult() const { return m_modalResult; }
    void setModalResult(int result) { m_modalResult = result; }

protected:
    void showCaption(const QString& caption) override { setText(caption); }

private:
    int m_modalResult = 0;
};

// The Ok and Cancel pair most dialogs end with ("btnOk", "btnCancel"), at the end of a row that
// mirrors with the window. Cancel rejects the dialog; what Ok does, and whether it is the default
// button, is the dialog's own.
struct TxOkCancel
{
    Tx11BitBtn* ok = nullptr;
    Tx11BitBtn* cancel = nullptr;
    QHBoxLayout* row = nullptr;
};
TxOkCancel MakeOkCancel(QDialog* dialog);
