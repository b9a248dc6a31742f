/*
 * Checks the bilingual controls against what Qt shows. Each captioned control holds an Arabic and
 * an English caption and font, and these tests expect it to show the pair that matches its layout
 * direction. Further tests cover hints, hot keys, modal results, popup menus, the drop list's
 * codes, numeric entry, typed read-outs and time values. A parameterised fixture builds every
 * captioned kind from a ControlKind record, so one set of direction tests runs over all of them.
 * Tests that depend on focus or key delivery show their window and wait until it is active before
 * sending input. Controls are parented to a stack window and are deleted with it.
 */
#include "Tx11BitBtn.h"
#include "Tx11CheckBox.h"
#include "Tx11Edit.h"
#include "Tx11EditButton.h"
#include "Tx11FixedDropList.h"
#include "Tx11GroupBox.h"
#include "Tx11IconButton.h"
#include "Tx11Label.h"
#include "Tx11Panel.h"
#include "Tx11RadioButton.h"
#include "Tx11SpeedButton.h"
#include "Tx11TabSheet.h"
#include "Tx11TimeEdit.h"
#include "WidgetTestSupport.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Describes one control kind for the parameterised suite. name becomes the test name. make builds
// the control under a given parent. shownCaption reads the caption through the control's own
// getter, so the test checks what is displayed rather than the stored pair.
struct ControlKind
{
    const char* name;
    // The widget returned here must also be a TxBiCaptions. The fixture uses the result of that
    // cast without checking it.
    std::function<QWidget*(QWidget* parent)> make;
    std::function<QString(QWidget*)> shownCaption;
    // The font the caption is shown in; the control's own font unless said otherwise.
    std::function<QFont(QWidget*)> shownFont = [](QWidget* w) {
        return w->font();
    };
};

// GoogleTest finds this overload by argument-dependent lookup. It prints only the kind's name in
// failure messages, instead of the raw bytes of a struct that holds std::function members.
void PrintTo(const ControlKind& c, std::ostream* out)
{
    *out << c.name;
}

// Builds a ControlKind whose caption is read by a const getter of a Qt base class, such as
// &QLabel::text. The member pointer is captured by value. It is applied after a static_cast to
// Control*, which holds because this kind's own factory made the widget. shownFont keeps its
// default of the widget's font.
template <typename Control> ControlKind kind(const char* name, QString (Control::*caption)() const)
{
    return {name, [](QWidget* parent) { return new Control(parent); },
            [caption](QWidget* w) {
                return (static_cast<Control*>(w)->*caption)();
            }};
}

// 15 pt and bold, not italic. It differs from englishFont in size, weight and slant, so
// expectShown can tell which pair is in force without depending on the platform's font family.
QFont arabicFont()
{
    QFont f;
    f.setPointSize(15);
    f.setBold(true);
    return f;
}

// 9 pt and italic, not bold: the opposite of arabicFont in every property that expectShown
// compares.
QFont englishFont()
{
    QFont f;
    f.setPointSize(9);
    f.setItalic(true);
    return f;
}

// Runs each test once per ControlKind. m_window owns every control the test makes. A layout
// direction set on m_window reaches the controls because Qt passes the direction down to children
// that have not set their own.
class ControlPairs : public ::testing::TestWithParam<ControlKind>
{
protected:
    // A control of the kind in a window, with a full caption pair or an English caption only.
    QWidget* make(bool withArabic)
    {
        // The factory parents the control to m_window, either directly or, for the tab sheet,
        // through an intermediate QTabWidget.
        QWidget* control = GetParam().make(&m_window);
        // The kinds derive from different Qt bases, so the caption pair is reached by dynamic_cast
        // to the shared TxBiCaptions interface.
        auto* pairs = dynamic_cast<TxBiCaptions*>(control);
        // With withArabic false only the English pair is set. This lets the tests check what a
        // control shows in right-to-left mode when it has nothing Arabic.
        if (withArabic) {
            pairs->setCaptionA(u"حفظ"_s);
            pairs->setFontA(arabicFont());
        }
        pairs->setCaptionE(u"Save"_s);
        pairs->setFontE(englishFont());
        return control;
    }

