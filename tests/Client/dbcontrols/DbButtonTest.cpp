/*
 * Drives the data-aware buttons Tx11dbBitBtn, Tx11dbIconButton and Tx11dbSpeedButton against a
 * TxDataSource from the DbControls fixture. makeButton configures each button only through dynamic
 * properties: the data source, the action a click performs, the rule for its enabled state, and
 * whether waiting changes are sent after the action. The tests change the source's state or click
 * buttons, then read isEnabled, the source's state and position, the dataset's waiting changes
 * and, through m_direct, the server's rows. Failures a click cannot carry out are reported through
 * the fixture's message sink, read with shownTexts, and several tests check how many messages
 * appeared.
 */
#include "DbControlsFixture.h"
#include "Tx11dbBitBtn.h"
#include "Tx11dbEdit.h"
#include "Tx11dbIconButton.h"
#include "Tx11dbSpeedButton.h"

#include <QTest>
#include <QWidget>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// A button as a window definition makes one: by its properties.
template <typename Button>
Button* makeButton(QWidget* parent, TxDataSource& source, TxActionType action, TxEnabledWhenType when,
                   bool applyUpdates = false)
{
    // The button is parented to the window, which owns and deletes it; the properties below are
    // the only setup it gets.
    auto* button = new Button(parent);
    // Holds a pointer only; the last test shows that the button lets go of it when the source is
    // destroyed.
    button->setProperty("_DataSource", QVariant::fromValue(&source));
    // The enums travel as int, the form in which they are stored in a property.
    button->setProperty("_DataAction", static_cast<int>(action));
    button->setProperty("_EnabledWhen", static_cast<int>(when));
    // Left false, a click performs its action and sends nothing.
    button->setProperty("_ApplyUpdates", applyUpdates);
    return button;
}

int countries(Tx11AdoConnection& c)
{
    // Counts list 1 on the server, so it sees only changes that have been sent.
    return c.DCount(u"ValueListsD"_s, Where(u"List_id = 1"_s));
}

} // namespace

TEST_P(DbControls, EnabledStateFollowsTheRuleAndTheDataSet)
{
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s);
    ClientDataSet& empty = dataSet(u"Value_ListD"_s, u"99"_s);
    ClientDataSet& rows = *source.dataSet();
    QWidget window;
    // One button per rule, in the same order as the expected flags of each situation.
    const TxEnabledWhenType rules[] = {TxEnabledWhenType::txAllways, TxEnabledWhenType::txEditing,
                                       TxEnabledWhenType::txBrowsing, TxEnabledWhenType::txBrowsingNotEmpty};
    std::vector<Tx11dbBitBtn*> buttons;
    for (TxEnabledWhenType rule : rules)
        buttons.push_back(makeButton<Tx11dbBitBtn>(&window, source, TxActionType::atUserOnClick, rule));

    struct Situation
    {
        const char* name;
        std::function<void()> bringAbout;
        bool allways, editing, browsing, browsingNotEmpty;
    };
    // The situations run in order, each starting from the state the one before left behind, so
    // reordering them changes what each one sees.
    const Situation situations[] = {
        {"browsing rows", [] {}, true, false, true, true},
        {"editing", [&] { source.setFieldValue(u"Row_data"_s, u"x"_s); }, true, true, false, false},
        {"editing a read-only set", [&] { source.setReadOnly(true); }, true, false, false, false},
        {"edit stored",
         [&] {
             source.setReadOnly(false);
             source.post();
         },
         true, false, true, true},
        {"inserting", [&] { source.append(); }, true, true, false, false},
        {"insert cancelled", [&] { source.cancel(); }, true, false, true, true},
        {"closed", [&] { source.close(); }, false, false, false, false},
        {"an empty set bound",
         [&] {
             // An open but empty set counts as browsing, but not as browsing a non-empty set.
             source.setDataSet(&empty);
             source.open();
         },
         true, false, true, false},
        {"rows bound again",
         [&] {
             source.setDataSet(&rows);
             rows.setParams(u"1"_s); // the session's parameters of the provider are the empty set's now
             source.open();
         },
         true, false, true, true},
        {"last row deleted one by one",
         [&] {
             // These deletions stay in the dataset without being sent; once the set is empty,
             // txBrowsingNotEmpty goes out.
             while (!source.isEmpty())
                 source.deleteRecord();
         },
         true, false, true, false},
    };
    for (const Situation& s : situations) {
        // The buttons must have followed the source through their data link by the time isEnabled
        // is read; nothing else updates them.
        s.bringAbout();
        const bool expected[] = {s.allways, s.editing, s.browsing, s.browsingNotEmpty};
        for (size_t i = 0; i < buttons.size(); ++i)
            EXPECT_EQ(buttons[i]->isEnabled(), expected[i]) << s.name << ", rule " << i;
    }
}

