#pragma once

#include "ClientDataSet.h"
#include "TxDataSource.h"

#include <QDialog>

#include <memory>

class ClientSession;
class Tx11BitBtn;
class Tx11Form;
class Tx11dbGrid;

// The class picker: every class of the archive in a grid of number and name. "Ok" or a double click
// ends the dialog with the current row chosen.
class TClassSearch final : public QDialog
{
    Q_OBJECT

public:
    // Reads the classes; throws RemoteError when the connection fails and EDataSetError when the
    // server refuses the class list.
    explicit TClassSearch(ClientSession& session, QWidget* parent = nullptr);
    ~TClassSearch() override;

    Tx11dbGrid* grid() const { return m_grid; }
    TxDataSource* dataSource() const { return m_source; }
    Tx11BitBtn* btnOk() const { return m_btnOk; }
    // The class of the current row; false when the list is empty.
    bool current(qint32& classId, QString& className) const;

private:
    Tx11Form* m_fx;
    std::unique_ptr<ClientDataSet> m_classes;
    TxDataSource* m_source;
    Tx11dbGrid* m_grid;
    Tx11BitBtn* m_btnOk = nullptr;
};

// Lets the user pick a class. True with its id and name; false when cancelled, when the archive has
// no class, or when the classes could not be read (the reason has been shown).
bool SelectClass(ClientSession& session, QWidget* parent, qint32& classId, QString& className);
