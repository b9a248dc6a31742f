/*
 * Tests the data-aware edit, check box, text and edit-button controls against datasets from the
 * DbControls fixture. Each test opens a provider dataset through openSource and binds controls to
 * it by setter or by dynamic property. It then drives them with clicks, keys or focus changes and
 * checks both the control and the source's field values and state. FormWindow lays controls out in
 * a shown, active window so that focus-dependent behaviour can run. visualHorizontal reduces a
 * line edit's alignment to its horizontal side after mirroring for the layout direction.
 */
#include "DbControlsFixture.h"
#include "Tx11dbCheckBox.h"
#include "Tx11dbEdit.h"
#include "Tx11dbEditButton.h"
#include "Tx11dbText.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// A window with the given controls one below the other, shown and active so that the focus moves.
class FormWindow final
{
public:
    // Every control added is parented to this widget, so the controls are deleted with the form.
    QWidget window;

    // Creates a Control parented to the window and appends it to the vertical layout. The order of
    // add calls is therefore the top-to-bottom order, and it is the order the focus keys walk in
    // the tests below.
    template <typename Control> Control* add()
    {
        auto* control = new Control(&window);
        layout->addWidget(control);
        return control;
    }
    bool show()
    {
        window.show();
        window.activateWindow();
        // Focus only moves between widgets of an active window; a false result lets callers stop
        // through ASSERT_TRUE instead of testing focus in an inactive window.
        return QTest::qWaitForWindowActive(&window);
    }

private:
    // Initialised here with &window, which is valid because members are built in declaration order
    // and window is declared above.
    QVBoxLayout* layout = new QVBoxLayout(&window);
};

Qt::Alignment visualHorizontal(const QLineEdit* edit)
{
    // visualAlignment turns leading and trailing into left and right for the direction, and the
    // mask drops the vertical bits. For example, AlignTrailing | AlignVCenter under RightToLeft
    // comes out as AlignLeft.
    return QStyle::visualAlignment(edit->layoutDirection(), edit->alignment()) &
           (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter);
}

} // namespace

// Allow_Inhirit is a bit column: Boolean on PostgreSQL, an integer 0 or 1 on SQLite; the box
// handles both and writes what the field takes.
TEST_P(DbControls, CheckBoxShowsAndWritesItsField)
{
    // The stored check below looks in ClassFields under Class_id = 2; at least two rows are needed
    // for the next and prior steps.
    TxDataSource& source = openSource(u"Class_Fields"_s, u"2"_s);
    ASSERT_GE(source.recordCount(), 2);
    QWidget window;
    auto* dependent = new QLineEdit(&window);
    auto* box = new Tx11dbCheckBox(&window);
    box->setValueChecked(u"1"_s);
    box->setValueUnchecked(u"0"_s);
    box->setDataField(u"Allow_Inhirit"_s);
    // _Control names a widget that the box enables when ticked and disables when clear, as the
    // expectations around each click check.
    box->setProperty("_Control", QVariant::fromValue<QWidget*>(dependent));
    // Binding reads the current row at once, so the checks right after it see the first row's
    // value.
    box->setDataSource(&source);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(dependent->isEnabled());

    // A click writes the field and puts the source in Edit; applyUpdates then stores it so the row
    // can be read back through m_direct.
    box->click();
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(dependent->isEnabled());
    EXPECT_EQ(source.state(), TxDataSetState::Edit);
    EXPECT_TRUE(source.fieldValue(u"Allow_Inhirit"_s).toBool());
    const int fieldId = source.fieldValue(u"Field_id"_s).toInt();
    ASSERT_TRUE(source.applyUpdates()) << source.dataSet()->errorText().toStdString();
    // The stored row is found again by class and by the field id read from the source before the
    // update was applied.
    const BoundSql stored = Where(u"Class_id = 2 AND Field_id = "_s + QString::number(fieldId));
    EXPECT_TRUE(m_direct->DLookup(u"ClassFields"_s, u"Allow_Inhirit"_s, stored).toBool());

    // The next row is clear, so moving there unticks the box and disables the dependent; coming
    // back shows the stored tick again.
    source.next();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(dependent->isEnabled());
    source.prior();
    EXPECT_TRUE(box->isChecked());
    box->click();
    EXPECT_FALSE(source.fieldValue(u"Allow_Inhirit"_s).toBool());
    // Cancel drops the unposted clear, and the box follows the field back to ticked.
    source.cancel();
    EXPECT_TRUE(box->isChecked()); // shows the field again
    EXPECT_TRUE(dependent->isEnabled());

    source.setReadOnly(true); // a click cannot change the field, so the box does not change either
    box->click();
    EXPECT_TRUE(box->isChecked());
    // Still Browse: the refused click did not start an edit.
    EXPECT_EQ(source.state(), TxDataSetState::Browse);
}