    // Compares only point size, bold and italic. The family and other properties are left to the
    // platform's defaults.
    void expectShown(QWidget* control, const QString& caption, const QFont& font)
    {
        EXPECT_EQ(GetParam().shownCaption(control), caption);
        const QFont shown = GetParam().shownFont(control);
        EXPECT_EQ(shown.pointSize(), font.pointSize());
        EXPECT_EQ(shown.bold(), font.bold());
        EXPECT_EQ(shown.italic(), font.italic());
    }

    QWidget m_window;
};

} // namespace

// Walks left-to-right, then right-to-left, then back, checking both a control with a full pair and
// one with English only.
TEST_P(ControlPairs, DirectionChangeShowsThePairOfTheNewLanguage)
{
    QWidget* both = make(true);
    QWidget* englishOnly = make(false);
    expectShown(both, u"Save"_s, englishFont());

    // The direction is changed on the parent window, not on the controls. Each control has to
    // react to the inherited change.
    m_window.setLayoutDirection(Qt::RightToLeft);
    expectShown(both, u"حفظ"_s, arabicFont());
    // Without an Arabic caption the control keeps both its caption and its font.
    expectShown(englishOnly, u"Save"_s, englishFont());

    m_window.setLayoutDirection(Qt::LeftToRight);
    expectShown(both, u"Save"_s, englishFont());
}

// The pairs are set after the window is already right-to-left. The Arabic must appear at once,
// with no further direction change to trigger it.
TEST_P(ControlPairs, PairsSetWhileRightToLeftShowTheArabicAtOnce)
{
    m_window.setLayoutDirection(Qt::RightToLeft);
    QWidget* control = make(true);
    expectShown(control, u"حفظ"_s, arabicFont());
}

// The window is forced left-to-right while the application language is Arabic. The caption is
// expected to follow the direction and the font to follow the language.
TEST_P(ControlPairs, FirstShowingTakesTheFontOfTheLanguageInForce)
{
    m_window.setLayoutDirection(Qt::LeftToRight); // as a window locked in English
    QWidget* control = make(true);
    ScopedAppLanguage arabic(true);
    m_window.show();
    // The caption follows the control's direction, the font the language in force.
    EXPECT_EQ(GetParam().shownCaption(control), u"Save"_s);
    // Only arabicFont is bold, so a bold caption font shows that the Arabic font was chosen.
    EXPECT_TRUE(GetParam().shownFont(control).bold());
}

// The last argument names each instantiated test from ControlKind::name. The names must therefore
// be unique and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(
    Controls, ControlPairs,
    ::testing::Values(kind<Tx11Label>("Label", &QLabel::text),
                      kind<Tx11CheckBox>("CheckBox", &QCheckBox::text),
                      kind<Tx11RadioButton>("RadioButton", &QRadioButton::text),
                      kind<Tx11GroupBox>("GroupBox", &QGroupBox::title),
                      kind<Tx11SpeedButton>("SpeedButton", &QToolButton::text),
                      kind<Tx11IconButton>("IconButton", &QToolButton::text),
                      kind<Tx11BitBtn>("BitBtn", &QPushButton::text),
                      ControlKind{"TabSheet",
                                  [](QWidget* parent) { return new Tx11TabSheet(new QTabWidget(parent)); },
                                  [](QWidget* w) {
                                      // The tab sheet's owner is a new QTabWidget parented to the
                                      // window, so direction changes reach it through the tab
                                      // widget. Its caption is read with caption() rather than a
                                      // Qt getter.
                                      return static_cast<Tx11TabSheet*>(w)->caption();
                                  }},
                      ControlKind{"Panel", [](QWidget* parent) { return new Tx11Panel(parent); },
                                  [](QWidget* w) { return static_cast<Tx11Panel*>(w)->caption(); },
                                  [](QWidget* w) {
                                      // For Panel the shown font is captionFont() and not font().
                                      // The next test shows that the panel keeps the two apart.
                                      return static_cast<Tx11Panel*>(w)->captionFont();
                                  }}),
    [](const auto& info) { return info.param.name; });

