/*
 * Wraps the document search frame in a modal dialog whose OK and Cancel come from the frame's
 * signals; GetDocId reads the chosen row afterwards.
 */
#include "TDocFind.h"

#include "TDocSearchFrame.h"
#include "Tx11Form.h"

#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TDocFind::TDocFind(ClientSession& session, QWidget* parent) : QDialog(parent), m_fx(new Tx11Form(this))
{
    setObjectName(u"DocFind"_s);
    m_fx->setCaption_a(u"البحث عن وثيقة"_s);
    m_fx->setCaption_e(u"Document search"_s);
    m_frame = new TDocSearchFrame(session, m_fx, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_frame);
    connect(m_frame, &TDocSearchFrame::okPressed, this, &QDialog::accept);
    connect(m_frame, &TDocSearchFrame::cancelPressed, this, &QDialog::reject);
    resize(860, 600);
    // True starts the frame in find mode after its signals are already connected to accept and
    // reject.
    m_frame->IntializeFrame(true);
    m_fx->Loaded();
}

qint32 GetDocId(ClientSession& session, QWidget* parent)
{
    TDocFind dialog(session, parent);
    // Cancel or Escape gives 0; otherwise the frame's current row decides the id.
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return dialog.frame()->currentDocId();
}