// A text field: ticked by ValueChecked in any letter case, clear for anything else.
TEST_P(DbControls, CheckBoxOnATextField)
{
    // Lowercase 'yes' is stored so that the match against ValueChecked 'Yes' is shown to ignore
    // letter case.
    ASSERT_TRUE(
        m_direct->Exec(u"UPDATE ValueListsD SET Row_data = 'yes' WHERE List_id = 1 AND Row_id = 1"_s));
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s);
    Tx11dbCheckBox box;
    box.setDataField(u"Row_data"_s);
    box.setValueChecked(u"Yes"_s);
    box.setValueUnchecked(u"No"_s);
    box.setDataSource(&source);
    EXPECT_TRUE(box.isChecked());
    // Clicking a ticked box writes the ValueUnchecked text, not a Boolean.
    box.click();
    EXPECT_EQ(source.fieldValue(u"Row_data"_s), QVariant(u"No"_s));
    source.next(); // "KSA": neither
    EXPECT_FALSE(box.isChecked());
    // From a row that matches neither text, a click ticks the box and writes the ValueChecked
    // text.
    box.click();
    EXPECT_EQ(source.fieldValue(u"Row_data"_s), QVariant(u"Yes"_s));
}

TEST_P(DbControls, TextShowsTheFieldOfItsLanguage)
{
    ASSERT_TRUE(m_direct->Exec(u"UPDATE secUsers SET Phone = '0100' WHERE User_id = 2"_s));
    // The parameter text is a where clause, leading space included, that limits the rows to users
    // 2 and 3.
    TxDataSource& source = openSource(u"SecUser"_s, u" Where User_ID in (2, 3)"_s);
    Tx11dbText text;
    // _DataField_a is the field shown right to left and _DataField_e the one shown left to right,
    // as the direction change below checks.
    text.setProperty("_DataField_a", u"Phone"_s);
    text.setProperty("_DataField_e", u"User_name"_s);
    text.setDataSource(&source);
    // locate gives the row index of user 2, which moveTo makes current.
    source.moveTo(source.locate(u"User_id"_s, 2));
    EXPECT_EQ(text.text(), u"admin"_s);
    text.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(text.text(), u"0100"_s);
    // The text follows the unposted field value at once, and returns to the stored value after
    // cancel.
    source.setFieldValue(u"Phone"_s, u"0111"_s);
    EXPECT_EQ(text.text(), u"0111"_s);
    source.cancel();
    EXPECT_EQ(text.text(), u"0100"_s);
    source.moveTo(source.locate(u"User_id"_s, 3));
    // Only user 2's Phone was set by this test, and the text for user 3 is expected empty.
    EXPECT_EQ(text.text(), QString());
}

// Two boxes on one field: what is typed in one is the row's value at once, and shows in the other.
TEST_P(DbControls, EditWritesTheRowAsItIsTyped)
{
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s);
    FormWindow form;
    auto* first = form.add<Tx11dbEdit>();
    auto* second = form.add<Tx11dbEditButton>();
    auto* number = form.add<Tx11dbEdit>();
    for (QLineEdit* edit : {static_cast<QLineEdit*>(first), static_cast<QLineEdit*>(second)})
        edit->setProperty("DataField", u"Row_data"_s);
    first->setDataSource(&source);
    second->setDataSource(&source);
    number->setDataField(u"Row_id"_s);
    number->setDataSource(&source);
    // Shown before typing, since keyClicks and focus changes need the active window.
    ASSERT_TRUE(form.show());
    EXPECT_EQ(second->text(), u"Egypt"_s);
    EXPECT_EQ(number->text(), u"1"_s);

    first->setFocus();
    // Each key writes the row: the source enters Edit and the second box shows the new text before
    // the first is left.
    QTest::keyClicks(first, u" (EG)"_s);
    EXPECT_EQ(source.state(), TxDataSetState::Edit);
    EXPECT_EQ(second->text(), u"Egypt (EG)"_s);
    EXPECT_EQ(source.fieldValue(u"Row_data"_s).toString(), u"Egypt (EG)"_s);

    // A number on its way waits for the box to be left; one that never becomes one is refused then.
    number->setFocus();
    number->selectAll();
    // A lone '-' is not yet a number, so the field keeps 1; adding '7' gives -7, written at once
    // as a 64-bit integer.
    QTest::keyClicks(number, u"-"_s);
    EXPECT_EQ(source.fieldValue(u"Row_id"_s), QVariant(qint64(1)));
    QTest::keyClicks(number, u"7"_s);
    EXPECT_EQ(source.fieldValue(u"Row_id"_s), QVariant(qint64(-7)));
    // setText leaves a bare '-' in the box; leaving the box makes the check, and the error reaches
    // the sink.
    number->setText(u"-"_s);
    first->setFocus();
    EXPECT_EQ(shownTexts(), QStringList{u"'-' is not a valid value for field Row_id."_s});

    // Cancel restores the stored row in every bound box, and a read-only source makes a bound edit
    // read-only.
    source.cancel();
    EXPECT_EQ(first->text(), u"Egypt"_s);
    EXPECT_EQ(number->text(), u"1"_s);
    source.setReadOnly(true);
    EXPECT_TRUE(first->isReadOnly());
}

