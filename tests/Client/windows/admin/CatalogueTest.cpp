// Classes, custom fields and value lists: the store rules, the master/detail behaviour and the
// deletions the server refuses.
#include "AdminFixture.h"

#include "Abortable.h"
#include "TCustomFieldSearch.h"
#include "TProperitySearch.h"
#include "TSetupClasses.h"
#include "TSetupProperitiesForm.h"
#include "TSetupValueList.h"
#include "Tx11BitBtn.h"
#include "Tx11SpeedButton.h"
#include "Tx11dbGrid.h"
#include "TxDataSource.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Runs each test on its own catalogue, replaced in SetUp, so the ids used below are fixed.
class Catalogue : public AdminWindows
{
protected:
    void SetUp() override
    {
        AdminWindows::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A small catalogue of our own in place of a new archive's starting one.
        for (const char16_t* table :
             {u"ClassFields", u"Classes", u"CustomFields", u"ValueListsD", u"ValueLists"})
            exec(u"DELETE FROM "_s + QString::fromUtf16(table));
        // The seed catalogue is: list 1 "Colours" with one value "Red", list 2 "Unused", field 1
        // "Colour" of type 5 bound to list 1, field 2 "Due" of type 2 without a list, and class 1
        // "Invoice" holding field 1.
        exec(u"INSERT INTO ValueLists (List_id, List_name) VALUES (1, 'Colours')"_s);
        exec(u"INSERT INTO ValueListsD (List_id, Row_id, Row_data) VALUES (1, 1, 'Red')"_s);
        exec(u"INSERT INTO ValueLists (List_id, List_name) VALUES (2, 'Unused')"_s);
        exec(u"INSERT INTO CustomFields (Field_id, Field_name, Data_type, List_id, Duplicate) "
             u"VALUES (1, 'Colour', 5, 1, 0)"_s);
        exec(u"INSERT INTO CustomFields (Field_id, Field_name, Data_type, List_id, Duplicate) "
             u"VALUES (2, 'Due', 2, 0, 0)"_s);
        exec(u"INSERT INTO Classes (Class_id, Class_name) VALUES (1, 'Invoice')"_s);
        exec(u"INSERT INTO ClassFields (Class_id, Field_id, Allow_Inhirit) VALUES (1, 1, 0)"_s);
    }
    // Moves a grid's current cell to the column of the field.
    static void focusColumn(Tx11dbGrid* grid, const QString& field)
    {
        // Every column is checked. The row stays the data source's current record, and when no
        // column has the field the current cell does not change.
        for (int c = 0; c < grid->columns().size(); ++c) {
            if (grid->columns().at(c)->fieldName() == field)
                grid->setCurrentIndex(grid->model()->index(grid->dataSource()->recNo(), c));
        }
    }
};

TEST_P(Catalogue, ClassFieldsAreUniqueWithinAClass)
{
    // The window opens on class 1, whose single detail row is field 1.
    TSetupClasses window(*m_admin);
    ASSERT_EQ(window.classes()->recordCount(), 1);
    ASSERT_EQ(window.classFields()->recordCount(), 1);
    EXPECT_EQ(window.classFields()->fieldValue(u"FieldName"_s).toString(), u"Colour"_s);

    // A new row pointing at a field the class holds already: message 5.
    ModalDriver driver;
    // The handler is given the modal dialog opened by PickField; it chooses field 1, which class 1
    // already holds.
    driver.then([](QDialog* d) {
        auto* picker = qobject_cast<TCustomFieldSearch*>(d);
        ASSERT_NE(picker, nullptr);
        picker->source()->moveTo(picker->source()->locate(u"Field_id"_s, 1));
        picker->btnOk()->click();
    });
    window.classFields()->append();
    // The pick ends in the refusal, and the new row is left in edit so that CancelEdit can drop
    // it.
    EXPECT_FALSE(RunAbortable([&] { window.PickField(); }));
    EXPECT_EQ(shown(), QStringList{u"This Class Field alredy exist."_s});
    EXPECT_TRUE(window.classFields()->isEditing());
    window.CancelEdit();

    // Storing the unchanged existing row passes; a second field joins.
    window.classFields()->first();
    // The existing row keeps its field, so ClassFieldStorable sees an unchanged row with a count
    // of 1 and lets it be stored.
    window.ToggleAllowInhirit();
    window.Save();
    EXPECT_EQ(shown(), QStringList());
    EXPECT_EQ(lookup(u"SELECT Allow_Inhirit FROM ClassFields WHERE Class_id = 1 AND Field_id = 1"_s).toInt(),
              1);
    window.classFields()->append();
    window.classFields()->setFieldValue(u"Field_id"_s, 2);
    window.Save();
    EXPECT_EQ(lookup(u"SELECT COUNT(*) FROM ClassFields WHERE Class_id = 1"_s).toInt(), 2);
    // Changing an existing row to a field the class holds: message 5 as well.
    window.classFields()->moveTo(window.classFields()->locate(u"Field_id"_s, 2));
    // This changed row now names field 1, which is already held once, so the store is refused.
    window.classFields()->setFieldValue(u"Field_id"_s, 1);
    EXPECT_FALSE(RunAbortable([&] { window.Save(); }));
    EXPECT_EQ(shown(), QStringList{u"This Class Field alredy exist."_s});
    window.CancelEdit();

    // A class needs a name; a new one takes the next id and an empty detail.
    window.gridClasses()->setFocus();
    // The toolbar is bound to the classes, so Add and Save act on the master grid and not on the
    // class fields.
    window.bindToolBar(window.classes());
    window.Add();
    EXPECT_FALSE(RunAbortable([&] { window.Save(); }));
    EXPECT_EQ(shown(), QStringList{u"Class name required"_s});
    window.classes()->setFieldValue(u"Class_name"_s, u"Contract"_s);
    window.Save();
    // The next id after the seeded class 1 is 2.
    EXPECT_EQ(lookup(u"SELECT Class_id FROM Classes WHERE Class_name = 'Contract'"_s).toInt(), 2);
}

