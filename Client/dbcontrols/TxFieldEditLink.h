#pragma once

#include <QObject>
#include <QString>

class QKeyEvent;
class QLineEdit;
class TxDataLink;
class TxDataSource;
enum class TxDataEvent;

// Where a key moves the focus on a data-entry form: Enter to the next control, Up and Down
// without Shift to the previous and the next.
enum class TxFocusMove
{
    None,
    Next,
    Previous,
};
TxFocusMove formFocusMove(const QKeyEvent* event);

// Binds an edit box to a field of its data source's current row, for the data-aware edits. What
// is typed goes into the row's edit as soon as it reads as a value of the field (a number still
// being typed waits for the box to be left); the box is read-only while the dataset cannot be
// modified. A box being typed in aligns its text to its reading side; otherwise a number stands on
// the trailing side.
class TxFieldEditLink final : public QObject
{
    Q_OBJECT

public:
    explicit TxFieldEditLink(QLineEdit* edit);

    TxDataSource* dataSource() const;
    void setDataSource(TxDataSource* source);
    QString dataField() const { return m_field; }
    void setDataField(const QString& field);

    // Called by the edit box as the focus enters and leaves it.
    void focusEntered();
    void focusLeft();

private:
    void dataEvent(TxDataEvent event, const QString& field);
    void readField();
    void edited(const QString& text);
    QString fieldText() const;
    void align();

    QLineEdit* m_edit;
    TxDataLink* m_link;
    QString m_field;
    bool m_focused = false;
    bool m_writing = false;
};
