#pragma once

#include "ClientDataSet.h"
#include "TxDataSource.h"

#include <QDialog>

#include <memory>

class ClientSession;
class Tx11BitBtn;
class Tx11Form;
class Tx11dbTreeView;

// The folder picker: the tree of every folder of the archive, as the workspace shows it. "Ok" or a
// double click on a node ends the dialog with that folder chosen.
class TSelectFolderForm final : public QDialog
{
    Q_OBJECT

public:
    // Reads the folders; throws RemoteError when the connection fails and EDataSetError when the
    // server refuses the folder list.
    explicit TSelectFolderForm(ClientSession& session, QWidget* parent = nullptr);
    ~TSelectFolderForm() override;

    // The folder of the selected node, 0 when none is selected.
    qint32 selectedFolder() const;
    Tx11dbTreeView* tree() const { return m_tree; }
    Tx11BitBtn* btnOk() const { return m_btnOk; }

private:
    Tx11Form* m_fx;
    std::unique_ptr<ClientDataSet> m_folders;
    TxDataSource* m_source;
    Tx11dbTreeView* m_tree;
    Tx11BitBtn* m_btnOk = nullptr;
};

// Lets the user pick a folder. The chosen Folder_id, 0 when cancelled or when the folders could not
// be read (the reason has been shown).
qint32 SelectFolder(ClientSession& session, QWidget* parent = nullptr);