// Setting the panel's fonts and then turning it right-to-left must make the caption font bold
// while the child label stays unbold. Setting the panel's own widget font instead would let Qt
// pass it on to the child.
TEST(Controls, PanelCaptionFontFollowsThePanelWithoutReachingItsChildren)
{
    QWidget window;
    // Constructor arguments are Arabic caption, English caption, then parent. The same order is
    // used for every captioned constructor in these tests.
    auto* panel = new Tx11Panel(u"اللوحة"_s, u"Panel"_s, &window);
    auto* child = new QLabel(panel);
    panel->setFontA(arabicFont());
    panel->setFontE(englishFont());
    window.setLayoutDirection(Qt::RightToLeft);
    EXPECT_TRUE(panel->captionFont().bold());
    EXPECT_FALSE(child->font().bold());
}

// A caption panel above a large control in a layout keeps the room its caption needs; without a
// caption it asks for none.
TEST(Controls, ACaptionedPanelKeepsRoomForItsCaptionInALayout)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* captioned = new Tx11Panel(u"المجموعات والمستخدمين"_s, u"Groups && Users"_s, &window);
    auto* empty = new Tx11Panel(&window);
    layout->addWidget(captioned);
    layout->addWidget(empty);
    // The stretch factor of 1 hands all spare height to the body label. The panels' heights
    // therefore come from their own size hints, not from leftover space.
    layout->addWidget(new QLabel(u"body"_s, &window), 1);
    window.resize(400, 300);
    window.show();
    // Lets the layout run its pending activation, so the heights read below are the laid-out ones.
    QCoreApplication::processEvents();
    EXPECT_GE(captioned->height(), QFontMetrics(captioned->captionFont()).height());
    EXPECT_LT(empty->height(), QFontMetrics(empty->font()).height());
    EXPECT_EQ(captioned->caption(), u"Groups && Users"_s) << "drawn as one ampersand, stored doubled";
}

