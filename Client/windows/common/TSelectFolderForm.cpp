/*
 * The folder picker: the constructor opens the "Folders" provider into a read-only source, builds
 * a tree from it, and selects the first top-level node. Ok or a double click accepts only when a
 * node with a positive id is chosen. SelectFolder runs the form inside RunAbortable and returns
 * selectedFolder() after an accepted exec.
 */
#include "TSelectFolderForm.h"

#include "Abortable.h"
#include "ClientSession.h"
#include "Messages.h"
#include "Tx11BitBtn.h"
#include "Tx11Form.h"
#include "Tx11dbTreeView.h"

#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TSelectFolderForm::TSelectFolderForm(ClientSession& session, QWidget* parent)
    : QDialog(parent), m_fx(new Tx11Form(this)),
      m_folders(std::make_unique<ClientDataSet>(session.connection(), u"Folders"_s)),
      m_source(new TxDataSource(this)), m_tree(new Tx11dbTreeView(this))
{
    setObjectName(u"SelectFolderForm"_s);
    m_fx->setCaption_a(u"اختيار مجلد"_s);
    m_fx->setCaption_e(u"Select folder"_s);
    m_fx->setOptions(Tx11Form::FoAutoCenter | Tx11Form::FoSaveSize);

    m_tree->setObjectName(u"tvFolders"_s);
    // The tree is built from Folder_id and Parent_id; the same Caption field gives the node text
    // in both languages.
    m_tree->setNodeIdField(u"Folder_id"_s);
    m_tree->setParentIdField(u"Parent_id"_s);
    m_tree->setNodeTextFieldA(u"Caption"_s);
    m_tree->setNodeTextFieldE(u"Caption"_s);
    m_source->setReadOnly(true);
    m_source->setDataSet(m_folders.get());
    // The source is opened before the tree is bound, so the tree has its nodes right after
    // setDataSource and the first one can be selected.
    m_source->open();
    m_tree->setDataSource(m_source);
    // With no folders there is no current item, selectedFolder() is 0, and Ok does nothing.
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));

    const TxOkCancel okCancel = MakeOkCancel(this);
    m_btnOk = okCancel.ok;
    m_btnOk->setDefault(true);
    okCancel.cancel->setHotKey(QKeySequence(Qt::Key_Escape));
    connect(m_btnOk, &QPushButton::clicked, this, [this] {
        // Ok accepts only a node whose id is above 0; with no node selected, or a node with id 0,
        // the dialog stays open.
        if (selectedFolder() > 0)
            accept();
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (Tx11dbTreeView::nodeId(item) > 0) {
            // The clicked node is made current before accept, so selectedFolder() returns it.
            m_tree->setCurrentItem(item);
            accept();
        }
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(okCancel.row);
    resize(320, 420);
    m_fx->Loaded();
}

TSelectFolderForm::~TSelectFolderForm()
{
    // The controls let go of the data source before the rows it shows go away.
    m_tree->setDataSource(nullptr);
    // m_folders is a member destroyed right after this body, before QObject deletes the child
    // source and tree, which is why both are detached here.
    m_source->setDataSet(nullptr);
}

qint32 TSelectFolderForm::selectedFolder() const
{
    return Tx11dbTreeView::nodeId(m_tree->currentItem());
}

qint32 SelectFolder(ClientSession& session, QWidget* parent)
{
    qint32 chosen = 0;
    RunAbortable([&] {
        TSelectFolderForm form(session, parent);
        if (form.exec() == QDialog::Accepted)
            chosen = form.selectedFolder();
    });
    return chosen;
}
