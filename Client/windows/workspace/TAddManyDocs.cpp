/*
 * Runs the multi-file add as two background jobs on one TransferTask. btnOkClick copies the list's
 * check marks into m_entries and starts the check job. The task's finished signal routes by
 * m_sending to checkedAll, which drops already-stored files, sums the sizes and starts the send
 * job, whose end reaches sentAll. Row i of the list, m_paths[i] and m_entries[i] describe the same
 * file.
 */
#include "TAddManyDocs.h"

#include "Abortable.h"
#include "BiLang.h"
#include "ClientSession.h"
#include "DialogParts.h"
#include "FileChooser.h"
#include "Messages.h"
#include "Tx11BitBtn.h"
#include "Tx11Form.h"

#include <QApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

QString alreadyStoredText()
{
    return BiStr(u"المستند موجود في الأرشيف بالفعل تحت المجلد التالي:"_s,
                 u"The file already stored in the archive database under the following folder:"_s);
}

} // namespace

TAddManyDocs::TAddManyDocs(ClientSession& session, qint32 folderId, const QStringList& paths, QWidget* parent)
    : QDialog(parent), m_fx(new Tx11Form(this)), m_transfer(session), m_folderId(folderId), m_paths(paths),
      m_list(new QListWidget(this)), m_bar(new QProgressBar(this))
{
    setObjectName(u"AddManyDocs"_s);
    m_fx->setCaption_a(u"إضافة مجموعة مستندات"_s);
    m_fx->setCaption_e(u"Add multiple documents"_s);
    m_fx->setOptions(Tx11Form::FoAutoCenter | Tx11Form::FoSaveSize);
    // Sharing the task's cancel flag lets Cancel stop a transfer inside m_transfer, not only
    // between files.
    m_transfer.setCancelFlag(m_task.cancelFlag());
    m_task.bindBar(m_bar);
    connect(&m_task, &TransferTask::finished, this,
            AbortableSlot([this] { m_sending ? sentAll() : checkedAll(); }));

    m_list->setObjectName(u"lstFiles"_s);
    for (const QString& path : paths) {
        auto* item = new QListWidgetItem(QFileInfo(path).fileName(), m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        item->setToolTip(path);
    }
    const TxOkCancel okCancel = TransferFoot(this, m_bar, [this] { btnOkClick(); });
    m_btnOk = okCancel.ok;
    m_btnCancel = okCancel.cancel;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_bar);
    layout->addLayout(okCancel.row);
    resize(460, 360);
    m_fx->Loaded();
}

// Ignored while a job runs. Each accepted click rebuilds m_entries from the current check marks,
// with exists assumed true and an empty check result until the job fills them in.
void TAddManyDocs::btnOkClick()
{
    if (m_task.running())
        return;
    m_entries.clear();
    bool any = false;
    for (int i = 0; i < m_list->count(); ++i) {
        const bool checked = m_list->item(i)->checkState() == Qt::Checked;
        m_entries.push_back({m_paths.value(i), checked, true, {}});
        any = any || checked;
    }
    if (!any) {
        m_list->setFocus();
        RaiseError(alreadyStoredText());
    }
    m_btnOk->setEnabled(false);
    m_list->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_sending = false;
    // Every checked file against the archive: its CRC-32 and the name it would be stored under.
    m_task.start([this] {
        for (Entry& entry : m_entries) {
            // Cancelling skips the remaining files rather than breaking out of the loop.
            if (!entry.checked || m_task.cancelled())
                continue;
            entry.exists = QFileInfo(entry.path).isFile();
            if (entry.exists)
                entry.check = m_transfer.checkFile(entry.path);
        }
    });
}

// A failure of the check job leaves the dialog open with the list usable again; only a cancel
// closes it.
void TAddManyDocs::checkedAll()
{
    QApplication::restoreOverrideCursor();
    m_btnOk->setEnabled(true);
    m_list->setEnabled(true);
    if (m_task.cancelled() || !m_task.failure().isEmpty()) {
        ShowTransferFailure(m_task, {});
        if (m_task.cancelled())
            QDialog::reject();
        return;
    }
    qint64 total = 0;
    int count = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        if (!entry.checked)
            continue;
        // Unchecking both the entry and its row keeps the file out of this send and out of any
        // later Ok.
        if (entry.exists && !entry.check.existingFolder.isEmpty()) {
            entry.checked = false;
            m_list->item(int(i))->setCheckState(Qt::Unchecked);
            ShowError(alreadyStoredText() + u"\r\n"_s + QFileInfo(entry.path).fileName() + u"\r\n"_s +
                      entry.check.existingFolder);
            continue;
        }
        // A file gone since it was chosen still counts; it is skipped when the files are sent.
        total += entry.exists ? QFileInfo(entry.path).size() : 0;
        ++count;
    }
    m_bar->setValue(0);
    if (count == 0) {
        m_list->setFocus();
        RaiseError(alreadyStoredText());
    }
    m_btnOk->setEnabled(false);
    m_list->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_sending = true;
    m_added.clear();
    m_failures.clear();
    m_task.start([this, total] {
        // The total is at least 1, so a send made only of missing or empty files still gives the
        // bar a nonzero range.
        m_task.setTotal(std::max<qint64>(1, total));
        for (const Entry& entry : m_entries) {
            if (!entry.checked || !entry.exists || m_task.cancelled())
                continue;
            const QString name = QFileInfo(entry.path).fileName();
            // A file whose check failed is listed with its error, and the loop goes on to the next
            // file.
            if (!entry.check.ok()) {
                m_failures << name + u": "_s + entry.check.error;
                continue;
            }
            const DocumentTransfer::Added added = m_transfer.addChecked(
                m_folderId, entry.path, entry.check, [this](qint64 bytes) { m_task.addProgress(bytes); });
            // A zero id means the add failed. After a cancel that failure is not listed, since
            // sentAll reports the cancel itself through ShowTransferFailure.
            if (added.docId != 0)
                m_added.push_back(added.docId);
            else if (!m_task.cancelled())
                m_failures << name + u": "_s + added.error;
        }
    });
}

// Any failure closes the dialog as rejected even when other files went in; their ids stay in
// m_added.
void TAddManyDocs::sentAll()
{
    QApplication::restoreOverrideCursor();
    m_sending = false;
    m_bar->setValue(m_bar->maximum());
    if (m_task.cancelled() || !m_task.failure().isEmpty()) {
        ShowTransferFailure(m_task, {});
        QDialog::reject();
        return;
    }
    if (!m_failures.isEmpty()) {
        ShowError(m_failures.join(u"\r\n"_s));
        QDialog::reject();
        return;
    }
    accept();
}

void TAddManyDocs::reject()
{
    // The first Cancel only asks the job to stop. The dialog then closes from checkedAll or
    // sentAll, which both reject on a cancelled task.
    if (m_task.running()) {
        m_task.cancel();
        return;
    }
    QDialog::reject();
}

// With "a|b|c" and count 2, only a and b are added; count 0, or a count at least the number of
// paths, keeps them all. An empty choice returns false without showing the dialog.
bool DocAddMultiple(ClientSession& session, QWidget* parent, qint32 folderId, const QString& paths, int count)
{
    QStringList files = paths.split(u'|', Qt::SkipEmptyParts);
    if (count > 0 && count < files.size())
        files = files.mid(0, count);
    if (files.isEmpty())
        files = FileChooser::openFiles(parent, BiStr(u"إضافة مجموعة مستندات"_s, u"Add multiple documents"_s));
    if (files.isEmpty())
        return false;
    TAddManyDocs dialog(session, folderId, files, parent);
    return dialog.exec() == QDialog::Accepted;
}
