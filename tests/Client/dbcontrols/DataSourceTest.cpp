/*
 * Exercises TxDataSource over a ClientDataSet opened from the Value_ListD provider, with parameter
 * 1 (four countries) or 99 (an empty set). Changes move in two steps: setFieldValue opens an edit
 * held in the source, then post or a move stores it into the dataset, and applyUpdates sends what
 * the dataset holds to the server. m_direct is a separate connection that reads ValueListsD
 * straight from the server, so each step can be checked against what the server really has. Store
 * checks, read-only mode, refresh, rebinding and calculated fields are each tested against that
 * split.
 */
#include "DbControlsFixture.h"

#include <QSignalSpy>

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads one Row_data straight from the server, past the data source, so it only ever shows what
// has been sent; rowId 2 is the KSA row and 5 the row appended below.
QString countryOf(Tx11AdoConnection& c, int rowId)
{
    return c
        .DLookup(u"ValueListsD"_s, u"Row_data"_s,
                 Where(u"List_id = 1 AND Row_id = "_s + QString::number(rowId)))
        .toString();
}

} // namespace

// An edit is held apart until stored, and a stored one stays in the dataset until it is sent.
TEST_P(DbControls, EditsReachTheServerOnlyWhenStoredAndSent)
{
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s);
    ClientDataSet& rows = *source.dataSet();
    // List 1 holds four countries, rows 0 to 3.
    ASSERT_EQ(source.recordCount(), 4);
    const int ksa = source.locate(u"Row_data"_s, u"KSA"_s);
    ASSERT_GE(ksa, 0);
    source.moveTo(ksa);

    source.setFieldValue(u"row_data"_s, u"Saudi Arabia"_s); // any letter case names the field
    EXPECT_EQ(source.state(), TxDataSetState::Edit);
    EXPECT_EQ(source.fieldValue(u"Row_data"_s).toString(), u"Saudi Arabia"_s);
    // The edit lives only in the source: the dataset row still holds KSA.
    EXPECT_EQ(rows.value(ksa, u"Row_data"_s).toString(), u"KSA"_s);
    source.cancel();
    EXPECT_EQ(source.state(), TxDataSetState::Browse);
    EXPECT_EQ(source.fieldValue(u"Row_data"_s).toString(), u"KSA"_s);
    // Cancelling dropped the edit, so nothing was stored into the dataset.
    EXPECT_FALSE(rows.hasChanges());

    source.setFieldValue(u"Row_data"_s, u"Saudi Arabia"_s);
    source.post();
    EXPECT_EQ(rows.value(ksa, u"Row_data"_s).toString(), u"Saudi Arabia"_s);
    // post stored the edit in the dataset, yet the server keeps KSA until applyUpdates.
    EXPECT_EQ(countryOf(*m_direct, 2), u"KSA"_s);

    source.append();
    EXPECT_EQ(source.state(), TxDataSetState::Insert);
    EXPECT_EQ(source.recordCount(), 5);
    // While inserting, the source counts the new row (5 rows, the new one at recNo 4 after rows 0
    // to 3), though the dataset does not have it yet.
    EXPECT_EQ(source.recNo(), 4);
    EXPECT_EQ(rows.recordCount(), 4); // not in the dataset before it is stored
    source.setFieldValue(u"List_id"_s, u"1"_s);
    source.setFieldValue(u"Row_id"_s, u"5"_s);
    source.setFieldValue(u"Row_data"_s, u"Oman"_s);
    source.post();
    EXPECT_EQ(rows.recordCount(), 5);

    source.moveTo(source.locate(u"Row_data"_s, u"US"_s));
    // Like the edit and the insert, the deletion is only held in the dataset until it is sent.
    source.deleteRecord();
    EXPECT_EQ(source.recordCount(), 4);

    // A single applyUpdates sends the edit, the insert and the delete together; errorText would
    // explain a refusal.
    ASSERT_TRUE(source.applyUpdates()) << rows.errorText().toStdString();
    EXPECT_FALSE(rows.hasChanges());
    EXPECT_EQ(countryOf(*m_direct, 2), u"Saudi Arabia"_s);
    EXPECT_EQ(countryOf(*m_direct, 5), u"Oman"_s);
    EXPECT_EQ(m_direct->DCount(u"ValueListsD"_s, Where(u"List_id = 1 AND Row_data = 'US'"_s)), 0);
}