TEST(Controls, ButtonHintsFollowTheDirectionAndTheHotKeyStandsInForAMissingOne)
{
    QWidget window;
    auto* button = new Tx11BitBtn(u"حفظ"_s, u"Save"_s, &window);
    // With no hint in either language the tooltip falls back to the hot key, rendered in the
    // platform's native text form.
    button->setHotKey(QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(button->toolTip(), QKeySequence(Qt::CTRL | Qt::Key_S).toString(QKeySequence::NativeText));
    button->setHintE(u"Save the document"_s);
    button->setHintA(u"حفظ المستند"_s);
    // A hint takes precedence over the hot key. In left-to-right mode the English hint is used.
    EXPECT_EQ(button->toolTip(), u"Save the document"_s);
    window.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(button->toolTip(), u"حفظ المستند"_s);
    // Clearing only the Arabic hint while right-to-left falls back to the hot key, not to the
    // English hint.
    button->setHintA(QString());
    EXPECT_EQ(button->toolTip(), QKeySequence(Qt::CTRL | Qt::Key_S).toString(QKeySequence::NativeText));
}

// Checks that the hot key works at window scope: the key goes to the edit, not the button, and
// still presses the button.
TEST(Controls, HotKeyPressesAnEnabledButtonFromAnywhereInItsWindow)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    auto* button = new Tx11BitBtn(u"حفظ"_s, u"Save"_s, &window);
    layout->addWidget(edit);
    layout->addWidget(button);
    button->setHotKey(QKeySequence(Qt::CTRL | Qt::Key_S));
    QSignalSpy clicks(button, &QPushButton::clicked);
    window.show();
    window.activateWindow();
    // Key events reach the focused widget only in an active window. ASSERT stops the test if the
    // window manager never activates it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();

    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(clicks.count(), 1);
    // Once the button is disabled, a second press of the same key must leave the click count at 1.
    button->setEnabled(false);
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(Controls, ButtonWithAModalResultEndsItsDialog)
{
    QDialog dialog;
    auto* button = new Tx11BitBtn(u"موافق"_s, u"Ok"_s, &dialog);
    // Clicking must end the owning dialog with this result. The dialog then hides, and result()
    // reports Accepted.
    button->setModalResult(QDialog::Accepted);
    dialog.show();
    button->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(Controls, PopupMenuOpensBelowTheButtonFromItsLeadingEdgeInsteadOfActing)
{
    for (const bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft);
        QWidget window;
        window.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        // Fixed window and button geometry give the button a known global rectangle once the
        // window is shown.
        window.setGeometry(100, 100, 400, 300);
        auto* button = new Tx11SpeedButton(u"أدوات"_s, u"Tools"_s, &window);
        button->setGeometry(150, 20, 80, 24);
        QMenu menu;
        menu.addAction(u"A rather long menu item"_s);
        button->setPopupMenu(&menu);
        QSignalSpy clicks(button, &QToolButton::clicked);
        window.show();

        // A fixed menu size is passed in so the arithmetic does not depend on the menu's real
        // size. For example, with the button at global x 250 and 80 wide, left-to-right gives x
        // 250, and right-to-left gives right()+1 = 330 minus 200, so x 130. y is one below the
        // button's bottom edge.
        const QSize menuSize(200, 90);
        const QPoint position = button->popupMenuPosition(menuSize);
        const QRect global(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_EQ(position.y(), global.bottom() + 1);
        if (rightToLeft)
            EXPECT_EQ(position.x() + menuSize.width(), global.right() + 1);
        else
            EXPECT_EQ(position.x(), global.left());

        // With a popup menu set, a click opens the menu in the window's direction and clicked is
        // never emitted.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(menu.isVisible());
        EXPECT_EQ(menu.layoutDirection(), window.layoutDirection());
        EXPECT_EQ(clicks.count(), 0);
        // Hidden before the next iteration, whose window and menu replace these ones.
        menu.hide();
    }
}

// QToolButton does not take focus on a click by default, so the edit's editingFinished would not
// fire on its own. The speed button is expected to end the edit first.
TEST(Controls, SpeedButtonFinishesThePendingEditBeforeActing)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    auto* button = new Tx11SpeedButton(u"حفظ"_s, u"Save"_s, &window);
    layout->addWidget(edit);
    layout->addWidget(button);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QTest::keyClicks(edit, u"pending"_s);
    // The spy is created after typing, so it counts only the finish caused by the click.
    QSignalSpy editingFinished(edit, &QLineEdit::editingFinished);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(editingFinished.count(), 1);
    EXPECT_FALSE(edit->hasFocus());
}

TEST(Controls, EditButtonSitsOnTheTrailingEdge)
{
    for (const bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft);
        Tx11EditButton edit;
        edit.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        edit.resize(200, 26);
        edit.show();
        QSignalSpy clicks(&edit, &Tx11EditButton::ButtonClick);
        QToolButton* button = edit.button();
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        // The trailing edge is the right in left-to-right and the left in right-to-left. Comparing
        // with the midpoint (100 of 200) avoids depending on exact margins.
        if (rightToLeft)
            EXPECT_LT(button->geometry().right(), edit.width() / 2);
        else
            EXPECT_GT(button->geometry().left(), edit.width() / 2);
        button->click();
        EXPECT_EQ(clicks.count(), 1);
    }
}

