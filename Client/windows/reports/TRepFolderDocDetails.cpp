/*
 * Runs the window that prints the documents of one archive folder. ChooseFolder gets a folder from
 * the picker installed with setFolderPicker. When none is installed, it uses a tree dialog built
 * from allFolders. It stores the result with setFolder. Print fetches the report rows for the
 * stored folder id and the subfolder check box through FolderDetails::Fetch, then hands them to
 * PrintReport under "FolderDetails.fr3". A failure at either step is shown and ends the command.
 */
#include "TRepFolderDocDetails.h"
#include "WindowFrame.h"

#include "Abortable.h"
#include "ArchiveFolders.h"
#include "BiLang.h"
#include "ClientSession.h"
#include "FolderDetails.h"
#include "Messages.h"
#include "ReportPreview.h"
#include "Tx11BitBtn.h"
#include "Tx11CheckBox.h"
#include "Tx11Form.h"
#include "Tx11Label.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// One picker shared by every window of this kind, created empty on first use. While it is empty,
// ChooseFolder falls back to the tree dialog.
TRepFolderDocDetails::FolderPicker& picker()
{
    static TRepFolderDocDetails::FolderPicker installed;
    return installed;
}

// The archive's folders as a tree, for a client without the workspace's folder search.
bool pickFromTree(QWidget* parent, ClientSession& session, qint32& id, QString& name)
{
    // Every item is created first, keyed by folder id. The second pass can then attach a child to
    // its parent whatever order the two come in.
    const std::map<qint32, FolderInfo> folders = allFolders(session);
    QDialog dialog(parent);
    dialog.setWindowTitle(BiStr(u"اختيار مجلد"_s, u"Choose a folder"_s));
    dialog.setLayoutDirection(IsRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    auto* tree = new QTreeWidget(&dialog);
    tree->setHeaderHidden(true);
    std::map<qint32, QTreeWidgetItem*> items;
    for (const auto& [folderId, info] : folders) {
        auto* item = new QTreeWidgetItem(QStringList{info.caption});
        item->setData(0, Qt::UserRole, folderId);
        items[folderId] = item;
    }
    // A folder whose parent id is not among the folders, or equals its own id, becomes a top-level
    // item; e.g. a folder with parent 0 is a root when no folder has id 0. Siblings end up in
    // ascending id order, because std::map iterates by key.
    for (const auto& [folderId, info] : folders) {
        const auto parentItem = items.find(info.parent);
        if (parentItem != items.end() && info.parent != folderId)
            parentItem->second->addChild(items[folderId]);
        else
            tree->addTopLevelItem(items[folderId]);
    }
    // Opens the roots and their children, showing two levels.
    tree->expandToDepth(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(BiStr(u"موافق"_s, u"Ok"_s));
    buttons->button(QDialogButtonBox::Cancel)->setText(BiStr(u"إلغاء"_s, u"Cancel"_s));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A double click accepts the dialog, just like Ok.
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(tree);
    layout->addWidget(buttons);
    dialog.resize(360, 420);
    // Ok with no current item counts as a cancel. id and name are written only when true is
    // returned.
    if (dialog.exec() != QDialog::Accepted || !tree->currentItem())
        return false;
    id = tree->currentItem()->data(0, Qt::UserRole).toInt();
    name = tree->currentItem()->text(0);
    return true;
}

} // namespace

void TRepFolderDocDetails::setFolderPicker(FolderPicker p)
{
    // Installing an empty function brings back the built-in tree dialog.
    picker() = std::move(p);
}

TRepFolderDocDetails::TRepFolderDocDetails(ClientSession& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_fx(new Tx11Form(this))
{
    setObjectName(u"RepFolderDocDetails"_s);
    m_fx->setCaption_a(u"معلومات عن مجلد"_s);
    m_fx->setCaption_e(u"Folder Details"_s);
    m_fx->setOptions(Tx11Form::FoAutoCenter | Tx11Form::FoSavePosition | Tx11Form::FoAutoFree);

    m_folderName = new QLineEdit(this);
    m_folderName->setObjectName(u"edFolder"_s);
    // Read-only, so the shown name changes only through setFolder, together with the id Print
    // uses.
    m_folderName->setReadOnly(true);
    auto* choose = new QPushButton(u"..."_s, this);
    choose->setObjectName(u"btnChoose"_s);
    choose->setFixedWidth(32);
    m_subFolders = new Tx11CheckBox(u"اظهار المجلدات الفرعية"_s, u"Show sub Folders"_s, this);
    m_subFolders->setObjectName(u"chkSubFolders"_s);
    auto* print = new Tx11BitBtn(u"طباعة"_s, u"Print"_s, this);
    print->setObjectName(u"btnPrint"_s);
    auto* close = new Tx11BitBtn(u"إغلاق"_s, u"Close"_s, this);
    close->setObjectName(u"btnClose"_s);
    connect(choose, &QPushButton::clicked, this, AbortableSlot([this] { ChooseFolder(); }));
    connect(print, &QPushButton::clicked, this, AbortableSlot([this] { Print(); }));
    connect(close, &QPushButton::clicked, this, [this] { CloseWindowOrFrame(this); });

    auto* folder = new QHBoxLayout;
    folder->addWidget(new Tx11Label(u"المجلد :"_s, u"Folder :"_s, this));
    folder->addWidget(m_folderName, 1);
    folder->addWidget(choose);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(print);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(folder);
    layout->addWidget(m_subFolders);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(420, 150);
    m_fx->Loaded();
}

// Sets the id that Print reports on and the name shown for it. It is public, so a caller can
// preset the folder without going through the picker.
void TRepFolderDocDetails::setFolder(qint32 id, const QString& name)
{
    m_folderId = id;
    m_folderName->setText(name);
}

void TRepFolderDocDetails::ChooseFolder()
{
    qint32 id = 0;
    QString name;
    // An installed picker takes precedence over the tree. A false result leaves the earlier folder
    // in place.
    const bool chosen =
        picker() ? picker()(this, m_session, id, name) : pickFromTree(this, m_session, id, name);
    if (chosen)
        setFolder(id, name);
}

void TRepFolderDocDetails::Print()
{
    ReportData rows;
    QString error;
    // m_folderId stays 0 until a folder is chosen, and Fetch receives it as it is. The check box
    // decides whether subfolders are included. On failure, Fetch's error text is shown and nothing
    // is printed.
    if (!FolderDetails::Fetch(m_session, m_folderId, m_subFolders->isChecked(), &rows, &error)) {
        ShowError(error);
        return;
    }
    // No report variables are passed. On failure, the error text filled by PrintReport is shown.
    if (!PrintReport(this, u"FolderDetails.fr3"_s, std::move(rows), {}, &error))
        ShowError(error);
}

TRepFolderDocDetails* ShowRepFolderDetails(ClientSession& session, QMdiArea* area)
{
    auto* window = new TRepFolderDocDetails(session);
    if (area) {
        // The frame around the window carries its title, in the language in force.
        QMdiSubWindow* frame = area->addSubWindow(window);
        // The title is copied once; the connection keeps the frame's title in step afterwards.
        frame->setWindowTitle(window->windowTitle());
        QObject::connect(window, &QWidget::windowTitleChanged, frame, &QWidget::setWindowTitle);
        frame->show();
    }
    window->show();
    return window;
}
