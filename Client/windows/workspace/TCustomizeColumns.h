#pragma once

#include <QDialog>

#include <vector>

class ClientSession;
class QScrollArea;
class Tx11BitBtn;
class Tx11CheckBox;
class Tx11Form;

// The column dialog of the document list: which system columns and which custom fields of the
// archive a folder shows, kept per folder in the settings file.
class TCustomizeColumns final : public QDialog
{
    Q_OBJECT

public:
    // Reads the archive's custom fields (throws RemoteError when the connection fails) and checks
    // the boxes of the folder's present choice.
    TCustomizeColumns(ClientSession& session, qint32 folderId, qint32 parentId, QWidget* parent = nullptr);

    // The system boxes in the order "Doc_name", "Doc_size", "Doc_ver", "Status_id", "User_id".
    const std::vector<Tx11CheckBox*>& systemBoxes() const { return m_system; }
    // One box per custom field, in the order of the archive's rows; the field id is the property
    // "Field_id".
    const std::vector<Tx11CheckBox*>& customBoxes() const { return m_custom; }
    Tx11BitBtn* btnOk() const { return m_btnOk; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void GetSelectedColumns();
    void save();

    Tx11Form* m_fx;
    qint32 m_folderId;
    qint32 m_parentId;
    std::vector<Tx11CheckBox*> m_system;
    std::vector<Tx11CheckBox*> m_custom;
    QScrollArea* m_customArea = nullptr;
    Tx11BitBtn* m_btnOk = nullptr;
};

// Shows the dialog for a folder; true when the user saved a choice.
bool EditCustomizeColumns(ClientSession& session, QWidget* parent, qint32 folderId, qint32 parentId);
