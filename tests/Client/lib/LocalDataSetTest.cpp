/*
 * Tests the display masks on their own, then a ClientDataSet held only in memory: calculated
 * fields, masks, sorting, and the apply and cancel cycle of pending changes. logRows builds the
 * shared three-row set, and each test starts from a fresh copy, so the edits of one test never
 * reach another.
 */
#include "ClientDataSet.h"
#include "DisplayMask.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Three rows chosen for edge cases: remarks that differ in case, a null Log_date on row 3, and
// Locked values 0, 1 and 2.
ClientDataSet logRows()
{
    ClientDataSet rows({{u"Log_id"_s, ClientColumn::Kind::Integer},
                        {u"Log_date"_s, ClientColumn::Kind::Integer},
                        {u"Log_time"_s, ClientColumn::Kind::Integer},
                        {u"Remark"_s, ClientColumn::Kind::Text},
                        {u"Locked"_s, ClientColumn::Kind::Integer}});
    rows.appendRow({{u"Log_id"_s, 1},
                    {u"Log_date"_s, 20110314},
                    {u"Log_time"_s, 930},
                    {u"Remark"_s, u"beta"_s},
                    {u"Locked"_s, 0}});
    rows.appendRow({{u"Log_id"_s, 2},
                    {u"Log_date"_s, 20101207},
                    {u"Log_time"_s, 1405},
                    {u"Remark"_s, u"Alpha"_s},
                    {u"Locked"_s, 1}});
    rows.appendRow({{u"Log_id"_s, 3},
                    {u"Log_date"_s, QVariant()},
                    {u"Log_time"_s, 5},
                    {u"Remark"_s, u"gamma"_s},
                    {u"Locked"_s, 2}});
    return rows;
}

} // namespace

