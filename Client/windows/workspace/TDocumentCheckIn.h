#pragma once

#include "DocumentTransfer.h"
#include "TransferTask.h"

#include <QDialog>

class ClientSession;
class QPlainTextEdit;
class QProgressBar;
class Tx11BitBtn;
class Tx11Edit;
class Tx11Form;

// Checks a file in as a document's next version, with remarks, sending it off the interface
// thread. A refusal of the server shows its text and ends the dialog (the workspace re-reads its
// list either way); a send that fails keeps the dialog open; Cancel during the send stops it with
// nothing kept.
class TDocumentCheckIn final : public QDialog
{
    Q_OBJECT

public:
    TDocumentCheckIn(ClientSession& session, qint32 docId, qint32 folderId, const QString& filePath,
                     QWidget* parent = nullptr);

    bool sending() const { return m_task.running(); }
    Tx11Edit* edName() const { return m_edName; }
    Tx11Edit* edPath() const { return m_edPath; }
    QPlainTextEdit* remarks() const { return m_remarks; }
    QProgressBar* progressBar() const { return m_bar; }
    Tx11BitBtn* btnOk() const { return m_btnOk; }
    Tx11BitBtn* btnCancel() const { return m_btnCancel; }

    void reject() override; // during a send: stops it first

private:
    void btnOkClick();
    void sent();

    Tx11Form* m_fx;
    DocumentTransfer m_transfer;
    qint32 m_docId;
    qint32 m_folderId;
    QString m_filePath;
    QString m_remark;
    bool m_done = false;
    bool m_refused = false;
    QString m_error;
    Tx11Edit* m_edName;
    Tx11Edit* m_edPath;
    QPlainTextEdit* m_remarks;
    QProgressBar* m_bar;
    Tx11BitBtn* m_btnOk = nullptr;
    Tx11BitBtn* m_btnCancel = nullptr;
    TransferTask m_task; // last: its end waits for a running job, which uses the members above
};

// Checks in the file at filePath (the row's Doc_path and Doc_Name); when it is not there any more
// the user chooses the file. True when the dialog ended with OK.
bool DocumentCheckIn(ClientSession& session, QWidget* parent, qint32 docId, qint32 folderId,
                     const QString& filePath);