// The three button kinds share one data link: each Save button with txEditing lights up as a field
// is typed into and goes out again after the store, or after a cancel.
TEST_P(DbControls, SaveButtonsFollowEditingAsFieldsAreTyped)
{
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s);
    QWidget window;
    auto* edit = new Tx11dbEdit(&window);
    edit->setDataSource(&source);
    edit->setDataField(u"Row_data"_s);
    QAbstractButton* saves[] = {
        makeButton<Tx11dbBitBtn>(&window, source, TxActionType::atSave, TxEnabledWhenType::txEditing),
        makeButton<Tx11dbIconButton>(&window, source, TxActionType::atSave, TxEnabledWhenType::txEditing),
        makeButton<Tx11dbSpeedButton>(&window, source, TxActionType::atSave, TxEnabledWhenType::txEditing),
    };
    auto* cancel =
        makeButton<Tx11dbBitBtn>(&window, source, TxActionType::atCancel, TxEnabledWhenType::txEditing);
    // The edit shows row 0's Row_data before anything is typed.
    ASSERT_EQ(edit->text(), u"Egypt"_s);

    for (QAbstractButton* save : saves) {
        SCOPED_TRACE(save->metaObject()->className());
        EXPECT_FALSE(save->isEnabled());
        // Typing one character puts the source into Edit, which lights every txEditing button,
        // Save and Cancel alike.
        QTest::keyClicks(edit, u"!"_s);
        EXPECT_TRUE(save->isEnabled());
        EXPECT_TRUE(cancel->isEnabled());
        // Save posts the edit, so the source returns to Browse and both buttons go out; each pass
        // adds one '!' to row 0, and three passes give Egypt!!!.
        save->click();
        EXPECT_FALSE(save->isEnabled());
        EXPECT_FALSE(cancel->isEnabled());
        EXPECT_EQ(source.state(), TxDataSetState::Browse);
    }
    EXPECT_EQ(source.dataSet()->value(0, u"Row_data"_s).toString(), u"Egypt!!!"_s);

    QTest::keyClicks(edit, u"?"_s);
    EXPECT_TRUE(saves[0]->isEnabled());
    // Cancel discards the '?', and the edit shows the stored text again.
    cancel->click();
    EXPECT_FALSE(saves[0]->isEnabled());
    EXPECT_EQ(edit->text(), u"Egypt!!!"_s);
    EXPECT_TRUE(shownTexts().isEmpty());
}

