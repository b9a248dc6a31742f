/*
 * Shows the chosen file's name and folder with a remarks box. On OK it runs
 * DocumentTransfer::checkIn as a TransferTask job that feeds the progress bar. The task's finished
 * signal calls sent, which restores the interface and uses m_done, m_refused and the task's cancel
 * state to accept, close or keep the dialog. reject cancels a running job instead of closing.
 * DocumentCheckIn first lets the user pick a file when the given path is not a file.
 */
#include "TDocumentCheckIn.h"

#include "BiLang.h"
#include "ClientSession.h"
#include "DialogParts.h"
#include "FileChooser.h"
#include "Messages.h"
#include "Tx11BitBtn.h"
#include "Tx11Edit.h"
#include "Tx11Form.h"
#include "Tx11Label.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TDocumentCheckIn::TDocumentCheckIn(ClientSession& session, qint32 docId, qint32 folderId,
                                   const QString& filePath, QWidget* parent)
    : QDialog(parent), m_fx(new Tx11Form(this)), m_transfer(session), m_docId(docId), m_folderId(folderId),
      m_filePath(filePath), m_edName(new Tx11Edit(this)), m_edPath(new Tx11Edit(this)),
      m_remarks(new QPlainTextEdit(this)), m_bar(new QProgressBar(this))
{
    setObjectName(u"DocumentCheckIn"_s);
    m_fx->setCaption_a(u"ادخال مستند"_s);
    m_fx->setCaption_e(u"Check in document"_s);
    // The transfer shares the task's cancel flag, which reject sets through m_task.cancel().
    m_transfer.setCancelFlag(m_task.cancelFlag());
    m_task.bindBar(m_bar);
    connect(&m_task, &TransferTask::finished, this, &TDocumentCheckIn::sent);

    const QFileInfo info(filePath);
    m_edName->setObjectName(u"edName"_s);
    m_edName->setText(info.fileName());
    m_edPath->setObjectName(u"edPath"_s);
    // The path ends with a separator; for /home/u/docs/a.pdf it reads /home/u/docs/.
    m_edPath->setText(QDir::toNativeSeparators(info.absolutePath()) + QDir::separator());
    for (Tx11Edit* edit : {m_edName, m_edPath}) {
        edit->setReadOnly(true);
        edit->setMinimumWidth(360);
    }
    m_remarks->setObjectName(u"memRemarks"_s);
    m_remarks->setTabChangesFocus(true);
    m_remarks->setMaximumHeight(90);
    const TxOkCancel okCancel = TransferFoot(this, m_bar, [this] { btnOkClick(); });
    m_btnOk = okCancel.ok;
    m_btnCancel = okCancel.cancel;

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(LabelledRows(
        this, {{u"اسم المستند:"_s, u"Document name:"_s, m_edName}, {u"المسار:"_s, u"Path:"_s, m_edPath}}));
    auto* remarksLabel = new Tx11Label(u"ملاحظات"_s, u"Remarks"_s, this);
    remarksLabel->setBuddy(m_remarks);
    layout->addWidget(remarksLabel);
    layout->addWidget(m_remarks);
    layout->addWidget(m_bar);
    layout->addLayout(okCancel.row);
    m_fx->Loaded();
}

void TDocumentCheckIn::btnOkClick()
{
    // A second OK while a job runs is ignored.
    if (m_task.running())
        return;
    m_bar->setFocus();
    m_btnOk->setEnabled(false);
    m_remarks->setReadOnly(true);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The remarks are copied before the job starts, because the job runs off the interface thread
    // and reads m_remark, not the widget.
    m_remark = m_remarks->toPlainText();
    m_task.start([this] {
        // The total is at least 1, so an empty file still gives the bar a usable range.
        m_task.setTotal(std::max<qint64>(1, QFileInfo(m_filePath).size()));
        m_done = m_transfer.checkIn(
            m_folderId, m_docId, m_filePath, m_remark, &m_error,
            [this](qint64 bytes) { m_task.addProgress(bytes); }, &m_refused);
    });
}

void TDocumentCheckIn::sent()
{
    QApplication::restoreOverrideCursor();
    m_btnOk->setEnabled(true);
    m_remarks->setReadOnly(false);
    // A server refusal that is not a cancel also accepts the dialog, after showing its text. The
    // bar is filled in both cases.
    if (m_done || (m_refused && !m_task.cancelled())) {
        if (!m_done)
            ShowError(m_error);
        m_bar->setValue(m_bar->maximum());
        accept();
        return;
    }
    // A cancelled send closes through QDialog::reject, skipping the override, which would cancel
    // again.
    ShowTransferFailure(m_task, m_error);
    if (m_task.cancelled())
        QDialog::reject();
    // Otherwise the send failed on the way: nothing was kept, and the dialog stays for another try.
}

void TDocumentCheckIn::reject()
{
    // While sending, Cancel or Escape only stops the job. The dialog closes later in sent.
    if (m_task.running()) {
        m_task.cancel();
        return;
    }
    QDialog::reject();
}

bool DocumentCheckIn(ClientSession& session, QWidget* parent, qint32 docId, qint32 folderId,
                     const QString& filePath)
{
    QString path = filePath;
    // If the path is not a file, the chooser starts in the old path's folder. Cancelling the
    // chooser returns false without opening the dialog.
    if (!QFileInfo(path).isFile()) {
        path = FileChooser::openFile(parent, BiStr(u"ادخال مستند"_s, u"Check in document"_s),
                                     QFileInfo(filePath).absolutePath());
        if (path.isEmpty())
            return false;
    }
    TDocumentCheckIn dialog(session, docId, folderId, path, parent);
    return dialog.exec() == QDialog::Accepted;
}
