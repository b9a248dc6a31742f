/*
 * Copies archived documents out to a local folder through a modal dialog, with two entry points
 * that open it and one that copies a single file for a preview without it. The constructor ties
 * the DocumentTransfer to the TransferTask's cancel flag and progress. btnOkClick checks and
 * prepares the destination, then runs the copy loop as the task's job. The task's finished signal
 * lands in copied, which accepts on success, stays open after a failure, or calls removeWritten
 * and closes on cancel. m_createdFolders, m_written, m_new and m_error are reset per run and
 * shared between the job and copied.
 */
#include "TDocCopy.h"

#include "BiLang.h"
#include "ClientSession.h"
#include "DialogParts.h"
#include "FileChooser.h"
#include "Messages.h"
#include "Tx11BitBtn.h"
#include "Tx11Edit.h"
#include "Tx11Form.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// Splits on "|" and takes the text before the first ":" as the id. "3:a.doc|7:b.pdf|" gives two
// entries, because the empty piece after the last "|" fails toInt and ends the loop. A piece
// without ":" keeps its whole text as the id and gets an empty name. Any non-numeric id also stops
// the list there.
std::vector<DocIdName> ParseIdNamePairs(const QString& idNames)
{
    std::vector<DocIdName> docs;
    for (const QString& pair : idNames.split(u'|')) {
        const qsizetype colon = pair.indexOf(u':');
        bool ok = false;
        const qint32 id = pair.left(colon).trimmed().toInt(&ok);
        if (!ok)
            break; // an empty id ends the list
        docs.emplace_back(id, colon < 0 ? QString() : pair.mid(colon + 1));
    }
    return docs;
}

TDocCopy::TDocCopy(ClientSession& session, qint32 folderId, std::vector<DocIdName> docs, const QString& names,
                   const QString& destination, QWidget* parent)
    : QDialog(parent), m_fx(new Tx11Form(this)), m_transfer(session), m_folderId(folderId),
      m_docs(std::move(docs)), m_edNames(new Tx11Edit(this)), m_edDest(new Tx11Edit(this)),
      m_btnBrowse(new Tx11BitBtn(u"..."_s, u"..."_s, this)), m_bar(new QProgressBar(this))
{
    setObjectName(u"DocCopy"_s);
    m_fx->setCaption_a(u"اخراج مستند من الأرشيف"_s);
    m_fx->setCaption_e(u"Check-out document’"_s);
    m_fx->BiStrings.Add(1, u"يجب أن يتم تحديد مسار إخراج المستند."_s,
                        u"You must specify the destination path."_s);
    m_fx->BiStrings.Add(2, u"مسار إخراج المستند غير موجود وسيتم إنشاؤه."_s,
                        u"The destination path doesn't exist and it will be created."_s);
    m_fx->BiStrings.Add(3, u"لم يمكن إنشاء المسار المحدد."_s, u"Can't create the specified directories."_s);
    // The transfer reads the task's cancel flag, so cancel() during a copy reaches copyOut. The
    // reported size becomes the bar's total, raised to 1 so an empty document still gives a
    // nonzero total.
    m_transfer.setCancelFlag(m_task.cancelFlag());
    m_transfer.setCopySizeCallback([this](qint64 size) { m_task.setTotal(std::max<qint64>(1, size)); });
    m_task.bindBar(m_bar);
    // copied runs when a run's job ends, whether it completed, failed or was cancelled.
    connect(&m_task, &TransferTask::finished, this, &TDocCopy::copied);

    m_edNames->setObjectName(u"edNames"_s);
    m_edNames->setText(names);
    m_edNames->setReadOnly(true);
    m_edNames->setMinimumWidth(380);
    m_edDest->setObjectName(u"edDestination"_s);
    m_edDest->setText(destination);
    m_btnBrowse->setObjectName(u"btnBrowse"_s);
    connect(m_btnBrowse, &QPushButton::clicked, this, [this] {
        const QString chosen =
            FileChooser::directory(this, BiStr(u"اختيار مجلد"_s, u"Select directory"_s), m_edDest->text());
        if (!chosen.isEmpty())
            m_edDest->setText(QDir::toNativeSeparators(chosen));
    });
    const TxOkCancel okCancel = TransferFoot(this, m_bar, [this] { btnOkClick(); });
    m_btnOk = okCancel.ok;
    m_btnCancel = okCancel.cancel;

    auto* destination_ = new QWidget(this);
    auto* destRow = new QHBoxLayout(destination_);
    destRow->setContentsMargins(0, 0, 0, 0);
    destRow->addWidget(m_edDest, 1);
    destRow->addWidget(m_btnBrowse);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(LabelledRows(this, {{u"اسم المستند:"_s, u"Filename:"_s, m_edNames},
                                          {u"مسار النسخ:"_s, u"Destination path:"_s, destination_}}));
    layout->addWidget(m_bar);
    layout->addLayout(okCancel.row);
    m_fx->Loaded();
}

