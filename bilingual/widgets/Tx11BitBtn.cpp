#include "Tx11BitBtn.h"

#include <QDialog>

Tx11BitBtn::Tx11BitBtn(QWidget* parent) : QPushButton(parent), TxBiButton(this)
{
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_modalResult == 0)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(window()))
            dialog->done(m_modalResult);
    });
}

Tx11BitBtn::Tx11BitBtn(const QString& captionA, const QString& captionE, QWidget* parent) : Tx11BitBtn(parent)
{
    setCaptionA(captionA);
    setCaptionE(captionE);
}
