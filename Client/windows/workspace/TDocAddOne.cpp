/*
 * Adds one file as a new document of a folder. DocAddOne first gets a path, asking the user when
 * none is given, and runs the transfer's check on a TransferTask under a busy cursor. It refuses
 * before any dialog when either the task failed or the check did not pass. The dialog shows the
 * stored name and the folder read-only. Ok starts the upload as a job on m_task, whose finished
 * signal calls sent(), where the new document id or the failure is taken.
 */
#include "TDocAddOne.h"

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
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TDocAddOne::TDocAddOne(ClientSession& session, qint32 folderId, const QString& filePath,
                       const DocumentTransfer::Checked& checked, QWidget* parent)
    : QDialog(parent), m_fx(new Tx11Form(this)), m_transfer(session), m_folderId(folderId),
      m_filePath(filePath), m_checked(checked), m_edName(new Tx11Edit(this)), m_edPath(new Tx11Edit(this)),
      m_bar(new QProgressBar(this))
{
    setObjectName(u"DocAddOne"_s);
    m_fx->setCaption_a(u"إضافة مستند جديد"_s);
    m_fx->setCaption_e(u"Add new document"_s);
    // Giving the transfer the task's cancel flag is what lets reject()'s m_task.cancel() reach an
    // upload that is already running.
    m_transfer.setCancelFlag(m_task.cancelFlag());
    m_task.bindBar(m_bar);
    connect(&m_task, &TransferTask::finished, this, &TDocAddOne::sent);

    const QFileInfo info(filePath);
    m_edName->setObjectName(u"edName"_s);
    m_edName->setText(checked.storedName);
    m_edPath->setObjectName(u"edPath"_s);
    m_edPath->setText(QDir::toNativeSeparators(info.absolutePath()) + QDir::separator());
    for (Tx11Edit* edit : {m_edName, m_edPath}) {
        edit->setReadOnly(true);
        edit->setMinimumWidth(360);
    }
    const TxOkCancel okCancel = TransferFoot(this, m_bar, [this] { btnOkClick(); });
    m_btnOk = okCancel.ok;
    m_btnCancel = okCancel.cancel;

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(LabelledRows(
        this, {{u"اسم المستند:"_s, u"Document name:"_s, m_edName}, {u"المسار:"_s, u"Path:"_s, m_edPath}}));
    layout->addWidget(m_bar);
    layout->addLayout(okCancel.row);
    m_fx->Loaded();
}

void TDocAddOne::btnOkClick()
{
    // A second Ok while a job is still running does nothing, so only one upload runs at a time.
    if (m_task.running())
        return;
    m_bar->setFocus();
    m_btnOk->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_task.start([this] {
        // The server reports the stored container's bytes; the file's size is near enough a whole.
        m_task.setTotal(std::max<qint64>(1, QFileInfo(m_filePath).size()));
        m_added = m_transfer.addChecked(m_folderId, m_filePath, m_checked,
                                        [this](qint64 bytes) { m_task.addProgress(bytes); });
    });
}

void TDocAddOne::sent()
{
    QApplication::restoreOverrideCursor();
    // The bar is filled whatever the outcome, before success or failure is decided.
    m_bar->setValue(m_bar->maximum());
    m_btnOk->setEnabled(true);
    m_docId = m_added.docId;
    // A docId of 0 means the add did not succeed, and m_added.error then holds the reason passed
    // to ShowTransferFailure.
    if (m_docId != 0) {
        accept();
        return;
    }
    ShowTransferFailure(m_task, m_added.error);
    // The base class reject is called directly, which skips this class's override and its look at
    // the task.
    QDialog::reject();
}

void TDocAddOne::reject()
{
    if (m_task.running()) {
        m_task.cancel(); // sent() ends the dialog once the server has dropped the upload
        return;
    }
    QDialog::reject();
}

bool DocAddOne(ClientSession& session, QWidget* parent, qint32 folderId, const QString& filePath)
{
    QString path = filePath;
    if (path.isEmpty())
        path = FileChooser::openFile(parent, BiStr(u"إضافة مستند جديد"_s, u"Add new document"_s));
    if (path.isEmpty())
        return false;
    DocumentTransfer transfer(session);
    DocumentTransfer::Checked checked;
    TransferTask task;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    task.run([&] { checked = transfer.checkFile(path); });
    QApplication::restoreOverrideCursor();
    // A failure of the task itself is shown in preference to the check's own error text.
    if (!task.failure().isEmpty() || !checked.ok()) {
        ShowError(task.failure().isEmpty() ? checked.error : task.failure());
        return false;
    }
    TDocAddOne dialog(session, folderId, path, checked, parent);
    return dialog.exec() == QDialog::Accepted;
}
