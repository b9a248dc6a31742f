/*
 * The shared frame of the pickers. The constructor creates the provider's dataset, a read-only
 * source, the bold caption panel, and Ok/cancel, with Ok wired to accept. A subclass then builds
 * its view, binds it to m_source, and calls setView, which inserts the view between the caption
 * and the buttons and opens the rows. The dataset is owned through a child QObject, so the
 * destructor only detaches the source from it.
 */
#include "TPickerDialog.h"

#include "ClientDataSet.h"
#include "ClientSession.h"
#include "OpenFailure.h"
#include "Tx11BitBtn.h"
#include "Tx11Form.h"
#include "Tx11Panel.h"
#include "Tx11dbGrid.h"
#include "TxDataSource.h"

#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The dataset lives as long as the dialog.
class OwnedRows final : public QObject
{
public:
    OwnedRows(ClientConnection& connection, const QString& provider, QObject* owner)
        : QObject(owner), rows(connection, provider)
    {}
    // m_rows points into this member; it stays valid until the dialog deletes its children.
    ClientDataSet rows;
};

} // namespace

TPickerDialog::TPickerDialog(ClientSession& session, const QString& provider, const QString& captionA,
                             const QString& captionE, const QString& cancelA, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_session(session), m_fx(new Tx11Form(this))
{
    m_fx->setCaption_a(captionA);
    m_fx->setCaption_e(captionE);
    // No explicit delete is needed: the wrapper is a child of the dialog and is deleted with it.
    m_rows = &(new OwnedRows(session.connection(), provider, this))->rows;
    m_source = new TxDataSource(this);
    m_source->setReadOnly(true);
    m_caption = new Tx11Panel(captionA, captionE, this);
    m_caption->setObjectName(u"pnlCaption"_s);
    m_caption->setFrameShape(QFrame::StyledPanel);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);

    const TxOkCancel okCancel = MakeOkCancel(this);
    m_btnOk = okCancel.ok;
    m_btnCancel = okCancel.cancel;
    m_btnCancel->setCaptionA(cancelA);
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_caption);
    layout->addLayout(okCancel.row);
    resize(360, 420);
}

TPickerDialog::~TPickerDialog()
{
    // The views let go of the rows before the rows go.
    m_source->setDataSet(nullptr);
}

void TPickerDialog::setView(QWidget* view, const QString& params)
{
    m_view = view;
    // Index 1 puts the view after the caption panel and before the button row, in the order the
    // constructor added them; layout() must still be the constructor's QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, view, 1);
    m_fx->Loaded();
    // The lambda captures by reference but runs synchronously inside this call, so params is still
    // alive; on failure the view stays in place, empty, and setView returns normally.
    OpenOrShowFailure([&] {
        m_source->setDataSet(m_rows);
        // The grid pickers pass a null string here, while TSelectUser passes a filter.
        if (!params.isNull())
            m_rows->setParams(params);
        m_source->open();
    });
}

Tx11dbGridColumn* AddPickerColumn(Tx11dbGrid* grid, const QString& field, const QString& titleA,
                                  const QString& titleE, int width)
{
    Tx11dbGridColumn* c = grid->addColumn(field);
    c->title()->setCaptionA(titleA);
    c->title()->setCaptionE(titleE);
    c->setWidth(width);
    // Each column is made read-only as well as the source, so the grid cannot edit cells.
    c->setReadOnly(true);
    return c;
}
