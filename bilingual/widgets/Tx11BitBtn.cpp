/*
 * Buttons that close their own dialog: a click hands the button's modal result to done() on the
 * enclosing dialog, and MakeOkCancel builds the usual Ok and Cancel pair on top of that.
 */
#include "Tx11BitBtn.h"

#include <QDialog>
#include <QHBoxLayout>

using namespace Qt::Literals::StringLiterals;

Tx11BitBtn::Tx11BitBtn(QWidget* parent) : QPushButton(parent), TxBiButton(this)
{
    connect(this, &QPushButton::clicked, this, [this] {
        // A result of 0 leaves the click to whatever else is connected to it.
        if (m_modalResult == 0)
            return;
        // Only a window that is a QDialog is ended; elsewhere the click does nothing here.
        if (auto* dialog = qobject_cast<QDialog*>(window()))
            dialog->done(m_modalResult);
    });
}

Tx11BitBtn::Tx11BitBtn(const QString& captionA, const QString& captionE, QWidget* parent) : Tx11BitBtn(parent)
{
    setCaptionA(captionA);
    setCaptionE(captionE);
}

TxOkCancel MakeOkCancel(QDialog* dialog)
{
    TxOkCancel buttons;
    buttons.ok = new Tx11BitBtn(u"موافق"_s, u"Ok"_s, dialog);
    buttons.ok->setObjectName(u"btnOk"_s);
    buttons.cancel = new Tx11BitBtn(u"إهمال"_s, u"Cancel"_s, dialog);
    buttons.cancel->setObjectName(u"btnCancel"_s);
    // A modal result of 0 means "none" to the button, and Rejected is 0: the button rejects itself.
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons.row = new QHBoxLayout;
    buttons.row->addStretch();
    buttons.row->addWidget(buttons.ok);
    buttons.row->addWidget(buttons.cancel);
    return buttons;
}
