/*
 * Shared pieces for the workspace dialogs: a two-column caption/control grid, the message for a
 * transfer that ended without a result, and the progress bar plus OK/Cancel foot of a transfer
 * dialog.
 */
#include "DialogParts.h"

#include "Abortable.h"
#include "DocumentTransfer.h"
#include "Messages.h"
#include "TransferTask.h"
#include "Tx11Label.h"

#include <QDialog>
#include <QGridLayout>
#include <QProgressBar>

QGridLayout* LabelledRows(QWidget* parent, std::initializer_list<LabelledRow> rows)
{
    auto* grid = new QGridLayout;
    int at = 0;
    for (const LabelledRow& row : rows) {
        auto* label = new Tx11Label(row.captionA, row.captionE, parent);
        // With the label as the control's buddy, the caption's mnemonic moves focus to that
        // control.
        label->setBuddy(row.control);
        grid->addWidget(label, at, 0);
        grid->addWidget(row.control, at, 1);
        ++at;
    }
    // Only the control column stretches, so captions keep their natural width.
    grid->setColumnStretch(1, 1);
    return grid;
}

void ShowTransferFailure(const TransferTask& task, const QString& reason)
{
    // Cancellation is checked first, so a cancelled task is reported as information even when it
    // also recorded a failure text.
    if (task.cancelled())
        ShowMsg(DocumentTransfer::CancelledText());
    else if (!task.failure().isEmpty())
        ShowError(task.failure());
    else
        ShowError(reason);
}

TxOkCancel TransferFoot(QDialog* dialog, QProgressBar* bar, const std::function<void()>& ok)
{
    bar->setObjectName(QStringLiteral("pbar"));
    // The bar counts in thousandths, from 0 to 1000.
    bar->setRange(0, 1000);
    bar->setValue(0);
    const TxOkCancel okCancel = MakeOkCancel(dialog);
    okCancel.ok->setDefault(true);
    QObject::connect(okCancel.ok, &QPushButton::clicked, dialog, AbortableSlot(ok));
    return okCancel;
}
