/*
 * Base window for catalogue editors: a caption, an Add/Delete/Save/Cancel/Exit tool bar, and a
 * body into which subclasses place grids. Each addSource pairs a new ClientDataSet with a
 * TxDataSource and keeps both in m_bound. The tool bar acts on one source, m_active, which changes
 * when focus enters a grid or a source starts editing, after pending edits in the other sources
 * are posted. A source's changes go to the server as soon as it returns to browse, and setDetail
 * reopens a detail source with its master's key whenever the master row changes. Subclasses add
 * sources, grids and columns, then call openAll.
 */
#include "TCatalogueWindow.h"
#include "WindowFrame.h"

#include "Abortable.h"
#include "ClientDataSet.h"
#include "ClientSession.h"
#include "Messages.h"
#include "OpenFailure.h"
#include "Tx11Form.h"
#include "Tx11Panel.h"
#include "Tx11SpeedButton.h"
#include "Tx11dbGrid.h"
#include "TxDataSource.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TCatalogueWindow::TCatalogueWindow(ClientSession& session, const QString& captionA, const QString& captionE,
                                   QWidget* parent)
    : QWidget(parent), m_session(session), m_fx(new Tx11Form(this))
{
    m_fx->setCaption_a(captionA);
    m_fx->setCaption_e(captionE);
    m_caption = new Tx11Panel(captionA, captionE, this);
    m_caption->setObjectName(u"pnlCaption"_s);
    m_caption->setFrameShape(QFrame::StyledPanel);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);

    auto button = [this](const QString& name, const QString& a, const QString& e,
                         QStyle::StandardPixmap icon) {
        auto* b = new Tx11SpeedButton(a, e, this);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        return b;
    };
    m_btnAdd = button(u"btnAdd"_s, u"إضافة"_s, u"Add"_s, QStyle::SP_FileIcon);
    m_btnDelete = button(u"btnDelete"_s, u"إلغاء"_s, u"Delete"_s, QStyle::SP_TrashIcon);
    m_btnSave = button(u"btnSave"_s, u"تخزين"_s, u"Save"_s, QStyle::SP_DialogSaveButton);
    m_btnCancel = button(u"btnCancel"_s, u"تراجع"_s, u"Cancel"_s, QStyle::SP_DialogCancelButton);
    m_btnExit = button(u"btnExit"_s, u"خروج"_s, u"Exit"_s, QStyle::SP_DialogCloseButton);
    connect(m_btnAdd, &QToolButton::clicked, this, AbortableSlot([this] { Add(); }));
    connect(m_btnDelete, &QToolButton::clicked, this, AbortableSlot([this] { DeleteCurrent(); }));
    connect(m_btnSave, &QToolButton::clicked, this, AbortableSlot([this] { Save(); }));
    connect(m_btnCancel, &QToolButton::clicked, this, AbortableSlot([this] { CancelEdit(); }));
    connect(m_btnExit, &QToolButton::clicked, this, [this] { CloseWindowOrFrame(this); });

    auto* toolBar = new QHBoxLayout;
    for (Tx11SpeedButton* b : {m_btnAdd, m_btnDelete, m_btnSave, m_btnCancel, m_btnExit})
        toolBar->addWidget(b);
    toolBar->addStretch();
    m_body = new QWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_caption);
    layout->addLayout(toolBar);
    layout->addWidget(m_body, 1);
    // No source is active yet, so this leaves Add, Delete, Save and Cancel disabled and only Exit
    // enabled.
    updateButtons();
}

TCatalogueWindow::~TCatalogueWindow()
{
    // Focus moves while the grids go; they are no news to a window that is going.
    disconnect(qApp, nullptr, this, nullptr);
    // The grids go with the window; the datasets are ours.
    for (Bound& b : m_bound) {
        // The source's signals to this window are cut first, so detaching and deleting the dataset
        // cannot run sendChanges or followMaster during teardown.
        b.source->disconnect(this);
        b.source->setDataSet(nullptr);
        delete b.rows;
    }
}

