#pragma once

#include "DocumentTransfer.h"
#include "TransferTask.h"

#include <QDialog>

class ClientSession;
class QProgressBar;
class Tx11BitBtn;
class Tx11Edit;
class Tx11Form;

// Adds one file as a new document of a folder. The file has been checked already (its CRC-32 and
// the name the archive gives it); "Ok" sends it off the interface thread with the bar following
// the server's reports, and Cancel during the send stops it with nothing kept.
class TDocAddOne final : public QDialog
{
    Q_OBJECT

public:
    TDocAddOne(ClientSession& session, qint32 folderId, const QString& filePath,
               const DocumentTransfer::Checked& checked, QWidget* parent = nullptr);

    // The new document's id once the dialog ended with OK.
    qint32 docId() const { return m_docId; }
    bool sending() const { return m_task.running(); }

    Tx11Edit* edName() const { return m_edName; }
    Tx11Edit* edPath() const { return m_edPath; }
    QProgressBar* progressBar() const { return m_bar; }
    Tx11BitBtn* btnOk() const { return m_btnOk; }
    Tx11BitBtn* btnCancel() const { return m_btnCancel; }

    void reject() override; // during a send: stops it first

private:
    void btnOkClick();
    void sent();

    Tx11Form* m_fx;
    DocumentTransfer m_transfer;
    qint32 m_folderId;
    QString m_filePath;
    DocumentTransfer::Checked m_checked;
    DocumentTransfer::Added m_added;
    qint32 m_docId = 0;
    Tx11Edit* m_edName;
    Tx11Edit* m_edPath;
    QProgressBar* m_bar;
    Tx11BitBtn* m_btnOk = nullptr;
    Tx11BitBtn* m_btnCancel = nullptr;
    TransferTask m_task; // last: its end waits for a running job, which uses the members above
};

// Adds one file to the folder; without a path the user chooses one. Content the archive already
// holds is refused with the folder that holds it, before anything is sent. True when a document
// was added (the caller re-reads its list).
bool DocAddOne(ClientSession& session, QWidget* parent, qint32 folderId, const QString& filePath = {});
