#pragma once

#include "DocumentTransfer.h"
#include "TransferTask.h"

#include <QDialog>
#include <QStringList>

#include <utility>
#include <vector>

class ClientSession;
class QProgressBar;
class Tx11BitBtn;
class Tx11Edit;
class Tx11Form;

// One document to copy out: its id and the name it is stored under.
using DocIdName = std::pair<qint32, QString>;

// The "|"-joined "id:name" pairs of a selection as a work list; an empty id ends it.
std::vector<DocIdName> ParseIdNamePairs(const QString& idNames);

// Copies one or several documents out of the archive into a folder of this machine: the folder is
// asked for (and created with every missing level once the user agrees), then each document is
// received off the interface thread, expanded into a save-file under its name made safe, and the
// server's copy released. A failure stops the list with its reason; Cancel during a copy stops it
// and removes what this run wrote.
class TDocCopy final : public QDialog
{
    Q_OBJECT

public:
    TDocCopy(ClientSession& session, qint32 folderId, std::vector<DocIdName> docs, const QString& names,
             const QString& destination, QWidget* parent = nullptr);

    bool copying() const { return m_task.running(); }
    // The files written by the last run, in the order of the list.
    const QStringList& written() const { return m_written; }

    Tx11Edit* edNames() const { return m_edNames; }
    Tx11Edit* edDestination() const { return m_edDest; }
    QProgressBar* progressBar() const { return m_bar; }
    Tx11BitBtn* btnOk() const { return m_btnOk; }
    Tx11BitBtn* btnCancel() const { return m_btnCancel; }
    Tx11BitBtn* btnBrowse() const { return m_btnBrowse; }

    void reject() override; // during a copy: stops it first

private:
    void btnOkClick();
    void copied();
    void removeWritten();

    Tx11Form* m_fx;
    DocumentTransfer m_transfer;
    qint32 m_folderId;
    std::vector<DocIdName> m_docs;
    QString m_destination;
    QStringList m_createdFolders; // made by this run, deepest last
    QStringList m_written;
    QStringList m_new; // written files that did not exist before
    QString m_error;
    Tx11Edit* m_edNames;
    Tx11Edit* m_edDest;
    Tx11BitBtn* m_btnBrowse;
    QProgressBar* m_bar;
    Tx11BitBtn* m_btnOk = nullptr;
    Tx11BitBtn* m_btnCancel = nullptr;
    TransferTask m_task; // last: its end waits for a running job, which uses the members above
};

// Copies one document out; the destination field starts with `destination` (the document's
// recorded path). True when the copy was written.
bool DocCopyOut(ClientSession& session, QWidget* parent, qint32 folderId, qint32 docId,
                const QString& docName, const QString& destination);
// Copies the selected documents out: ids joined by "|", "id:name" pairs joined by "|", and the names
// joined by " | " for the dialog. True when every one was written.
bool DocCopyOutForMultiDocs(ClientSession& session, QWidget* parent, qint32 folderId, const QString& ids,
                            const QString& idNames, const QString& unused, const QString& names);
// Copies a document for a preview into destination under fileName, without a dialog, waiting in a
// local event loop. The path written, or empty after the reason has been shown.
QString DocCopyOutForPreview(ClientSession& session, qint32 folderId, qint32 docId, const QString& fileName,
                             const QString& destination);
