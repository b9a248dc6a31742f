#pragma once

#include <QString>

#include <initializer_list>

class QGridLayout;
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
