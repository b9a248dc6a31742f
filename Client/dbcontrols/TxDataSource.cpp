/*
 * Keeps a cursor over one ClientDataSet: a current row, a state, and a buffer of the values
 * changed in that row, which stays apart from the dataset until post() writes it. Navigation goes
 * through moveTo(), which stores any edit first. edit() and append() start an edit,
 * setFieldValue() fills the buffer, and post() or cancel() ends it. value() lays the buffer over
 * the dataset's values, so every reader sees the edit in progress. State and row are always
 * updated before the signals go out, so a control that reads back during a signal finds them
 * current.
 */
#include "TxDataSource.h"

#include "BiLang.h"

using namespace Qt::Literals::StringLiterals;

TxDataSource::TxDataSource(QObject* parent) : QObject(parent) {}

void TxDataSource::setDataSet(ClientDataSet* dataSet)
{
    if (dataSet == m_dataSet)
        return;
    // Taken before the swap, so activeChanged is sent when either dataset was open; unbinding an
    // open dataset reports false.
    const bool wasActive = isActive();
    // The buffer holds values of the old dataset's row and would be written to the wrong one.
    dropEdit();
    m_dataSet = dataSet;
    // Row 0 when the new dataset is open and has rows; otherwise -1.
    m_row = isActive() && m_dataSet->recordCount() > 0 ? 0 : -1;
    setState(isActive() ? TxDataSetState::Browse : TxDataSetState::Inactive);
    if (wasActive || isActive())
        Q_EMIT activeChanged(isActive());
    Q_EMIT dataSetChanged();
    Q_EMIT currentRowChanged(m_row);
}

void TxDataSource::open()
{
    if (!m_dataSet)
        throw EDataSetError(BiStr(u"لا توجد بيانات مرتبطة."_s, u"No dataset is bound."_s));
    dropEdit();
    const bool opened = m_dataSet->open();
    m_row = opened && m_dataSet->recordCount() > 0 ? 0 : -1;
    // State and signals are updated before the throw, so bound controls show the closed dataset
    // even though the caller gets an exception.
    setState(opened ? TxDataSetState::Browse : TxDataSetState::Inactive);
    Q_EMIT activeChanged(opened);
    Q_EMIT dataSetChanged();
    Q_EMIT currentRowChanged(m_row);
    if (!opened)
        throw EDataSetError(m_dataSet->errorText());
}

void TxDataSource::close()
{
    if (!isActive())
        return;
    dropEdit();
    m_dataSet->close();
    m_row = -1;
    setState(TxDataSetState::Inactive);
    Q_EMIT activeChanged(false);
    Q_EMIT dataSetChanged();
    Q_EMIT currentRowChanged(m_row);
}

bool TxDataSource::isActive() const
{
    return m_dataSet && m_dataSet->isOpen();
}

void TxDataSource::setReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    // Controls that follow canModify() look again when the state is reported.
    Q_EMIT stateChanged(m_state);
}

bool TxDataSource::canModify() const
{
    return isActive() && !m_readOnly;
}

int TxDataSource::recordCount() const
{
    if (!isActive())
        return 0;
    // A row being inserted is counted as the last row: 5 stored rows while inserting gives 6, and
    // the new row is index 5.
    return m_dataSet->recordCount() + (m_state == TxDataSetState::Insert ? 1 : 0);
}

void TxDataSource::first()
{
    moveTo(0);
}

void TxDataSource::prior()
{
    moveTo(m_row - 1);
}

void TxDataSource::next()
{
    moveTo(m_row + 1);
}

void TxDataSource::last()
{
    moveTo(recordCount() - 1);
}

void TxDataSource::moveTo(int row)
{
    // An out-of-range row, or the row already current, is ignored with no signal, so prior() on
    // row 0 and next() on the last row do nothing.
    if (!isActive() || row < 0 || row >= recordCount() || row == m_row)
        return;
    // If the store check throws, the exception leaves before m_row changes, so the cursor stays on
    // the unstored row.
    post();
    m_row = row;
    Q_EMIT currentRowChanged(m_row);
}

int TxDataSource::locate(const QString& field, const QVariant& value) const
{
    const QString text = value.toString();
    // Goes through value(), so the edit in progress and a row being inserted are searched too;
    // null values never match, even when the text sought is empty.
    for (int r = 0; r < recordCount(); ++r) {
        const QVariant v = this->value(r, field);
        if (!v.isNull() && v.toString() == text)
            return r;
    }
    return -1;
}

