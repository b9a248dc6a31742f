#pragma once

#include <QDialog>

class Tx11BitBtn;
class Tx11EditButton;
class Tx11Form;

// The "Date range" dialog: a from-date and a to-date, both today at first, each chosen with the
// calendar from its "..." button.
class TAskForRangeF final : public QDialog
{
    Q_OBJECT

public:
    explicit TAskForRangeF(QWidget* parent = nullptr);

    Tx11Form* Fx() const { return m_fx; }
    Tx11EditButton* edFrom() const { return m_edFrom; }
    Tx11EditButton* edTo() const { return m_edTo; }
    Tx11BitBtn* btnOk() const { return m_btnOk; }
    qint32 fromDate() const { return m_from; }
    qint32 toDate() const { return m_to; }
    void setDates(qint32 from, qint32 to);

private:
    void pick(qint32& date);
    void showDates();

    Tx11Form* m_fx;
    Tx11EditButton* m_edFrom;
    Tx11EditButton* m_edTo;
    Tx11BitBtn* m_btnOk;
    qint32 m_from = 0;
    qint32 m_to = 0;
};

// Asks for a range; true on OK with both dates set.
bool GetDateRange(qint32& from, qint32& to, QWidget* parent = nullptr);
