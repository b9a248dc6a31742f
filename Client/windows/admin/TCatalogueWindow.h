#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class ClientDataSet;
class ClientSession;
class QMdiArea;
class Tx11Form;
class Tx11Panel;
class Tx11SpeedButton;
class Tx11dbGrid;
class TxDataSource;

// What the catalogue windows (classes, custom fields, value lists) share: provider datasets whose
// every stored or deleted row goes to the server at once, and the tool bar "Add", "Delete",
// "Save", "Cancel", "Exit" acting on the grid that was entered last. With two grids the second is
// the detail of the first: it is read again for each row of the master, and starting an edit in
// one grid first stores a pending edit of the other.
class TCatalogueWindow : public QWidget
{
    Q_OBJECT

public:
    ~TCatalogueWindow() override;

    Tx11Form* Fx() const { return m_fx; }
    Tx11SpeedButton* btnAdd() const { return m_btnAdd; }
    Tx11SpeedButton* btnDelete() const { return m_btnDelete; }
    Tx11SpeedButton* btnSave() const { return m_btnSave; }
    Tx11SpeedButton* btnCancel() const { return m_btnCancel; }
    Tx11SpeedButton* btnExit() const { return m_btnExit; }
    // The data source the tool bar acts on.
    TxDataSource* active() const { return m_active; }
    void bindToolBar(TxDataSource* source);

    void Add();
    void DeleteCurrent();
    void Save();
    void CancelEdit();

protected:
    TCatalogueWindow(ClientSession& session, const QString& captionA, const QString& captionE,
                     QWidget* parent);

    // A dataset of the provider with its data source, sending its changes at once.
    TxDataSource* addSource(const QString& provider, ClientDataSet** rows = nullptr);
    Tx11dbGrid* addGrid(TxDataSource* source, const QString& name);
    static void addColumn(Tx11dbGrid* grid, const QString& field, const QString& titleA,
                          const QString& titleE, int width, bool readOnly);
    // The field of the grid's current column; empty without one.
    static QString currentField(const Tx11dbGrid* grid);
    // The detail follows the master's current row: parameter = master's field value.
    void setDetail(TxDataSource* master, const QString& masterField, TxDataSource* detail);
    // How the Delete button deletes that source's current row.
    void setDeleter(TxDataSource* source, std::function<void()> deleter);
    // Reads a source's rows again, keeping its place.
    void reread(TxDataSource* source);
    // Sends a source's waiting changes; on a refusal shows the reason, drops them and reads again.
    bool sendChanges(TxDataSource* source);
    // Opens the sources in order (lookups first); a failure is shown and the window stays empty.
    void openAll(const std::vector<TxDataSource*>& sources);

    ClientSession& m_session;
    Tx11Form* m_fx;
    Tx11Panel* m_caption;
    QWidget* m_body;

private:
    struct Bound
    {
        TxDataSource* source;
        ClientDataSet* rows;
        std::function<void()> deleter;
        QString detailOf; // a detail: the master's id its rows were read for
    };
    void followMaster(TxDataSource* master, const QString& masterField, TxDataSource* detail);
    Bound* boundOf(TxDataSource* source);
    void updateButtons();
    void storeOthers(TxDataSource* except);

    std::vector<Bound> m_bound;
    TxDataSource* m_active = nullptr;
    bool m_sending = false;
    Tx11SpeedButton* m_btnAdd;
    Tx11SpeedButton* m_btnDelete;
    Tx11SpeedButton* m_btnSave;
    Tx11SpeedButton* m_btnCancel;
    Tx11SpeedButton* m_btnExit;
};

// Places an administration window in the main window's area (or on its own without one); it is
// freed when closed.
void ShowCatalogueWindow(QWidget* window, QMdiArea* area);
