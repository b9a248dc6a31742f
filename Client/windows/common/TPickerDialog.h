#pragma once

#include <QDialog>

class ClientDataSet;
class ClientSession;
class Tx11BitBtn;
class Tx11Form;
class Tx11Panel;
class Tx11dbGrid;
class Tx11dbGridColumn;
class TxDataSource;

// The frame of the modal pickers: a caption panel at the top (the pickers show no title bar), one
// view of a provider's rows, and "Ok" / cancel. A double click in the view is Ok.
class TPickerDialog : public QDialog
{
    Q_OBJECT

public:
    ~TPickerDialog() override;
    Tx11Form* Fx() const { return m_fx; }
    TxDataSource* source() const { return m_source; }
    Tx11BitBtn* btnOk() const { return m_btnOk; }
    Tx11BitBtn* btnCancel() const { return m_btnCancel; }
    QWidget* view() const { return m_view; }

protected:
    TPickerDialog(ClientSession& session, const QString& provider, const QString& captionA,
                  const QString& captionE, const QString& cancelA, QWidget* parent);
    // Places the view under the caption and opens the provider (a failure is shown; the picker
    // stays open and empty).
    void setView(QWidget* view, const QString& params);

    ClientSession& m_session;
    Tx11Form* m_fx;
    ClientDataSet* m_rows;
    TxDataSource* m_source;
    Tx11Panel* m_caption;
    Tx11BitBtn* m_btnOk;
    Tx11BitBtn* m_btnCancel;
    QWidget* m_view = nullptr;
};

// A read-only column of a picker's grid, with its caption in both languages and its width.
Tx11dbGridColumn* AddPickerColumn(Tx11dbGrid* grid, const QString& field, const QString& titleA,
                                  const QString& titleE, int width);
