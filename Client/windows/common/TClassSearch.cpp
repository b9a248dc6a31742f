/*
 * The class picker: the constructor opens the "Doc_Classes" provider into a read-only source,
 * which a single-selection grid shows, and Ok or a double click accepts the dialog. SelectClass
 * builds and runs the dialog inside RunAbortable and reads the chosen row through current(). The
 * destructor unhooks the grid and the source because the dataset is an ordinary member, while the
 * grid and source are child widgets deleted later.
 */
#include "TClassSearch.h"

#include "Abortable.h"
#include "ClientSession.h"
#include "TPickerDialog.h"
#include "Tx11BitBtn.h"
#include "Tx11Form.h"
#include "Tx11dbGrid.h"

#include <QHeaderView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TClassSearch::TClassSearch(ClientSession& session, QWidget* parent)
    : QDialog(parent), m_fx(new Tx11Form(this)),
      m_classes(std::make_unique<ClientDataSet>(session.connection(), u"Doc_Classes"_s)),
      m_source(new TxDataSource(this)), m_grid(new Tx11dbGrid(this))
{
    setObjectName(u"ClassSearch"_s);
    m_fx->setCaption_a(u"بحث فى قائمة التصنيفات"_s);
    m_fx->setCaption_e(u"Search Class list"_s);
    m_fx->setOptions(Tx11Form::FoAutoCenter | Tx11Form::FoSaveSize);

    m_grid->setObjectName(u"grdClasses"_s);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AddPickerColumn(m_grid, u"Class_id"_s, u"#"_s, u"#"_s, 50);
    AddPickerColumn(m_grid, u"Class_name"_s, u"الاسم "_s, u"Name"_s, 220);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    m_source->setReadOnly(true);
    m_source->setDataSet(m_classes.get());
    // The source is opened before the grid is bound, so the grid gets rows as soon as it is
    // attached; if opening throws, the constructor does not finish.
    m_source->open();
    m_grid->setDataSource(m_source);

    const TxOkCancel okCancel = MakeOkCancel(this);
    m_btnOk = okCancel.ok;
    m_btnOk->setDefault(true);
    okCancel.cancel->setHotKey(QKeySequence(Qt::Key_Escape));
    connect(m_btnOk, &QPushButton::clicked, this, [this] {
        // On an empty list, Ok keeps the dialog open, so an accepted dialog always has rows to
        // read.
        if (!m_source->isEmpty())
            accept();
    });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) {
            // The double-clicked row becomes current before accept, so current() reads the clicked
            // row.
            m_source->moveTo(index.row());
            accept();
        }
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(okCancel.row);
    resize(340, 400);
    m_fx->Loaded();
}

TClassSearch::~TClassSearch()
{
    // m_classes is destroyed right after this body and before QObject deletes the child grid and
    // source, so both are detached here first.
    m_grid->setDataSource(nullptr);
    m_source->setDataSet(nullptr);
}

bool TClassSearch::current(qint32& classId, QString& className) const
{
    // A negative recNo means that no row is current.
    if (m_source->isEmpty() || m_source->recNo() < 0)
        return false;
    classId = m_source->fieldValue(u"Class_id"_s).toInt();
    className = m_source->fieldValue(u"Class_name"_s).toString();
    return true;
}

bool SelectClass(ClientSession& session, QWidget* parent, qint32& classId, QString& className)
{
    bool chosen = false;
    RunAbortable([&] {
        TClassSearch form(session, parent);
        if (form.exec() == QDialog::Accepted)
            chosen = form.current(classId, className);
    });
    return chosen;
}
