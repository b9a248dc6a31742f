#pragma once

#include "DocumentTransfer.h"
#include "TransferTask.h"

#include <QDialog>
#include <QStringList>

#include <vector>

class ClientSession;
class QListWidget;
class QProgressBar;
class Tx11BitBtn;
class Tx11Form;

// Adds several files to a folder. The user unchecks what should stay out; "Ok" first checks every
// checked file against the archive off the interface thread (content it holds already is unchecked
// and reported with the folder holding it), then sends each remaining file that still exists, one
// after the other with one bar for all. A failure is reported and the others still go; Cancel stops
// the file under way with nothing of it kept.
class TAddManyDocs final : public QDialog
{
    Q_OBJECT

public:
    TAddManyDocs(ClientSession& session, qint32 folderId, const QStringList& paths,
                 QWidget* parent = nullptr);

    bool busy() const { return m_task.running(); }
    QListWidget* list() const { return m_list; }
    QProgressBar* progressBar() const { return m_bar; }
    Tx11BitBtn* btnOk() const { return m_btnOk; }
    Tx11BitBtn* btnCancel() const { return m_btnCancel; }
    // The documents added by the last "Ok".
    const std::vector<qint32>& added() const { return m_added; }

    void reject() override; // while checking or sending: stops first

private:
    struct Entry
    {
        QString path;
        bool checked = false;
        bool exists = true;
        DocumentTransfer::Checked check;
    };

    void btnOkClick();
    void checkedAll();
    void sentAll();

    Tx11Form* m_fx;
    DocumentTransfer m_transfer;
    qint32 m_folderId;
    QStringList m_paths;
    std::vector<Entry> m_entries;
    std::vector<qint32> m_added;
    QStringList m_failures;
    bool m_sending = false;
    QListWidget* m_list;
    QProgressBar* m_bar;
    Tx11BitBtn* m_btnOk = nullptr;
    Tx11BitBtn* m_btnCancel = nullptr;
    TransferTask m_task; // last: its end waits for a running job, which uses the members above
};

// Adds the files (full paths joined by "|"; the first `count`) to the folder; without paths the
// user chooses them. True when the dialog ended with OK.
bool DocAddMultiple(ClientSession& session, QWidget* parent, qint32 folderId, const QString& paths = {},
                    int count = 0);