TCatalogueWindow::Bound* TCatalogueWindow::boundOf(TxDataSource* source)
{
    // Linear search; null for a source that addSource did not create.
    for (Bound& b : m_bound) {
        if (b.source == source)
            return &b;
    }
    return nullptr;
}

TxDataSource* TCatalogueWindow::addSource(const QString& provider, ClientDataSet** rows)
{
    auto* dataSet = new ClientDataSet(m_session.connection(), provider);
    auto* source = new TxDataSource(this);
    source->setDataSet(dataSet);
    m_bound.push_back({source, dataSet, {}, {}});
    if (rows)
        *rows = dataSet;
    connect(source, &TxDataSource::stateChanged, this, [this, source](TxDataSetState state) {
        // A source starting an edit or insert first posts pending edits in the other sources and
        // takes over the tool bar, so edits in two sources do not stay pending together.
        if (state == TxDataSetState::Edit || state == TxDataSetState::Insert) {
            storeOthers(source);
            bindToolBar(source);
        }
        // A row just stored goes to the server at once.
        if (state == TxDataSetState::Browse)
            sendChanges(source);
        updateButtons();
    });
    connect(source, &TxDataSource::dataSetChanged, this, [this, source] {
        // Data changes that arrive while the source is already browsing are sent as well.
        if (source->state() == TxDataSetState::Browse)
            sendChanges(source);
        updateButtons();
    });
    // The first source added is the tool bar's target until focus or an edit picks another.
    if (!m_active)
        m_active = source;
    return source;
}

Tx11dbGrid* TCatalogueWindow::addGrid(TxDataSource* source, const QString& name)
{
    auto* grid = new Tx11dbGrid(m_body);
    grid->setObjectName(name);
    grid->setDataSource(source);
    grid->setFocusPolicy(Qt::StrongFocus);
    // Entering a grid binds the tool bar to it, after storing the other grid's pending edit.
    QObject::connect(qApp, &QApplication::focusChanged, this, [this, grid, source](QWidget*, QWidget* now) {
        // Only a move into this grid or one of its children counts, and only when another source
        // is bound, so moving between cells of the same grid does nothing.
        if (now && (now == grid || grid->isAncestorOf(now)) && m_active != source) {
            RunAbortable([&] { storeOthers(source); });
            bindToolBar(source);
        }
    });
    return grid;
}

void TCatalogueWindow::addColumn(Tx11dbGrid* grid, const QString& field, const QString& titleA,
                                 const QString& titleE, int width, bool readOnly)
{
    Tx11dbGridColumn* c = grid->addColumn(field);
    c->title()->setCaptionA(titleA);
    c->title()->setCaptionE(titleE);
    c->setWidth(width);
    c->setReadOnly(readOnly);
}

QString TCatalogueWindow::currentField(const Tx11dbGrid* grid)
{
    const int column = grid->currentIndex().column();
    // A current column outside the grid's columns, such as -1 when no cell is current, gives an
    // empty field name.
    return column >= 0 && column < grid->columns().size() ? grid->columns().at(column)->fieldName()
                                                          : QString();
}

void TCatalogueWindow::setDetail(TxDataSource* master, const QString& masterField, TxDataSource* detail)
{
    // A move to another row, a stored new row and a re-read of the master all reach the detail.
    const auto follow = [this, master, masterField, detail] {
        followMaster(master, masterField, detail);
    };
    connect(master, &TxDataSource::currentRowChanged, this, follow);
    connect(master, &TxDataSource::stateChanged, this, follow);
    connect(master, &TxDataSource::dataSetChanged, this, follow);
}

void TCatalogueWindow::followMaster(TxDataSource* master, const QString& masterField, TxDataSource* detail)
{
    Bound* b = boundOf(detail);
    // While the master is closed, has no current row or is inserting, ready is false; the detail
    // is then closed and its key set to empty text.
    const bool ready =
        master->isActive() && master->recNo() >= 0 && master->state() != TxDataSetState::Insert;
    const QString id = ready ? master->fieldValue(masterField).toString() : QString();
    // Repeated signals and moves that keep the same key and open state change nothing, e.g. a
    // master re-read that leaves the current row's key as it was.
    if (id == b->detailOf && detail->isActive() == ready)
        return;
    RunAbortable([&] {
        // A pending detail edit is posted before the close, so it is not dropped when the master
        // moves.
        if (detail->isEditing())
            detail->post();
        detail->close();
        b->detailOf = id;
        if (!ready)
            return;
        // Unlike openRow's where-clause, the master's field value alone becomes the dataset's
        // params text.
        b->rows->setParams(id);
        detail->open();
    });
    updateButtons();
}