void TxDataSource::edit()
{
    checkActive();
    // An edit already in progress returns before the read-only check.
    if (isEditing())
        return;
    checkCanModify();
    // An empty dataset has no row to edit; the edit becomes an insert.
    if (isEmpty()) {
        append();
        return;
    }
    m_buffer.clear();
    setState(TxDataSetState::Edit);
}

void TxDataSource::append()
{
    checkActive();
    checkCanModify();
    post();
    // Kept so that cancel() can return to this row.
    m_rowBeforeInsert = m_row;
    m_buffer.clear();
    m_state = TxDataSetState::Insert; // counted in recordCount() before anyone hears of it
    // The new row's index is the stored count: with 5 stored rows it is row 5.
    m_row = m_dataSet->recordCount();
    Q_EMIT dataSetChanged();
    Q_EMIT currentRowChanged(m_row);
    Q_EMIT stateChanged(m_state);
}

void TxDataSource::post()
{
    if (!isEditing())
        return;
    // Runs before anything is written; a throw leaves the state and the buffer as they were.
    if (m_storeCheck)
        m_storeCheck(*this);
    const bool inserted = m_state == TxDataSetState::Insert;
    if (inserted) {
        // The dataset reports where the row landed, and the cursor follows it.
        m_row = m_dataSet->appendRow(m_buffer);
    } else {
        // Only values that differ from the stored ones are written.
        for (auto it = m_buffer.begin(); it != m_buffer.end(); ++it) {
            if (m_dataSet->value(m_row, it.key()) != it.value())
                m_dataSet->setValue(m_row, it.key(), it.value());
        }
    }
    m_buffer.clear();
    setState(TxDataSetState::Browse);
    if (inserted)
        Q_EMIT dataSetChanged();
}

void TxDataSource::cancel()
{
    if (!isEditing())
        return;
    const bool inserted = m_state == TxDataSetState::Insert;
    dropEdit();
    if (inserted) {
        const int count = m_dataSet->recordCount();
        // Returns to the row held before the insert, kept in range: with no stored rows the result
        // is -1; with rows and a remembered -1 it is 0.
        m_row = count == 0 ? -1 : std::clamp(m_rowBeforeInsert, 0, count - 1);
    }
    setState(TxDataSetState::Browse);
    if (inserted) {
        Q_EMIT dataSetChanged();
        Q_EMIT currentRowChanged(m_row);
    } else {
        // An empty name tells the controls that every value of the row may have changed back.
        Q_EMIT fieldChanged(QString());
    }
}

void TxDataSource::deleteRecord()
{
    checkActive();
    // The row being inserted was never stored, so deleting it only cancels it.
    if (m_state == TxDataSetState::Insert) {
        cancel();
        return;
    }
    if (isEmpty())
        throw EDataSetError(BiStr(u"لا يمكن تنفيذ هذه العملية على بيانات فارغة."_s,
                                  u"Cannot perform this operation on an empty data set."_s));
    checkCanModify();
    dropEdit();
    m_dataSet->deleteRow(m_row);
    // The same index now shows the following row; deleting the last of 5 rows (index 4) moves to
    // 3, and deleting the only row gives -1.
    m_row = std::min(m_row, m_dataSet->recordCount() - 1);
    setState(TxDataSetState::Browse);
    Q_EMIT dataSetChanged();
    Q_EMIT currentRowChanged(m_row);
}

void TxDataSource::refresh()
{
    checkActive();
    // Storing first makes an edit in progress count as a waiting change in the check below.
    post();
    if (m_dataSet->hasChanges())
        throw EDataSetError(BiStr(u"يجب إرسال التعديلات قبل إعادة قراءة البيانات."_s,
                                  u"Must apply updates before refreshing data."_s));
    // The position is remembered so it can be kept, clamped to the new row count, after the rows
    // are read again.
    const int row = m_row;
    if (!m_dataSet->open()) {
        m_row = -1;
        setState(TxDataSetState::Inactive);
        Q_EMIT activeChanged(false);
        Q_EMIT dataSetChanged();
        Q_EMIT currentRowChanged(m_row);
        throw EDataSetError(m_dataSet->errorText());
    }
    const int count = m_dataSet->recordCount();
    m_row = count == 0 ? -1 : std::clamp(row, 0, count - 1);
    Q_EMIT dataSetChanged();
    Q_EMIT currentRowChanged(m_row);
}

