#pragma once

#include <QDialog>

class ClientDataSet;
class ClientSession;
class Tx11BitBtn;
class Tx11EditButton;
class Tx11Form;
class Tx11Label;
class Tx11SpeedButton;
class Tx11dbGrid;
class TxDataSource;

// The activity log of one user: the rows of a date range with a readable operation name; clearing
// a range on the server, printing and exporting the listed rows to CSV.
class TUserLog final : public QDialog
{
    Q_OBJECT

public:
    TUserLog(ClientSession& session, qint32 userId, QWidget* parent = nullptr);
    ~TUserLog() override;

    Tx11Form* Fx() const { return m_fx; }
    TxDataSource* source() const { return m_source; }
    Tx11dbGrid* grid() const { return m_grid; }
    Tx11EditButton* edFrom() const { return m_edFrom; }
    Tx11EditButton* edTo() const { return m_edTo; }
    Tx11Label* lblUserName() const { return m_lblUserName; }
    Tx11BitBtn* btnClearLog() const { return m_btnClear; }
    Tx11BitBtn* btnPrint() const { return m_btnPrint; }
    Tx11BitBtn* btnExport() const { return m_btnExport; }
    Tx11SpeedButton* btnSearch() const { return m_btnSearch; }

    qint32 fromDate() const { return m_from; }
    qint32 toDate() const { return m_to; }
    // A bound of 0 is left out of the search.
    void setRange(qint32 from, qint32 to);
    void Search();
    void ClearLog();
    // Prints the listed rows through the report preview ("UserLog.fr3", by the language rule).
    void Print();
    void ExportCsv();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pick(qint32& date);
    void showDates();

    ClientSession& m_session;
    qint32 m_userId;
    Tx11Form* m_fx;
    ClientDataSet* m_rows;
    TxDataSource* m_source;
    Tx11dbGrid* m_grid;
    Tx11EditButton* m_edFrom;
    Tx11EditButton* m_edTo;
    Tx11SpeedButton* m_btnSearch;
    Tx11Label* m_lblUserName;
    Tx11BitBtn* m_btnClear;
    Tx11BitBtn* m_btnPrint;
    Tx11BitBtn* m_btnExport;
    qint32 m_from = 0;
    qint32 m_to = 0;
};

// Shows the log of that user modally.
void ShowUserLog(ClientSession& session, qint32 User_id, QWidget* parent = nullptr);