TEST_P(DbControls, EditsMoveTheFocusLikeAForm)
{
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s);
    FormWindow form;
    auto* a = form.add<Tx11dbEdit>();
    auto* b = form.add<Tx11dbEditButton>();
    auto* c = form.add<Tx11dbEdit>();
    for (QLineEdit* edit :
         {static_cast<QLineEdit*>(a), static_cast<QLineEdit*>(b), static_cast<QLineEdit*>(c)})
        edit->setProperty("_DataSource", QVariant::fromValue(&source));
    ASSERT_TRUE(form.show());
    a->setFocus();
    struct Step
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QLineEdit* focused;
    };
    // Return and Enter move forward, Up moves back and Down forward, and Shift+Up leaves the focus
    // where it is. Traced from a: b, c, b, b, c, b, a.
    const Step steps[] = {
        {Qt::Key_Return, Qt::NoModifier, b}, {Qt::Key_Enter, Qt::NoModifier, c},
        {Qt::Key_Up, Qt::NoModifier, b},     {Qt::Key_Up, Qt::ShiftModifier, b},
        {Qt::Key_Down, Qt::NoModifier, c},   {Qt::Key_Up, Qt::NoModifier, b},
        {Qt::Key_Up, Qt::NoModifier, a},
    };
    for (const Step& s : steps) {
        // Keys go to whichever widget has focus now, so each step starts where the previous one
        // left off.
        QTest::keyClick(QApplication::focusWidget(), s.key, s.modifiers);
        // The key streamed with the failure names the step that went wrong.
        EXPECT_EQ(QApplication::focusWidget(), s.focused) << s.key;
    }
}

// The text of a box being typed in stands on its reading side; a number otherwise on the other.
TEST_P(DbControls, EditAlignsByDirectionWhileTypedIn)
{
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s);
    struct Case
    {
        Qt::LayoutDirection direction;
        const char16_t* field;
        Qt::Alignment away, typedIn;
    };
    // Row_data is text and Row_id a number. Text always sits on its reading side, while a number
    // sits on the far side until typed in. For example, Row_id under RightToLeft is left when away
    // and right while focused.
    const Case cases[] = {
        {Qt::LeftToRight, u"Row_data", Qt::AlignLeft, Qt::AlignLeft},
        {Qt::LeftToRight, u"Row_id", Qt::AlignRight, Qt::AlignLeft},
        {Qt::RightToLeft, u"Row_data", Qt::AlignRight, Qt::AlignRight},
        {Qt::RightToLeft, u"Row_id", Qt::AlignLeft, Qt::AlignRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.field).toStdString() +
                     (c.direction == Qt::RightToLeft ? " RTL" : " LTR"));
        // A new window per case, so one case's direction and focus do not carry into the next.
        FormWindow form;
        form.window.setLayoutDirection(c.direction);
        auto* edit = form.add<Tx11dbEdit>();
        auto* other = form.add<QLineEdit>();
        edit->setDataField(QString::fromUtf16(c.field));
        edit->setDataSource(&source);
        ASSERT_TRUE(form.show());
        // other takes the focus first, so the first check sees the edit while it is not being
        // typed in.
        other->setFocus();
        EXPECT_EQ(visualHorizontal(edit), c.away);
        edit->setFocus();
        EXPECT_EQ(visualHorizontal(edit), c.typedIn);
        other->setFocus();
        EXPECT_EQ(visualHorizontal(edit), c.away);
    }
}

TEST_P(DbControls, EditButtonRaisesItsEventByButtonAndHotKey)
{
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s);
    FormWindow form;
    auto* picker = form.add<Tx11dbEditButton>();
    auto* other = form.add<QLineEdit>();
    picker->setDataField(u"Row_data"_s);
    picker->setDataSource(&source);
    // _HotKey sets a key that reaches the picker from other widgets of its window, as the F4 sent
    // to other shows.
    picker->setProperty("_HotKey", QKeySequence(u"F4"_s));
    // The spy counts OnButtonClick emissions from both the button and the hot key.
    QSignalSpy clicks(picker, &Tx11dbEditButton::OnButtonClick);
    ASSERT_TRUE(form.show());

    QTest::mouseClick(picker->button(), Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    other->setFocus();
    QTest::keyClick(other, Qt::Key_F4); // from anywhere in the window
    EXPECT_EQ(clicks.count(), 2);
    // A disabled picker ignores its hot key, so the count stays at 2.
    picker->setEnabled(false);
    QTest::keyClick(other, Qt::Key_F4);
    EXPECT_EQ(clicks.count(), 2);
}