TEST(DisplayMasks, PlaceDigitsOrShowTruth)
{
    struct Case
    {
        QVariant value;
        QString mask;
        QString shown;
    };
    // Each # takes one digit, with the value padded on the left, so 930 becomes 0930 and then
    // 09:30. A value with more digits than the mask holds, text that is not digits, or an empty
    // mask leaves the value as it is, and a null value shows empty. BooleanMask shows √ for any
    // nonzero value and X for zero.
    const Case cases[] = {
        {20110314, u"####-##-##"_s, u"2011-03-14"_s},
        {930, u"##:##"_s, u"09:30"_s},
        {u"1405"_s, u"##:##"_s, u"14:05"_s},
        {14300512, u"##:##:##:##"_s, u"14:30:05:12"_s},
        {123456, u"##:##"_s, u"123456"_s}, // more digits than the mask holds
        {u"n/a"_s, u"####-##-##"_s, u"n/a"_s},
        {QVariant(), u"####-##-##"_s, QString()},
        {true, BooleanMask(), u"√"_s},
        {0, BooleanMask(), u"X"_s},
        {5, BooleanMask(), u"√"_s},
        {u"plain"_s, QString(), u"plain"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyDisplayMask(c.value, c.mask), c.shown) << c.mask.toStdString();
}

// A dataset held only here: open without a server, calculated fields follow every change, masks
// shape what is shown, and sorting carries whole rows.
TEST(LocalDataSet, CalculatesMasksAndSorts)
{
    ClientDataSet rows = logRows();
    ASSERT_TRUE(rows.isLocal());
    ASSERT_TRUE(rows.isOpen());
    rows.addCalculatedField(u"IsLocked"_s, ClientColumn::Kind::Bool, [](const ClientDataSet::RowValues& row) {
        return row(u"Locked"_s).toInt() != 0;
    });
    // Caption reads IsLocked, which is itself calculated, so row 2 (Locked 1) gives "Alpha *".
    rows.addCalculatedField(u"Caption"_s, ClientColumn::Kind::Text, [](const ClientDataSet::RowValues& row) {
        return row(u"Remark"_s).toString() + (row(u"IsLocked"_s).toBool() ? u" *"_s : QString());
    });
    rows.setDisplayMask(u"Log_date"_s, u"####-##-##"_s);
    rows.setDisplayMask(u"Log_time"_s, u"##:##"_s);
    rows.setDisplayMask(u"IsLocked"_s, BooleanMask());

    EXPECT_EQ(rows.displayText(0, u"Log_date"_s), u"2011-03-14"_s);
    EXPECT_EQ(rows.displayText(0, u"Log_time"_s), u"09:30"_s);
    EXPECT_EQ(rows.displayText(1, u"IsLocked"_s), u"√"_s);
    EXPECT_EQ(rows.value(1, u"Caption"_s).toString(), u"Alpha *"_s);

    // Setting Locked to 1 on row 0 must flow through IsLocked into Caption.
    ASSERT_TRUE(rows.setValue(0, u"Locked"_s, 1));
    EXPECT_EQ(rows.value(0, u"Caption"_s).toString(), u"beta *"_s) << "recalculated after a change";
    EXPECT_FALSE(rows.setValue(0, u"Caption"_s, u"typed"_s)) << "a calculated field is not written";

    rows.sortBy(u"Remark"_s);
    EXPECT_EQ(rows.value(0, u"Log_id"_s).toInt(), 2);
    EXPECT_EQ(rows.value(1, u"Log_id"_s).toInt(), 1);
    // Descending by date gives 20110314 (id 1), then 20101207 (id 2), then the null date of id 3.
    rows.sortBy(u"Log_date"_s, false);
    EXPECT_EQ(rows.value(0, u"Log_id"_s).toInt(), 1);
    EXPECT_EQ(rows.value(2, u"Log_id"_s).toInt(), 3) << "an empty value sorts first, so last when descending";
    EXPECT_EQ(rows.value(0, u"Caption"_s).toString(), u"beta *"_s)
        << "calculated values travel with their row";

    EXPECT_TRUE(rows.hasChanges());
    EXPECT_TRUE(rows.applyUpdates());
    EXPECT_FALSE(rows.hasChanges());
    // A delete after applyUpdates is a new pending change, which cancelUpdates undoes, bringing
    // the count back to 3.
    ASSERT_TRUE(rows.deleteRow(0));
    rows.cancelUpdates();
    EXPECT_EQ(rows.recordCount(), 3);
    // The restored row was at index 0 before the delete and is expected back at the end.
    const int first = rows.recordCount() - 1;
    EXPECT_EQ(rows.value(first, u"Caption"_s).toString(), u"beta *"_s) << "calculated again after cancelling";
}

TEST(LocalDataSet, SortsNumbersByValueNotText)
{
    ClientDataSet rows({{u"Size"_s, ClientColumn::Kind::Integer}});
    // Compared as text, 100 would come before 25 and 9; the Integer column must compare them as
    // numbers.
    for (int v : {100, 9, 25})
        rows.appendRow({{u"Size"_s, v}});
    rows.sortBy(u"Size"_s);
    EXPECT_EQ(rows.value(0, u"Size"_s).toInt(), 9);
    EXPECT_EQ(rows.value(2, u"Size"_s).toInt(), 100);
}

TEST(LocalDataSet, CancellingReturnsTheRowAsItWasBeforeItsFirstChange)
{
    ClientDataSet rows({{u"Id"_s, ClientColumn::Kind::Integer}, {u"Name"_s, ClientColumn::Kind::Text}});
    rows.appendRow({{u"Id"_s, 1}, {u"Name"_s, u"first"_s}});
    rows.appendRow({{u"Id"_s, 2}, {u"Name"_s, u"second"_s}});
    // Applying makes the two appended rows the saved state, so the later cancel returns to them
    // and not to an empty set.
    ASSERT_TRUE(rows.applyUpdates());
    EXPECT_FALSE(rows.hasChanges());

    ASSERT_TRUE(rows.setValue(0, u"Name"_s, u"changed once"_s));
    ASSERT_TRUE(rows.setValue(0, u"Name"_s, u"changed twice"_s));
    ASSERT_TRUE(rows.setValue(1, u"Name"_s, u"changed"_s));
    ASSERT_TRUE(rows.deleteRow(1));
    EXPECT_TRUE(rows.hasChanges());
    rows.cancelUpdates();
    ASSERT_EQ(rows.recordCount(), 2);
    EXPECT_EQ(rows.value(0, u"Name"_s).toString(), u"first"_s);
    EXPECT_EQ(rows.value(1, u"Name"_s).toString(), u"second"_s) << "a deleted row returns as it was read";
    EXPECT_FALSE(rows.hasChanges());
}