TEST_P(DbControls, AnInsertCancelledGoesBackToTheRowBefore)
{
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s);
    source.moveTo(1);
    source.append();
    source.setFieldValue(u"Row_data"_s, u"Oman"_s);
    source.cancel();
    EXPECT_EQ(source.recordCount(), 4);
    // Cancelling the insert drops the unstored row and returns to row 1, where append was called.
    EXPECT_EQ(source.recNo(), 1);
    EXPECT_FALSE(source.dataSet()->hasChanges());
}

// A refused store keeps the edit as it was; moving away stores first, and so is refused too.
TEST_P(DbControls, StoreCheckRefusalKeepsTheEdit)
{
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s);
    // The check runs on every store; a RaiseError inside it makes post throw EAbort.
    source.setStoreCheck([](TxDataSource& s) {
        if (s.fieldValue(u"Row_data"_s).toString().trimmed().isEmpty())
            RaiseError(u"A country needs a name."_s);
    });
    source.setFieldValue(u"Row_data"_s, u" "_s);
    EXPECT_THROW(source.post(), EAbort);
    // next() stores before it moves, so the same check refuses it and the position stays at row 0.
    EXPECT_THROW(source.next(), EAbort);
    EXPECT_EQ(source.recNo(), 0);
    EXPECT_EQ(source.state(), TxDataSetState::Edit);
    EXPECT_EQ(source.fieldValue(u"Row_data"_s).toString(), u" "_s);
    EXPECT_FALSE(source.dataSet()->hasChanges());

    source.setFieldValue(u"Row_data"_s, u"Egypt (EG)"_s);
    // With a name the check passes, so next both stores row 0 and moves on to row 1.
    source.next();
    EXPECT_EQ(source.recNo(), 1);
    EXPECT_EQ(source.state(), TxDataSetState::Browse);
    EXPECT_EQ(source.dataSet()->value(0, u"Row_data"_s).toString(), u"Egypt (EG)"_s);
}

TEST_P(DbControls, TextIsConvertedToTheFieldsKind)
{
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s);
    // Row_id is numeric: the surrounding spaces are trimmed and the text becomes a qint64, while
    // empty text gives null.
    source.setFieldValue(u"Row_id"_s, u" 7 "_s);
    EXPECT_EQ(source.fieldValue(u"Row_id"_s), QVariant(qint64(7)));
    source.setFieldValue(u"Row_id"_s, u""_s);
    EXPECT_TRUE(source.fieldValue(u"Row_id"_s).isNull());
    // Text that is not a whole number, and any unknown field name, both throw EDataSetError.
    EXPECT_THROW(source.setFieldValue(u"Row_id"_s, u"7a"_s), EDataSetError);
    EXPECT_THROW(source.setFieldValue(u"No_such_field"_s, u"x"_s), EDataSetError);
    source.setFieldValue(u"Row_data"_s, u"12"_s); // text stays text
    EXPECT_EQ(source.fieldValue(u"Row_data"_s), QVariant(u"12"_s));
}

TEST_P(DbControls, RefreshRereadsButNotOverWaitingChanges)
{
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s);
    // Four rows put the last one at recNo 3.
    source.last();
    ASSERT_TRUE(
        m_direct->Exec(u"INSERT INTO ValueListsD (List_id, Row_id, Row_data) VALUES (1, 9, 'Qatar')"_s));
    QSignalSpy reread(&source, &TxDataSource::dataSetChanged);
    // refresh rereads from the server and picks up the row inserted directly: 5 rows, one
    // dataSetChanged, and position 3 kept.
    source.refresh();
    EXPECT_EQ(source.recordCount(), 5);
    EXPECT_EQ(source.recNo(), 3); // the position is kept
    EXPECT_EQ(reread.count(), 1);

    source.setFieldValue(u"Row_data"_s, u"Kingdom"_s);
    EXPECT_THROW(source.refresh(), EDataSetError); // stores the edit, then finds it waiting
    // The store happened before the throw, so row 3 holds Kingdom and waits to be sent.
    EXPECT_TRUE(source.dataSet()->hasChanges());
    EXPECT_EQ(source.dataSet()->value(3, u"Row_data"_s).toString(), u"Kingdom"_s);
}