TEST_P(DbControls, DeleteButtonNeedsRowsAndNoEdit)
{
    // List 99 starts empty, so the delete button's rule is not met.
    TxDataSource& source = openSource(u"Value_ListD"_s, u"99"_s);
    QWidget window;
    auto* remove = makeButton<Tx11dbSpeedButton>(&window, source, TxActionType::atDelete,
                                                 TxEnabledWhenType::txBrowsingNotEmpty);
    auto* add =
        makeButton<Tx11dbSpeedButton>(&window, source, TxActionType::atAdd, TxEnabledWhenType::txBrowsing);
    auto* save =
        makeButton<Tx11dbSpeedButton>(&window, source, TxActionType::atSave, TxEnabledWhenType::txEditing);
    EXPECT_FALSE(remove->isEnabled());
    // The add button starts an insert; being txBrowsing, it goes out itself.
    add->click();
    EXPECT_FALSE(remove->isEnabled()); // the new row is being filled in
    EXPECT_FALSE(add->isEnabled());
    // setFieldValue takes these int values as well as text.
    source.setFieldValue(u"List_id"_s, 99);
    source.setFieldValue(u"Row_id"_s, 1);
    source.setFieldValue(u"Row_data"_s, u"Atlantis"_s);
    // Saving stores Atlantis, leaving one row in Browse, so delete lights up.
    save->click();
    EXPECT_TRUE(remove->isEnabled());
    source.setFieldValue(u"Row_data"_s, u"Lemuria"_s);
    // An edit turns delete off again even though the set has rows.
    EXPECT_FALSE(remove->isEnabled());
    source.post();
    // Deleting the only row empties the set, and the rule goes out.
    remove->click();
    EXPECT_TRUE(source.isEmpty());
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_TRUE(shownTexts().isEmpty());
}

// A refusal raised in the store check has shown itself: the click adds nothing, and nothing is
// sent. Any other failure of an action is shown once.
TEST_P(DbControls, FailedActionsShowOneMessage)
{
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s);
    // Unlike the earlier check, this one does not trim, so only an empty name is refused.
    source.setStoreCheck([](TxDataSource& s) {
        if (s.fieldValue(u"Row_data"_s).toString().isEmpty())
            RaiseError(u"A country needs a name."_s);
    });
    QWidget window;
    auto* save =
        makeButton<Tx11dbBitBtn>(&window, source, TxActionType::atSave, TxEnabledWhenType::txEditing, true);
    source.setFieldValue(u"Row_data"_s, u""_s);
    // The check's message is shown once and the click stops there: still in Edit, Save still lit,
    // and with nothing stored nothing was sent, so Egypt remains on the server.
    save->click();
    EXPECT_EQ(shownTexts(), QStringList{u"A country needs a name."_s});
    EXPECT_EQ(source.state(), TxDataSetState::Edit);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(m_direct->DCount(u"ValueListsD"_s, Where(u"Row_data = 'Egypt'"_s)), 1);

    // Clears the sink so the next check counts only the delete's message.
    m_sink->sink->shown.clear();
    source.cancel();
    ClientDataSet& empty = dataSet(u"Value_ListD"_s, u"99"_s);
    ASSERT_TRUE(empty.open());
    source.setDataSet(&empty);
    auto* remove =
        makeButton<Tx11dbBitBtn>(&window, source, TxActionType::atDelete, TxEnabledWhenType::txAllways);
    remove->click();
    // Deleting from an empty set fails outside any store check, and that failure is shown as
    // exactly one message.
    EXPECT_EQ(shownTexts(), QStringList{u"Cannot perform this operation on an empty data set."_s});
}