TEST_P(Catalogue, CustomFieldTypeRules)
{
    TSetupProperitiesForm window(*m_admin);
    TxDataSource* fields = window.fields();
    ASSERT_EQ(fields->recordCount(), 2);
    // Row 0 is field 1, and data type 5 is shown as "Value list".
    EXPECT_EQ(fields->value(0, u"TypeName"_s).toString(), u"Value list"_s);
    EXPECT_EQ(fields->value(0, u"ListName"_s).toString(), u"Colours"_s);

    window.Add();
    // The steps build on each other: each keeps the values set by the earlier ones, so every step
    // fails on the next rule in CheckCustomField's order.
    const struct
    {
        const char* name;
        QVariant fieldName, type, list;
        QStringList shown;
    } steps[] = {
        {"no name", QVariant(), QVariant(), QVariant(), {u"Properity name required"_s}},
        {"no type", u"Size"_s, QVariant(), QVariant(), {u"Please select data type"_s}},
        {"list without a list", u"Size"_s, 5, 0, {u"Please select list name"_s}},
    };
    for (const auto& s : steps) {
        if (s.fieldName.isValid())
            fields->setFieldValue(u"Field_name"_s, s.fieldName);
        if (s.type.isValid())
            window.SetType(s.type.toInt());
        // List_id 0 counts as no list.
        if (s.list.isValid())
            fields->setFieldValue(u"List_id"_s, s.list);
        EXPECT_FALSE(RunAbortable([&] { window.Save(); })) << s.name;
        EXPECT_EQ(shown(), s.shown) << s.name;
    }
    // The list is chosen with the picker from the List column.
    ModalDriver driver;
    driver.then([](QDialog* d) {
        auto* picker = qobject_cast<TProperitySearch*>(d);
        ASSERT_NE(picker, nullptr);
        // The picker chooses list 2, "Unused".
        picker->source()->moveTo(picker->source()->locate(u"List_id"_s, 2));
        picker->btnOk()->click();
    });
    focusColumn(window.grid(), u"ListName"_s);
    // Space in the List column opens the picker, and the lookups below show that the row was
    // stored with id 3, after fields 1 and 2.
    QTest::keyClick(window.grid(), Qt::Key_Space);
    EXPECT_EQ(shown(), QStringList());
    const QVariant id = lookup(u"SELECT Field_id FROM CustomFields WHERE Field_name = 'Size'"_s);
    ASSERT_EQ(id.toInt(), 3);
    EXPECT_EQ(lookup(u"SELECT List_id FROM CustomFields WHERE Field_id = 3"_s).toInt(), 2);

    // A value-list field changed to Date loses its list.
    fields->moveTo(fields->locate(u"Field_id"_s, 1));
    window.SetType(2);
    window.Save();
    // Data_type * 10 + List_id packs both values into one number: 20 means type 2 with list 0.
    EXPECT_EQ(lookup(u"SELECT Data_type * 10 + List_id FROM CustomFields WHERE Field_id = 1"_s).toInt(), 20);
    // Backspace in the List column makes a text field without a list.
    fields->moveTo(fields->locate(u"Field_id"_s, 3));
    focusColumn(window.grid(), u"ListName"_s);
    QTest::keyClick(window.grid(), Qt::Key_Backspace);
    EXPECT_EQ(lookup(u"SELECT Data_type * 10 + List_id FROM CustomFields WHERE Field_id = 3"_s).toInt(), 0);
    // Space in the Duplicate column toggles it.
    focusColumn(window.grid(), u"DuplicateText"_s);
    QTest::keyClick(window.grid(), Qt::Key_Space);
    // The column shows √ for a set flag, and Save then stores it as 1.
    EXPECT_EQ(fields->fieldValue(u"DuplicateText"_s).toString(), u"√"_s);
    window.Save();
    EXPECT_EQ(lookup(u"SELECT Duplicate FROM CustomFields WHERE Field_id = 3"_s).toInt(), 1);
    EXPECT_EQ(shown(), QStringList());
}