void TDocCopy::btnOkClick()
{
    // A second OK while a run is going does nothing; copied re-enables the button afterwards.
    if (m_task.running())
        return;
    QString destination = m_edDest->text().trimmed();
    if (destination.isEmpty()) {
        m_edDest->setFocus();
        RaiseError(m_fx->GetBiMsg(1));
    }
    // Reset before the existence check, so a run into an already existing folder takes back no
    // folders on cancel.
    m_createdFolders.clear();
    if (!QFileInfo(destination).isDir()) {
        if (!Sure(m_fx->GetBiMsg(2), true))
            return;
        // Every missing level, so that a cancelled run can take back exactly what it made.
        for (QString level = QDir::cleanPath(QDir::fromNativeSeparators(destination));
             !level.isEmpty() && !QFileInfo::exists(level); level = QFileInfo(level).path()) {
            // Walking up from the deepest missing level and prepending leaves the list shallowest
            // first. For "/a/b/c" with only "/a" present it becomes "/a/b", "/a/b/c".
            m_createdFolders.prepend(level);
            // A root's parent path is itself, so this ends the walk when even the root is missing.
            if (QFileInfo(level).path() == level)
                break;
        }
        if (!QDir().mkpath(destination)) {
            m_edDest->setFocus();
            RaiseError(m_fx->GetBiMsg(3));
        }
    }
    // copyOut gets the folder with a trailing separator: "/a/b" becomes "/a/b/", with
    // QDir::separator on this platform.
    if (!destination.endsWith(QDir::separator()) && !destination.endsWith(u'/'))
        destination += QDir::separator();
    m_edDest->setText(destination);
    m_destination = destination;
    m_written.clear();
    m_new.clear();
    m_error.clear();
    m_btnOk->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_task.start([this] {
        const QDir folder(m_destination);
        for (const auto& [docId, name] : m_docs) {
            if (m_task.cancelled())
                return;
            // Checked before copying, so a file that already existed is kept out of m_new and is
            // never deleted by removeWritten.
            const QString target = folder.absoluteFilePath(SafeFileName(name));
            const bool existed = QFileInfo::exists(target);
            QString error;
            // Runs on the task's job, and its bytes feed the bar through addProgress. An empty
            // path means this document failed: its reason is kept and the remaining documents are
            // skipped.
            const QString path = m_transfer.copyOut(m_folderId, docId, name, m_destination, false, &error,
                                                    [this](qint64 bytes) { m_task.addProgress(bytes); });
            if (path.isEmpty()) {
                m_error = error;
                return;
            }
            m_written << path;
            if (!existed)
                m_new << path;
        }
    });
}

void TDocCopy::copied()
{
    QApplication::restoreOverrideCursor();
    m_btnOk->setEnabled(true);
    // Success needs no task failure, no copy error and no cancel; the bar is set full before the
    // dialog is accepted.
    if (m_task.failure().isEmpty() && m_error.isEmpty() && !m_task.cancelled()) {
        m_bar->setValue(m_bar->maximum());
        accept();
        return;
    }
    // On cancel the partial output is taken back before the reason is shown, then the base reject
    // closes the dialog.
    if (m_task.cancelled()) {
        removeWritten();
        ShowTransferFailure(m_task, m_error);
        QDialog::reject();
        return;
    }
    // The list stops at the failure; the dialog stays for another destination or Cancel.
    ShowTransferFailure(m_task, m_error);
}

void TDocCopy::removeWritten()
{
    // Only files this run created are removed. Folders go deepest first, so a child is gone before
    // its parent's rmdir, and any folder still holding other files stays.
    for (const QString& path : std::as_const(m_new))
        QFile::remove(path);
    for (auto it = m_createdFolders.crbegin(); it != m_createdFolders.crend(); ++it)
        QDir().rmdir(*it); // only when empty
    m_written.clear();
    m_new.clear();
}

void TDocCopy::reject()
{
    // Cancel and Escape during a copy only request the stop; the dialog closes from copied once
    // the job has returned.
    if (m_task.running()) {
        m_task.cancel(); // copied() ends the dialog once the copy under way has stopped
        return;
    }
    QDialog::reject();
}

bool DocCopyOut(ClientSession& session, QWidget* parent, qint32 folderId, qint32 docId,
                const QString& docName, const QString& destination)
{
    // The single name both fills the names field and forms the one-entry work list.
    TDocCopy dialog(session, folderId, {{docId, docName}}, docName, destination, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool DocCopyOutForMultiDocs(ClientSession& session, QWidget* parent, qint32 folderId, const QString&,
                            const QString& idNames, const QString&, const QString& names)
{
    // The ids and unused arguments are ignored: the parsed pairs drive the list, and names is only
    // displayed.
    TDocCopy dialog(session, folderId, ParseIdNamePairs(idNames), names, QString(), parent);
    return dialog.exec() == QDialog::Accepted;
}

QString DocCopyOutForPreview(ClientSession& session, qint32 folderId, qint32 docId, const QString& fileName,
                             const QString& destination)
{
    DocumentTransfer transfer(session);
    TransferTask task;
    QString path;
    QString error;
    // task.run returns once the job is over, so path and error are filled when they are checked
    // here.
    task.run([&] { path = transfer.copyOut(folderId, docId, fileName, destination, true, &error); });
    if (path.isEmpty())
        ShowTransferFailure(task, error);
    return path;
}
