#pragma once

#include "Tx11BitBtn.h"

#include <QString>

#include <functional>
#include <initializer_list>

class QDialog;
class QGridLayout;
class QProgressBar;
class QWidget;
class TransferTask;

// One row of a dialog's form: a caption pair and the control it names.
struct LabelledRow
{
    QString captionA;
    QString captionE;
    QWidget* control;
};

// The caption column and the control column of a dialog, mirrored with the window.
QGridLayout* LabelledRows(QWidget* parent, std::initializer_list<LabelledRow> rows);

// Tells the user why a transfer ended without its result: cancelled (as information), a broken
// connection, or the reason the transfer gave (the server's text for a refusal).
void ShowTransferFailure(const TransferTask& task, const QString& reason);

// The foot of a transfer dialog: its progress bar ("pbar", empty until a transfer sets its range)
// and the OK and Cancel row, OK the default button running `ok` (a RaiseError in it ends the click
// only). The caller lays both out.
TxOkCancel TransferFoot(QDialog* dialog, QProgressBar* bar, const std::function<void()>& ok);