TEST_P(DbControls, ReadOnlyDataSourceRefusesChanges)
{
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s);
    // While read-only, canModify is false, and edit, setFieldValue and deleteRecord each throw
    // without leaving Browse.
    source.setReadOnly(true);
    EXPECT_FALSE(source.canModify());
    EXPECT_THROW(source.edit(), EDataSetError);
    EXPECT_THROW(source.setFieldValue(u"Row_data"_s, u"x"_s), EDataSetError);
    EXPECT_THROW(source.deleteRecord(), EDataSetError);
    EXPECT_EQ(source.state(), TxDataSetState::Browse);
    source.setReadOnly(false);
    source.edit();
    EXPECT_EQ(source.state(), TxDataSetState::Edit);
}

// Windows give a data source another dataset at run time: an edit of the old one is dropped and
// the controls hear of the new rows.
TEST_P(DbControls, ADataSourceFollowsADataSetBoundLater)
{
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s);
    ClientDataSet& empty = dataSet(u"Value_ListD"_s, u"99"_s);
    ASSERT_TRUE(empty.open());
    // Opens an edit on the first dataset, which setDataSet must then discard.
    source.setFieldValue(u"Row_data"_s, u"dropped"_s);
    QSignalSpy states(&source, &TxDataSource::stateChanged);
    QSignalSpy rowsChanged(&source, &TxDataSource::dataSetChanged);
    // Rebinding gives exactly one stateChanged (Edit to Browse) and one dataSetChanged.
    source.setDataSet(&empty);
    EXPECT_EQ(source.state(), TxDataSetState::Browse);
    EXPECT_EQ(states.count(), 1);
    EXPECT_EQ(rowsChanged.count(), 1);
    EXPECT_TRUE(source.isEmpty());
    // An empty set has no current row, so recNo is -1.
    EXPECT_EQ(source.recNo(), -1);
    source.edit(); // editing an empty set appends
    EXPECT_EQ(source.state(), TxDataSetState::Insert);
    // With no dataset bound, the source is inactive.
    source.setDataSet(nullptr);
    EXPECT_FALSE(source.isActive());
    EXPECT_EQ(source.state(), TxDataSetState::Inactive);
    // The first dataset shows no change, so the dropped edit was never stored into it.
    EXPECT_FALSE(m_dataSets.front()->hasChanges());
}

// A calculated field of the dataset is shown over the edit in progress and follows what it looks
// up, yet it is no field a control can store into.
TEST_P(DbControls, CalculatedFieldsFollowTheEditAndTheirLookup)
{
    // The lambda holds names by reference, so a later change to the list shows the next time the
    // field is read.
    QStringList names{u"Cairo"_s};
    ClientDataSet& rows = dataSet(u"Value_ListD"_s, u"1"_s);
    rows.addCalculatedField(
        u"Shown"_s, ClientColumn::Kind::Text, [&names](const ClientDataSet::RowValues& row) {
            // Row_id 1 (Egypt) picks names[0]; row() gives the values as shown, an unstored edit
            // included.
            return row(u"Row_data"_s).toString() + u'/' + names.value(row(u"Row_id"_s).toInt() - 1);
        });
    TxDataSource source;
    source.setDataSet(&rows);
    source.open();
    source.moveTo(source.locate(u"Row_data"_s, u"Egypt"_s));
    EXPECT_EQ(source.fieldValue(u"Shown"_s).toString(), u"Egypt/Cairo"_s);

    source.setFieldValue(u"Row_data"_s, u"Misr"_s);
    EXPECT_EQ(source.fieldValue(u"Shown"_s).toString(), u"Misr/Cairo"_s) << "the edit, before it is stored";
    names[0] = u"Al-Qahira"_s;
    EXPECT_EQ(source.fieldValue(u"Shown"_s).toString(), u"Misr/Al-Qahira"_s) << "the lookup as it is now";
    source.cancel();
    EXPECT_EQ(source.fieldValue(u"Shown"_s).toString(), u"Egypt/Al-Qahira"_s);

    // hasField is false for it: a calculated field is read through fieldValue, and setting it
    // throws.
    EXPECT_FALSE(source.hasField(u"Shown"_s));
    EXPECT_THROW(source.setFieldValue(u"Shown"_s, u"typed"_s), EDataSetError);
    EXPECT_FALSE(rows.hasChanges());
}
