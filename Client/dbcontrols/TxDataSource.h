#pragma once

#include "ClientDataSet.h"

#include <QObject>
#include <QVariantMap>

#include <functional>
#include <stdexcept>
#include <vector>

// What a data source is doing with its dataset.
enum class TxDataSetState
{
    Inactive, // no dataset, or a closed one
    Browse,
    Edit,   // the current row is being changed
    Insert, // a new row is being filled in; it joins the dataset when stored
};

// A refused dataset operation (a read-only dataset, an empty one, a value of the wrong kind). The
// text is for the user; RunAbortable shows it.
class EDataSetError final : public std::runtime_error
{
public:
    explicit EDataSetError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The cursor of the data-aware controls over one ClientDataSet: a current row, an edit of that row
// held apart until it is stored, and signals that keep every control bound to it up to date. The
// controls never touch the dataset themselves. The dataset is not owned and may be exchanged at
// run time; it must outlive its binding.
//
// A row being inserted counts as a row (the last one) until it is stored or cancelled. Moving to
// another row stores an edit in progress first, as does refreshing or sending the changes.
class TxDataSource final : public QObject
{
    Q_OBJECT

public:
    // Runs before a row is stored; it refuses the store by throwing (RaiseError, typically).
    using StoreCheck = std::function<void(TxDataSource&)>;

    explicit TxDataSource(QObject* parent = nullptr);

    ClientDataSet* dataSet() const { return m_dataSet; }
    // Binds another dataset, or none. An edit in progress is dropped.
    void setDataSet(ClientDataSet* dataSet);

    // Reads the dataset's rows from the server; throws EDataSetError when the server refuses.
    void open();
    void close();

    bool isActive() const;
    TxDataSetState state() const { return m_state; }
    bool isEditing() const { return m_state == TxDataSetState::Edit || m_state == TxDataSetState::Insert; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    // Open and not read-only.
    bool canModify() const;

    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    // The current row, -1 when there is none.
    int recNo() const { return m_row; }

    void first();
    void prior();
    void next();
    void last();
    void moveTo(int row);
    // The first row whose field holds the value (compared as text), -1 when none does.
    int locate(const QString& field, const QVariant& value) const;

    // Starts editing the current row; on an empty dataset a new row is appended instead.
    void edit();
    void append();
    // Stores the edit in progress after the store check; a refusal leaves the edit as it was.
    void post();
    void cancel();
    void deleteRecord();
    // Reads the rows again and keeps the position. Refused while changes wait to be sent.
    void refresh();
    // Stores an edit in progress and sends every waiting change. False, with the dataset's
    // errorText(), when the server refused them; the changes then stay.
    bool applyUpdates();

    void setStoreCheck(StoreCheck check) { m_storeCheck = std::move(check); }

    // A field that can be stored: one of the dataset's columns that is not calculated. A calculated
    // field (ClientDataSet::addCalculatedField) is shown like a field, computed from the row with
    // the edit in progress, and never stored.
    bool hasField(const QString& field) const;
    ClientColumn::Kind fieldKind(const QString& field) const;
    // A value of a row as the controls show it: the edit in progress for the current row.
    QVariant value(int row, const QString& field) const;
    QVariant fieldValue(const QString& field) const { return value(m_row, field); }
    // Changes a field of the current row, starting an edit when browsing. Text is converted to the
    // field's kind; an empty text clears a number.
    void setFieldValue(const QString& field, const QVariant& value);

Q_SIGNALS:
    void activeChanged(bool active);
    void currentRowChanged(int row);
    void stateChanged(TxDataSetState state);
    // The rows as a whole changed: read again, one added or removed.
    void dataSetChanged();
    // A value of the current row changed; an empty name means any of them.
    void fieldChanged(const QString& field);

private:
    void checkActive() const;
    void checkCanModify() const;
    void setState(TxDataSetState state);
    QString canonicalField(const QString& field) const;
    QVariant converted(const QString& field, const QVariant& value) const;
    // Forgets the values of the edit in progress; the caller sets the state.
    void dropEdit();

    ClientDataSet* m_dataSet = nullptr;
    TxDataSetState m_state = TxDataSetState::Inactive;
    int m_row = -1;
    int m_rowBeforeInsert = -1;
    bool m_readOnly = false;
    QVariantMap m_buffer; // fields changed by the edit in progress, by the dataset's spelling
    StoreCheck m_storeCheck;
};