void TCatalogueWindow::setDeleter(TxDataSource* source, std::function<void()> deleter)
{
    if (Bound* b = boundOf(source))
        b->deleter = std::move(deleter);
}

void TCatalogueWindow::reread(TxDataSource* source)
{
    if (source->isActive())
        source->refresh();
}

bool TCatalogueWindow::sendChanges(TxDataSource* source)
{
    Bound* b = boundOf(source);
    // m_sending blocks re-entry while applyUpdates or the refresh after a failure raise the
    // signals that call back here. A missing bound entry, a closed source or no pending changes
    // all count as success.
    if (m_sending || !b || !source->isActive() || !b->rows->hasChanges())
        return true;
    m_sending = true;
    const bool sent = b->rows->applyUpdates();
    if (!sent) {
        const QString reason = b->rows->errorText();
        // The unsent changes are dropped and the rows re-read, so the grid shows what the server
        // holds; the reason is taken first because it is shown afterwards.
        b->rows->cancelUpdates();
        RunAbortable([&] { source->refresh(); });
        m_sending = false;
        ShowError(reason);
        return false;
    }
    m_sending = false;
    return true;
}

void TCatalogueWindow::openAll(const std::vector<TxDataSource*>& sources)
{
    // All sources open inside one OpenOrShowFailure call, which shows any failure, and the buttons
    // are updated afterwards.
    OpenOrShowFailure([&] {
        for (TxDataSource* s : sources)
            s->open();
    });
    updateButtons();
}

void TCatalogueWindow::bindToolBar(TxDataSource* source)
{
    m_active = source;
    updateButtons();
}

void TCatalogueWindow::storeOthers(TxDataSource* except)
{
    for (Bound& b : m_bound) {
        if (b.source != except && b.source->isEditing())
            b.source->post();
    }
}

void TCatalogueWindow::updateButtons()
{
    const TxDataSource* s = m_active;
    // An active source browsing with rows enables Add and Delete. While it is in Edit or Insert,
    // only Save and Cancel are enabled, and Exit stays disabled until the edit is stored or
    // cancelled.
    const bool browsing = s && s->isActive() && s->state() == TxDataSetState::Browse;
    const bool editing = s && s->isEditing();
    m_btnAdd->setEnabled(browsing);
    // Short-circuit evaluation keeps s non-null here, since browsing is false whenever s is null.
    m_btnDelete->setEnabled(browsing && !s->isEmpty());
    m_btnSave->setEnabled(editing);
    m_btnCancel->setEnabled(editing);
    m_btnExit->setEnabled(!editing);
}

void TCatalogueWindow::Add()
{
    if (m_active && m_active->isActive())
        m_active->append();
}

void TCatalogueWindow::DeleteCurrent()
{
    if (!m_active || !m_active->isActive() || m_active->isEmpty())
        return;
    Bound* b = boundOf(m_active);
    // A deleter given through setDeleter replaces the plain record delete for that source only.
    if (b && b->deleter)
        b->deleter();
    else
        m_active->deleteRecord();
}

void TCatalogueWindow::Save()
{
    if (m_active)
        m_active->post();
}

void TCatalogueWindow::CancelEdit()
{
    if (m_active)
        m_active->cancel();
}

void ShowCatalogueWindow(QWidget* window, QMdiArea* area)
{
    if (area) {
        // Inside an MDI area the frame is deleted on close; without an area the window deletes
        // itself on close.
        QMdiSubWindow* frame = area->addSubWindow(window, Qt::FramelessWindowHint);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->show();
    } else {
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    }
}
