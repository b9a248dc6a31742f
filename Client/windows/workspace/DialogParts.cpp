#include "DialogParts.h"

#include "DocumentTransfer.h"
#include "Messages.h"
#include "TransferTask.h"
#include "Tx11Label.h"

#include <QGridLayout>

QGridLayout* LabelledRows(QWidget* parent, std::initializer_list<LabelledRow> rows)
{
    auto* grid = new QGridLayout;
    int at = 0;
    for (const LabelledRow& row : rows) {
        auto* label = new Tx11Label(row.captionA, row.captionE, parent);
        label->setBuddy(row.control);
        grid->addWidget(label, at, 0);
        grid->addWidget(row.control, at, 1);
        ++at;
    }
    grid->setColumnStretch(1, 1);
    return grid;
}

void ShowTransferFailure(const TransferTask& task, const QString& reason)
{
    if (task.cancelled())
        ShowMsg(DocumentTransfer::CancelledText());
    else if (!task.failure().isEmpty())
        ShowError(task.failure());
    else
        ShowError(reason);
}
