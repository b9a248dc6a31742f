#include "Tx11EditButton.h"

#include <QAction>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace {

// Three dots, the usual face of a button that opens a picker.
QIcon ellipsisIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int x : {3, 8, 13})
        painter.drawEllipse(QPointF(x, 11), 1.5, 1.5);
    return QIcon(pixmap);
}

} // namespace

Tx11EditButton::Tx11EditButton(QWidget* parent)
    : QLineEdit(parent), m_action(new QAction(ellipsisIcon(), QString(), this))
{
    // A trailing action is placed and mirrored by the edit box itself, text margin included.
    addAction(m_action, QLineEdit::TrailingPosition);
    connect(m_action, &QAction::triggered, this, &Tx11EditButton::ButtonClick);
}

QToolButton* Tx11EditButton::button() const
{
    for (QToolButton* b : findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (b->defaultAction() == m_action)
            return b;
    return nullptr;
}