bool TxDataSource::applyUpdates()
{
    checkActive();
    // A refused store check throws here, and nothing is sent.
    post();
    return m_dataSet->applyUpdates();
}

bool TxDataSource::hasField(const QString& field) const
{
    return m_dataSet && m_dataSet->columnIndex(field) >= 0 && !m_dataSet->isCalculated(field);
}

ClientColumn::Kind TxDataSource::fieldKind(const QString& field) const
{
    const int c = m_dataSet ? m_dataSet->columnIndex(field) : -1;
    return c < 0 ? ClientColumn::Kind::Text : m_dataSet->columns()[size_t(c)].kind;
}

QVariant TxDataSource::value(int row, const QString& field) const
{
    if (!isActive() || row < 0 || row >= recordCount())
        return {};
    // Inputs are read through value() for the same row, so a calculated field follows the edit in
    // progress.
    if (m_dataSet->isCalculated(field))
        return m_dataSet->calculatedValue(field,
                                          [this, row](const QString& name) { return value(row, name); });
    if (row == m_row && isEditing()) {
        // The buffer is keyed by the dataset's spelling of the field, so any spelling that
        // columnIndex accepts finds the value.
        const auto it = m_buffer.constFind(canonicalField(field));
        if (it != m_buffer.cend())
            return *it;
        // A new row has nothing stored, so an unset field reads as null.
        if (m_state == TxDataSetState::Insert)
            return {};
    }
    return m_dataSet->value(row, field);
}

void TxDataSource::setFieldValue(const QString& field, const QVariant& value)
{
    checkActive();
    if (!hasField(field))
        throw EDataSetError(BiStr(u"الحقل "_s, u"Field "_s) + field +
                            BiStr(u" غير موجود."_s, u" not found."_s));
    // Conversion comes first, so text that cannot be read throws before any edit is started.
    const QVariant v = converted(field, value);
    if (!isEditing())
        edit();
    m_buffer.insert(canonicalField(field), v);
    Q_EMIT fieldChanged(canonicalField(field));
}

void TxDataSource::checkActive() const
{
    if (!isActive())
        throw EDataSetError(BiStr(u"لا يمكن تنفيذ هذه العملية على بيانات مغلقة."_s,
                                  u"Cannot perform this operation on a closed dataset."_s));
}

void TxDataSource::checkCanModify() const
{
    if (!canModify())
        throw EDataSetError(
            BiStr(u"لا يمكن تعديل بيانات للقراءة فقط."_s, u"Cannot modify a read-only dataset."_s));
}

void TxDataSource::setState(TxDataSetState state)
{
    // Repeating the current state sends no signal.
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

QString TxDataSource::canonicalField(const QString& field) const
{
    const int c = m_dataSet ? m_dataSet->columnIndex(field) : -1;
    // A field the dataset does not know is returned as given.
    return c < 0 ? field : m_dataSet->columns()[size_t(c)].name;
}

QVariant TxDataSource::converted(const QString& field, const QVariant& value) const
{
    const ClientColumn::Kind kind = fieldKind(field);
    // Only text bound for a non-text field is converted; other values pass unchanged.
    if (kind == ClientColumn::Kind::Text || value.typeId() != QMetaType::QString)
        return value;
    const QString text = value.toString().trimmed();
    // Blank text clears the field: "  " becomes null, not 0.
    if (text.isEmpty())
        return {};
    bool ok = false;
    QVariant result;
    switch (kind) {
    case ClientColumn::Kind::Integer:
        result = text.toLongLong(&ok);
        break;
    case ClientColumn::Kind::Float:
        result = text.toDouble(&ok);
        break;
    case ClientColumn::Kind::Bool:
        ok = true;
        // "true" in any case, or "1", is true; any other text is false and is never refused.
        result = text.compare(u"true"_s, Qt::CaseInsensitive) == 0 || text == u"1"_s;
        break;
    case ClientColumn::Kind::Text:
        break;
    }
    if (!ok)
        throw EDataSetError(u"'"_s + text +
                            BiStr(u"' ليست قيمة صحيحة للحقل "_s, u"' is not a valid value for field "_s) +
                            canonicalField(field) + u'.');
    return result;
}

void TxDataSource::dropEdit()
{
    // Only the values are forgotten; the state is left for the caller to set.
    m_buffer.clear();
}
