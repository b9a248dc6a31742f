#pragma once

#include <QWidget>

#include <functional>

class ClientSession;
class QLineEdit;
class QMdiArea;
class Tx11CheckBox;
class Tx11Form;

// "Folder Details": prints the documents of one folder, optionally with all its subfolders,
// grouped by folder in tree order, through "FolderDetails.fr3" (English: "eFolderDetails.fr3").
class TRepFolderDocDetails final : public QWidget
{
    Q_OBJECT

public:
    // Picks a folder: true with its id and name on OK.
    using FolderPicker =
        std::function<bool(QWidget* parent, ClientSession& session, qint32& id, QString& name)>;

    explicit TRepFolderDocDetails(ClientSession& session, QWidget* parent = nullptr);

    Tx11Form* Fx() const { return m_fx; }
    QLineEdit* edFolder() const { return m_folderName; }
    Tx11CheckBox* chkSubFolders() const { return m_subFolders; }
    qint32 folderId() const { return m_folderId; }
    void setFolder(qint32 id, const QString& name);

    // The window's commands.
    void ChooseFolder();
    void Print();

    // The picker the "..." button uses; the document workspace installs its folder search here.
    // Without one, a tree of the archive's folders is offered.
    static void setFolderPicker(FolderPicker picker);

private:
    ClientSession& m_session;
    Tx11Form* m_fx = nullptr;
    QLineEdit* m_folderName = nullptr;
    Tx11CheckBox* m_subFolders = nullptr;
    qint32 m_folderId = 0;
};

// Creates the window inside the main window's area (or on its own without one) and shows it.
TRepFolderDocDetails* ShowRepFolderDetails(ClientSession& session, QMdiArea* area);