namespace {

// Three parallel lists indexed alike: English items, Arabic items and codes. Index 1 is "Two", its
// Arabic text and code "2", so setCode("2") selects index 1.
class DropList : public ::testing::Test
{
protected:
    DropList()
    {
        list.setItemsE({u"One"_s, u"Two"_s, u"Three"_s});
        list.setItemsA({u"واحد"_s, u"اثنان"_s, u"ثلاثة"_s});
        list.setValues({u"1"_s, u"2"_s, u"3"_s});
    }

    Tx11FixedDropList list;
};

} // namespace

TEST_F(DropList, TheChosenCodeSurvivesADirectionChange)
{
    list.setCode(u"2"_s);
    EXPECT_EQ(list.currentText(), u"Two"_s);
    list.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(list.currentText(), u"اثنان"_s);
    EXPECT_EQ(list.Code(), u"2"_s);
    // The direction change rewrites the item texts themselves, not just the current text.
    EXPECT_EQ(list.itemText(0), u"واحد"_s);
    list.setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(list.currentText(), u"Two"_s);
}

TEST_F(DropList, TheCodeIsReadFromTheShownTextIgnoringCase)
{
    // "tHREE" matches "Three" ignoring case, so index 2 and code "3" are found. "Four" matches
    // nothing and gives an empty code.
    list.setEditText(u"tHREE"_s);
    EXPECT_EQ(list.Code(), u"3"_s);
    list.setEditText(u"Four"_s);
    EXPECT_EQ(list.Code(), QString());
    // A text that matches no item has no code to carry over: the other language shows nothing.
    list.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(list.currentText(), QString());
}

TEST_F(DropList, AnAbsentCodeClearsTheText)
{
    list.setCode(u"2"_s);
    // An unknown code does not keep the previous choice. It clears both the text and the index, to
    // -1.
    list.setCode(u"9"_s);
    EXPECT_EQ(list.currentText(), QString());
    EXPECT_EQ(list.currentIndex(), -1);
}

TEST_F(DropList, EditingKeys)
{
    struct Case
    {
        const char* name;
        Qt::Key key;
        QString text;
        int changes;
    };
    // Each case gives the key, the text expected afterwards and how many Changed signals it must
    // cause.
    const Case cases[] = {
        {"Backspace clears the choice and reports it", Qt::Key_Backspace, QString(), 1},
        {"Delete clears the text", Qt::Key_Delete, QString(), 0},
        {"Escape restores the text on entry", Qt::Key_Escape, u"Two"_s, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sequence is code "2", focus in, then code "3". The text at entry is "Two" and the
        // current text is "Three", so an Escape that shows "Two" proves it restores the text from
        // focus-in.
        list.setCode(u"2"_s);
        // A synthetic focus event is sent directly because the list is never shown and cannot take
        // real focus.
        QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(&list, &focusIn);
        list.setCode(u"3"_s);
        // The spy is created after the setup calls, so it counts only changes caused by the key.
        QSignalSpy changes(&list, &Tx11FixedDropList::Changed);
        QTest::keyClick(&list, c.key);
        EXPECT_EQ(list.currentText(), c.text);
        EXPECT_EQ(changes.count(), c.changes);
    }
}

TEST_F(DropList, LimitToListTakesTheFocusBackFromAnUnknownText)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The fixture's member is borrowed into a stack window. It is unparented again at the end so
    // the window's destructor does not delete a member the fixture destroys itself.
    list.setParent(&window);
    list.setLimitToList(true);
    auto* other = new QLineEdit(&window);
    layout->addWidget(&list);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // "two" matches "Two" ignoring case, so focus may leave. "Four" matches nothing, so with
    // LimitToList the list keeps focus.
    for (const QString& text : {u"two"_s, u"Four"_s}) {
        SCOPED_TRACE(text.toStdString());
        list.setFocus();
        list.setEditText(text);
        other->setFocus(Qt::TabFocusReason);
        // Flushes posted events so that any deferred focus change has happened before the check.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(list.hasFocus(), text == u"Four"_s);
    }
    list.setParent(nullptr);
}