// Sending follows the actions that store or leave a row; a refusal by the server is not shown and
// leaves the changes waiting.
TEST_P(DbControls, ButtonsSendWaitingChangesAfterTheirAction)
{
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s);
    QWidget window;
    auto* save =
        makeButton<Tx11dbBitBtn>(&window, source, TxActionType::atSave, TxEnabledWhenType::txEditing, true);
    auto* next =
        makeButton<Tx11dbBitBtn>(&window, source, TxActionType::atNext, TxEnabledWhenType::txAllways, true);
    auto* cancel =
        makeButton<Tx11dbBitBtn>(&window, source, TxActionType::atCancel, TxEnabledWhenType::txAllways, true);
    auto* add =
        makeButton<Tx11dbBitBtn>(&window, source, TxActionType::atAdd, TxEnabledWhenType::txAllways, true);

    source.setFieldValue(u"Row_data"_s, u"Egypt (EG)"_s);
    // Next, with sending on, stores the edit, moves to row 1 and sends; the dataset then has
    // nothing waiting and the server has the new name.
    next->click();
    EXPECT_EQ(source.recNo(), 1);
    EXPECT_FALSE(source.dataSet()->hasChanges());
    EXPECT_EQ(m_direct->DCount(u"ValueListsD"_s, Where(u"Row_data = 'Egypt (EG)'"_s)), 1);

    add->click(); // adding sends nothing, nor does cancelling an edit
    EXPECT_EQ(source.state(), TxDataSetState::Insert);
    source.setFieldValue(u"List_id"_s, 1);
    source.setFieldValue(u"Row_id"_s, 4); // taken by "US"
    source.setFieldValue(u"Row_data"_s, u"Oman"_s);
    // A post without a button stores the clashing row in the dataset only.
    source.post();
    source.first();
    source.setFieldValue(u"Row_data"_s, u"Misr"_s);
    // Cancel drops only the Misr edit; the Oman insert still waits, and nothing is sent.
    cancel->click();
    EXPECT_EQ(countries(*m_direct), 4);
    EXPECT_TRUE(source.dataSet()->hasChanges());

    source.setFieldValue(u"Row_data"_s, u"Misr"_s);
    save->click(); // stored here, refused by the server as a whole
    EXPECT_TRUE(shownTexts().isEmpty());
    EXPECT_TRUE(source.dataSet()->hasChanges());
    // The server's refusal leaves text in errorText but shows no message, and none of the waiting
    // changes reached the server: still 4 countries and no Misr.
    EXPECT_FALSE(source.dataSet()->errorText().isEmpty());
    EXPECT_EQ(countries(*m_direct), 4);
    EXPECT_EQ(m_direct->DCount(u"ValueListsD"_s, Where(u"Row_data = 'Misr'"_s)), 0);

    // last is the appended Oman row; giving it the free Row_id 5 removes the clash.
    source.last();
    source.setFieldValue(u"Row_id"_s, 5);
    // This send carries both waiting changes and succeeds: Oman makes 5 countries and Misr
    // arrives.
    save->click();
    EXPECT_FALSE(source.dataSet()->hasChanges());
    EXPECT_EQ(countries(*m_direct), 5);
    EXPECT_EQ(m_direct->DCount(u"ValueListsD"_s, Where(u"Row_data = 'Misr'"_s)), 1);
    EXPECT_TRUE(shownTexts().isEmpty());
}

TEST_P(DbControls, ButtonsActOnTheirDataSet)
{
    QWidget owner;
    // The owner window is handed to openSource, and atCloseForm closes that window further down.
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s, &owner);
    QWidget toolbar;
    // Each call makes a new button in the toolbar, and every one acts on the same source.
    auto button = [&](TxActionType action) {
        return makeButton<Tx11dbIconButton>(&toolbar, source, action, TxEnabledWhenType::txAllways);
    };
    button(TxActionType::atLast)->click();
    // Four rows put the last one at index 3.
    EXPECT_EQ(source.recNo(), 3);
    button(TxActionType::atPrior)->click();
    EXPECT_EQ(source.recNo(), 2);
    button(TxActionType::atFirst)->click();
    EXPECT_EQ(source.recNo(), 0);
    button(TxActionType::atEdit)->click();
    EXPECT_EQ(source.state(), TxDataSetState::Edit);
    button(TxActionType::atCancel)->click();
    EXPECT_EQ(source.state(), TxDataSetState::Browse);

    ASSERT_TRUE(
        m_direct->Exec(u"INSERT INTO ValueListsD (List_id, Row_id, Row_data) VALUES (1, 9, 'Qatar')"_s));
    // Refresh rereads the set and picks up the Qatar row inserted directly.
    button(TxActionType::atRefresh)->click();
    EXPECT_EQ(source.recordCount(), 5);

    source.setFieldValue(u"Row_data"_s, u"Misr"_s);
    source.post();
    // The posted Misr edit reaches the server only through this click.
    button(TxActionType::atApplyUpdates)->click();
    EXPECT_EQ(m_direct->DCount(u"ValueListsD"_s, Where(u"Row_data = 'Misr'"_s)), 1);

    // The window that owns the data source closes, not the button's own.
    owner.show();
    toolbar.show();
    // The click hides the owner window and leaves the toolbar that holds the button visible.
    button(TxActionType::atCloseForm)->click();
    EXPECT_FALSE(owner.isVisible());
    EXPECT_TRUE(toolbar.isVisible());
    EXPECT_TRUE(shownTexts().isEmpty());
}