TEST_P(Catalogue, DeletionsRefusedWhileInUse)
{
    {
        TSetupValueList window(*m_admin);
        window.lists()->moveTo(window.lists()->locate(u"List_id"_s, 1));
        // No answer is queued, and TearDown would report one that was left unused, so the refusal
        // comes without a question.
        window.DeleteCurrent(); // used by the field "Colour"
        EXPECT_EQ(shown(), QStringList{u"This record can't be deleted because it's already used"_s});
        EXPECT_EQ(lookup(u"SELECT COUNT(*) FROM ValueLists WHERE List_id = 1"_s).toInt(), 1);
        // A value goes at once, without a question.
        ASSERT_EQ(window.values()->recordCount(), 1);
        // The toolbar is bound to the values, so DeleteCurrent removes the current value, "Red",
        // and not the list.
        window.bindToolBar(window.values());
        window.DeleteCurrent();
        EXPECT_EQ(shown(), QStringList());
        EXPECT_EQ(lookup(u"SELECT COUNT(*) FROM ValueListsD WHERE List_id = 1"_s).toInt(), 0);
        // An unused list goes after Yes.
        window.bindToolBar(window.lists());
        window.lists()->moveTo(window.lists()->locate(u"List_id"_s, 2));
        // The answer has to be queued before the question is asked; the sink takes it from the
        // queue.
        answer(true);
        window.DeleteCurrent();
        EXPECT_EQ(shown(),
                  QStringList{u"Attempt to delete the following class:\r\nUnused\r\n Are you sure?"_s});
        EXPECT_EQ(lookup(u"SELECT COUNT(*) FROM ValueLists WHERE List_id = 2"_s).toInt(), 0);
    }
    {
        TSetupProperitiesForm window(*m_admin);
        window.fields()->moveTo(window.fields()->locate(u"Field_id"_s, 1)); // in class "Invoice"
        window.DeleteCurrent();
        EXPECT_EQ(shown(), QStringList{u"This record can't be deleted because it is already used "_s});
    }
    {
        TSetupClasses window(*m_admin);
        // Folder 5 of the base archive now refers to class 1, which makes the only class
        // undeletable.
        exec(u"UPDATE Folders SET Class_ID = 1 WHERE Folder_id = 5"_s);
        window.DeleteCurrent();
        EXPECT_EQ(shown(), QStringList{u"This record can't be deleted because it's aleady used"_s});
        EXPECT_EQ(lookup(u"SELECT COUNT(*) FROM Classes"_s).toInt(), 1);
    }
}

TEST_P(Catalogue, ValuesAreNumberedWithinTheirList)
{
    TSetupValueList window(*m_admin);
    // The new list takes id 3, after the seeded lists 1 and 2.
    window.Add();
    window.lists()->setFieldValue(u"List_name"_s, u"Sizes"_s);
    window.Save();
    const qint32 list = lookup(u"SELECT List_id FROM ValueLists WHERE List_name = 'Sizes'"_s).toInt();
    ASSERT_EQ(list, 3);
    ASSERT_EQ(window.lists()->fieldValue(u"List_id"_s).toInt(), list);
    window.bindToolBar(window.values());
    for (const char16_t* value : {u"S", u"M"}) {
        window.Add();
        // The new value takes the List_id of the current list in the master grid.
        EXPECT_EQ(window.values()->fieldValue(u"List_id"_s).toInt(), list);
        window.values()->setFieldValue(u"Row_data"_s, QString::fromUtf16(value));
        window.Save();
    }
    window.Add();
    // A value with no text is refused.
    EXPECT_FALSE(RunAbortable([&] { window.Save(); }));
    EXPECT_EQ(shown(), QStringList{u"Field name required"_s});
    window.CancelEdit();
    // The first value of a new list is numbered as in an empty list, like the first list's.
    EXPECT_EQ(lookup(u"SELECT MIN(Row_id) FROM ValueListsD WHERE List_id = ?"_s, {list}),
              lookup(u"SELECT MIN(Row_id) FROM ValueListsD WHERE List_id = 1"_s));
    // The two saved values S and M are numbered one after the other within list 3.
    EXPECT_EQ(
        lookup(u"SELECT MAX(Row_id) - MIN(Row_id) FROM ValueListsD WHERE List_id = ?"_s, {list}).toInt(), 1);
}

VELLUMEX_ON_BOTH_BACKENDS(Catalogue);