namespace {

// One keystroke case: the entry kind, the text before, the character typed and the expected text
// after.
struct KeyCase
{
    const char* name;
    TxDataEntry entry;
    QString before;
    char typed;
    QString after;
};

void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.name;
}

class EditKeys : public ::testing::TestWithParam<KeyCase>
{
};

} // namespace

TEST_P(EditKeys, NumberKindsRefuseOtherCharacters)
{
    const KeyCase& c = GetParam();
    Tx11Edit edit;
    edit.setDataEntry(c.entry);
    edit.setText(c.before);
    // The edit is never shown. keyClick delivers the key event straight to the widget.
    QTest::keyClick(&edit, c.typed);
    EXPECT_EQ(edit.text(), c.after);
}

// Integer and float entries take a minus only into an empty text. Float takes a single dot.
// DeAnything accepts every character.
INSTANTIATE_TEST_SUITE_P(
    Tx11Edit, EditKeys,
    ::testing::Values(KeyCase{"AnythingTakesLetters", TxDataEntry::DeAnything, u"ab"_s, 'c', u"abc"_s},
                      KeyCase{"AnythingTakesMinusAnywhere", TxDataEntry::DeAnything, u"4"_s, '-', u"4-"_s},
                      KeyCase{"IntegerTakesDigits", TxDataEntry::DeInteger, u"12"_s, '3', u"123"_s},
                      KeyCase{"IntegerRefusesLetters", TxDataEntry::DeInteger, u"12"_s, 'x', u"12"_s},
                      KeyCase{"IntegerTakesMinusIntoEmpty", TxDataEntry::DeInteger, QString(), '-', u"-"_s},
                      KeyCase{"IntegerRefusesMinusAfterDigit", TxDataEntry::DeInteger, u"5"_s, '-', u"5"_s},
                      KeyCase{"IntegerRefusesDot", TxDataEntry::DeInteger, u"5"_s, '.', u"5"_s},
                      KeyCase{"FloatTakesOneDot", TxDataEntry::DeFloat, u"5"_s, '.', u"5."_s},
                      KeyCase{"FloatRefusesASecondDot", TxDataEntry::DeFloat, u"5.2"_s, '.', u"5.2"_s},
                      KeyCase{"FloatTakesMinusIntoEmpty", TxDataEntry::DeFloat, QString(), '-', u"-"_s},
                      KeyCase{"FloatRefusesMinusAfterDigit", TxDataEntry::DeFloat, u"5"_s, '-', u"5"_s},
                      KeyCase{"FloatRefusesLetters", TxDataEntry::DeFloat, u"5"_s, 'e', u"5"_s}),
    [](const auto& info) { return info.param.name; });

namespace {

struct LeaveCase
{
    const char* name;
    TxDataEntry entry;
    QString text;
    bool refused;
};

void PrintTo(const LeaveCase& c, std::ostream* out)
{
    *out << c.name;
}

class EditLeaving : public ::testing::TestWithParam<LeaveCase>
{
};

} // namespace

TEST_P(EditLeaving, AnInvalidNumberKeepsTheFocusAndIsReported)
{
    const LeaveCase& c = GetParam();
    // Collects the messages the edit shows, so they can be read back with takeShown.
    ScopedWidgetSink sink;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new Tx11Edit(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    edit->setDataEntry(c.entry);
    edit->setFocus();
    edit->setText(c.text); // pasted, say: typing could not have produced it
    // One answer is queued for the error message expected when the text is refused.
    WidgetMessageSink::setNextAnswer(true);
    other->setFocus(Qt::TabFocusReason);
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(edit->hasFocus(), c.refused);
    const auto shown = WidgetMessageSink::takeShown();
    if (c.refused) {
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, MsgKind::Error);
        EXPECT_EQ(shown[0].text, u"Incorrect number."_s);
    } else {
        EXPECT_TRUE(shown.empty());
    }
}

