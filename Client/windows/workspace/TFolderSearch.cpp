/*
 * Shows the folder picker retitled for a search, in Arabic and English, and on OK returns the
 * chosen folder's id and the first-column text of the tree's current item.
 */
#include "TFolderSearch.h"

#include "TSelectFolderForm.h"
#include "Tx11Form.h"
#include "Tx11dbTreeView.h"

#include <QTreeWidgetItem>

using namespace Qt::Literals::StringLiterals;

bool SelectSearchFolder(ClientSession& session, QWidget* parent, qint32& folderId, QString& caption)
{
    TSelectFolderForm dialog(session, parent);
    if (auto* fx = dialog.findChild<Tx11Form*>()) {
        fx->setCaption_a(u"البحث عن مجلد"_s);
        fx->setCaption_e(u"Search folder"_s);
    }
    // A cancelled dialog and a selected id of 0 both give false, and folderId and caption are left
    // untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFolder() == 0)
        return false;
    folderId = dialog.selectedFolder();
    caption = dialog.tree()->currentItem() ? dialog.tree()->currentItem()->text(0) : QString();
    return true;
}