TEST_P(DbControls, UserClickHandlerRunsThenChangesAreSent)
{
    TxDataSource& source = openSource(u"Value_ListD"_s, u"1"_s);
    QWidget window;
    auto* button = makeButton<Tx11dbSpeedButton>(&window, source, TxActionType::atUserOnClick,
                                                 TxEnabledWhenType::txBrowsing, true);
    int runs = 0;
    // The handler runs inside the click; because _ApplyUpdates is true, the button sends
    // afterwards.
    button->setOnClick([&] {
        ++runs;
        source.setFieldValue(u"Row_data"_s, u"Misr"_s);
        source.post();
    });
    button->click();
    EXPECT_EQ(runs, 1);
    // After one click the handler's stored edit is on the server.
    EXPECT_EQ(m_direct->DCount(u"ValueListsD"_s, Where(u"Row_data = 'Misr'"_s)), 1);

    // A handler that abandons the click has shown its message; nothing is sent after it.
    button->setOnClick([&] {
        source.setFieldValue(u"Row_data"_s, u"Egypt"_s);
        source.post();
        // The raise comes after post, so Egypt is stored, but the abandoned click sends nothing
        // and the server keeps Misr.
        RaiseError(u"Not now."_s);
    });
    button->click();
    EXPECT_EQ(shownTexts(), QStringList{u"Not now."_s});
    EXPECT_TRUE(source.dataSet()->hasChanges());
    EXPECT_EQ(m_direct->DCount(u"ValueListsD"_s, Where(u"Row_data = 'Misr'"_s)), 1);
}

// Windows bind their buttons to another data source at run time.
TEST_P(DbControls, ButtonsFollowADataSourceBoundLater)
{
    TxDataSource& rows = openSource(u"Value_ListD"_s, u"1"_s);
    TxDataSource& none = openSource(u"Value_ListD"_s, u"99"_s);
    QWidget window;
    auto* remove = makeButton<Tx11dbBitBtn>(&window, rows, TxActionType::atDelete,
                                            TxEnabledWhenType::txBrowsingNotEmpty);
    // rows is browsing four rows, so the rule is met.
    EXPECT_TRUE(remove->isEnabled());
    remove->setDataSource(&none);
    // Rebound to the empty none source, the button goes out.
    EXPECT_FALSE(remove->isEnabled());
    rows.setFieldValue(u"Row_data"_s, u"x"_s); // the old one is no longer heard
    none.append();
    none.cancel();
    // none ends empty after the cancelled insert, so the button stays out.
    EXPECT_FALSE(remove->isEnabled());
    remove->setDataSource(&rows);
    EXPECT_FALSE(remove->isEnabled()); // editing there
    rows.cancel();
    // Back in Browse with rows, the rule is met again.
    EXPECT_TRUE(remove->isEnabled());
    {
        TxDataSource gone;
        // gone is destroyed at the end of this block; the button then holds no data source and is
        // disabled.
        remove->setDataSource(&gone);
    }
    EXPECT_EQ(remove->dataSource(), nullptr);
    EXPECT_FALSE(remove->isEnabled());
}