// " 42 " passes because blanks are ignored. Twenty nines exceed the largest qint64 (19 digits), so
// they are refused. A lone minus is refused. Blanks only count as empty and pass. DeAnything is
// never checked.
INSTANTIATE_TEST_SUITE_P(
    Tx11Edit, EditLeaving,
    ::testing::Values(LeaveCase{"IntegerWithInnerMinus", TxDataEntry::DeInteger, u"12-3"_s, true},
                      LeaveCase{"IntegerWithBlanks", TxDataEntry::DeInteger, u" 42 "_s, false},
                      LeaveCase{"IntegerBeyond64Bits", TxDataEntry::DeInteger, u"99999999999999999999"_s,
                                true},
                      LeaveCase{"LoneMinus", TxDataEntry::DeFloat, u"-"_s, true},
                      LeaveCase{"Float", TxDataEntry::DeFloat, u"-1.5"_s, false},
                      LeaveCase{"Empty", TxDataEntry::DeInteger, u"  "_s, false},
                      LeaveCase{"Anything", TxDataEntry::DeAnything, u"1-2"_s, false}),
    [](const auto& info) { return info.param.name; });

TEST(Tx11Edit, ArabicRunReportsInArabic)
{
    ScopedWidgetSink sink;
    // The application language is Arabic while the window keeps its default direction. The test
    // expects the message's text and title to follow the language.
    ScopedAppLanguage arabic(true);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new Tx11Edit(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setDataEntry(TxDataEntry::DeFloat);
    edit->setFocus();
    edit->setText(u"1.2.3"_s);
    WidgetMessageSink::setNextAnswer(true);
    other->setFocus(Qt::TabFocusReason);
    QCoreApplication::sendPostedEvents();
    const auto shown = WidgetMessageSink::takeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"الرقم غير صحيح."_s);
    EXPECT_EQ(shown[0].title, u"خطأ"_s);
}

TEST(Tx11Edit, EnterAndArrowsMoveBetweenControls)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new Tx11Edit(&window);
    auto* second = new Tx11Edit(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    QSignalSpy returns(first, &QLineEdit::returnPressed);
    // Return moves focus to the next control and is consumed, so returnPressed is never emitted.
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(returns.count(), 0);
    // Up moves to the previous control and Down to the next, in layout order.
    QTest::keyClick(second, Qt::Key_Up);
    EXPECT_TRUE(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Down);
    EXPECT_TRUE(second->hasFocus());
}

TEST(Tx11Edit, TypedReadOutsGiveZeroForWhatDoesNotConvert)
{
    struct Case
    {
        QString text;
        qint64 integer;
        double real;
        int date;
    };
    const Case cases[] = {
        {QString(), 0, 0.0, 0},
        {u"abc"_s, 0, 0.0, 0},
        {u" 9000000000 "_s, 9000000000, 9e9, 0},
        {u"-1.5"_s, 0, -1.5, 0},
        {u"14-03-2011"_s, 0, 0.0, 20110314},
    };
    Tx11Edit edit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        edit.setText(c.text);
        EXPECT_EQ(edit.AsInteger(), c.integer);
        EXPECT_DOUBLE_EQ(edit.AsFloat(), c.real);
        EXPECT_EQ(edit.AsDate(), c.date);
    }
}

TEST(Tx11TimeEdit, HoldsHoursTimesHundredPlusMinutes)
{
    Tx11TimeEdit edit;
    // The value is hours * 100 + minutes: 1430 is 14:30, and 7:05 gives 705.
    edit.setTimeValue(1430);
    EXPECT_EQ(edit.time(), QTime(14, 30));
    EXPECT_EQ(edit.timeValue(), 1430);
    edit.setTime(QTime(7, 5));
    EXPECT_EQ(edit.timeValue(), 705);
    // 2460 is not a valid time (hour 24, minute 60), so the stored value is 0.
    edit.setTimeValue(2460);
    EXPECT_EQ(edit.timeValue(), 0);
}
