/*
 * Hosts the document search frame, in search mode, inside a top-level window. The frame's OK
 * button and the Escape key both close the window, and the window deletes itself when closed.
 * SearchDoc creates and shows a new window on each call.
 */
#include "TDocSearch.h"

#include "TDocSearchFrame.h"
#include "Tx11Form.h"

#include <QKeyEvent>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TDocSearch::TDocSearch(ClientSession& session, QWidget* parent)
    : QWidget(parent, Qt::Window), m_fx(new Tx11Form(this))
{
    setObjectName(u"DocSearch"_s);
    // Closing deletes the window, so the pointer SearchDoc returned is stale once the window
    // closes.
    setAttribute(Qt::WA_DeleteOnClose);
    m_fx->setCaption_a(u"البحث عن وثيقة"_s);
    m_fx->setCaption_e(u"Document search"_s);
    m_frame = new TDocSearchFrame(session, m_fx, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_frame);
    // In search mode the frame's OK button reads "Close", so pressing it just closes the window.
    connect(m_frame, &TDocSearchFrame::okPressed, this, &QWidget::close);
    resize(900, 640);
    m_frame->IntializeFrame(false);
    m_fx->Loaded();
}

void TDocSearch::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

TDocSearch* SearchDoc(ClientSession& session, QWidget* parent)
{
    auto* window = new TDocSearch(session, parent);
    window->show();
    return window;
}
