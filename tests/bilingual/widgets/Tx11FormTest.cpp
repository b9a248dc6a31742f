/*
 * Tests Tx11Form, the component a window owns so that the window can switch between Arabic and
 * English. The component mirrors control positions, swaps caption pairs, renames menus through
 * BiMenuItems, runs BeforeOpen and BeforeClose, and saves and restores placement in settings.
 * TestWindow builds a fixed window in one language. Tests then set the application language and
 * call Loaded() or show the window, because nothing is expected to change before loading.
 * Placement tests point the program paths at a temporary folder and restore them afterwards, so
 * settings written by one case do not reach the others.
 */
#include "Tx11Form.h"
#include "ProgramPaths.h"
#include "Settings.h"
#include "Tx11Label.h"
#include "WidgetTestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// A window built in code the usual way: the component first, then its controls at fixed places.
struct TestWindow
{
    // Builds the window in one language. BiMenuItems gets a record, by object name with the Arabic
    // caption first, for the menu, its action and "actRemoved", an action the window does not
    // have.
    explicit TestWindow(bool builtInArabic)
    {
        // The object name becomes the settings section "DocAdminForm.Fx" used by the placement
        // tests.
        window->setObjectName(u"DocAdminForm"_s);
        if (builtInArabic)
            window->setLayoutDirection(Qt::RightToLeft);
        window->resize(400, 300);
        // The component is created before the controls, as a real window would do it.
        form = new Tx11Form(window.get());
        form->setCaption_a(u"إدارة المستندات"_s);
        form->setCaption_e(u"Documents"_s);
        label = new Tx11Label(u"الاسم"_s, u"Name"_s, window.get());
        // At x 10 and 100 wide in a 400-wide window, the mirrored x is 400 - 10 - 100 = 290.
        label->setGeometry(10, 40, 100, 25);
        auto* menuBar = new QMenuBar(window.get());
        QMenu* fileMenu = menuBar->addMenu(builtInArabic ? u"ملف"_s : u"File"_s);
        fileMenu->setObjectName(u"mnuFile"_s);
        openAction = fileMenu->addAction(builtInArabic ? u"فتح"_s : u"Open"_s);
        openAction->setObjectName(u"actOpen"_s);
        form->BiMenuItems.Add(u"mnuFile"_s, u"ملف"_s, u"File"_s);
        form->BiMenuItems.Add(u"actOpen"_s, u"فتح"_s, u"Open"_s);
        form->BiMenuItems.Add(u"actRemoved"_s, u"محذوف"_s, u"Removed"_s);
        this->fileMenu = fileMenu;
    }

    // The unique_ptr lets a test choose when the window is destroyed, which is when placement is
    // saved.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Tx11Form* form = nullptr;
    Tx11Label* label = nullptr;
    QMenu* fileMenu = nullptr;
    QAction* openAction = nullptr;
};

struct LanguageCase
{
    const char* name;
    bool builtInArabic;
    bool runInArabic;
};

void PrintTo(const LanguageCase& c, std::ostream* out)
{
    *out << c.name;
}

class WindowLanguage : public ::testing::TestWithParam<LanguageCase>
{
};

} // namespace

// A window is laid out once, in one language, and shown in the other by mirroring it and putting
// every pair into the other language.
TEST_P(WindowLanguage, LoadingShowsTheLanguageInForce)
{
    const LanguageCase& c = GetParam();
    TestWindow w(c.builtInArabic);
    ScopedAppLanguage language(c.runInArabic);
    // Loaded() applies the language in force. The window is never shown here.
    w.form->Loaded();

    EXPECT_EQ(w.window->isRightToLeft(), c.runInArabic);
    EXPECT_EQ(w.form->Language(), c.runInArabic);
    EXPECT_EQ(w.window->windowTitle(), c.runInArabic ? u"إدارة المستندات"_s : u"Documents"_s);
    EXPECT_EQ(w.label->text(), c.runInArabic ? u"الاسم"_s : u"Name"_s);
    EXPECT_EQ(w.fileMenu->title(), c.runInArabic ? u"ملف"_s : u"File"_s);
    EXPECT_EQ(w.openAction->text(), c.runInArabic ? u"فتح"_s : u"Open"_s);
    // Mirrored exactly when the languages differ: the distance from the other edge is kept.
    EXPECT_EQ(w.label->x(), c.builtInArabic == c.runInArabic ? 10 : 400 - 10 - 100);
}

INSTANTIATE_TEST_SUITE_P(Tx11Form, WindowLanguage,
                         ::testing::Values(LanguageCase{"EnglishInEnglish", false, false},
                                           LanguageCase{"EnglishInArabic", false, true},
                                           LanguageCase{"ArabicInEnglish", true, false},
                                           LanguageCase{"ArabicInArabic", true, true}),
                         [](const auto& info) { return info.param.name; });

TEST(Tx11Form, SetLangFlipsBackAndForth)
{
    TestWindow w(false);
    w.form->Loaded();
    w.form->SetLang(true);
    // Mirrored: 400 - 10 - 100 = 290.
    EXPECT_EQ(w.label->x(), 290);
    EXPECT_EQ(w.window->windowTitle(), u"إدارة المستندات"_s);
    w.form->SetLang(false);
    EXPECT_EQ(w.label->x(), 10);
    EXPECT_EQ(w.label->text(), u"Name"_s);
    EXPECT_EQ(w.openAction->text(), u"Open"_s);
    EXPECT_FALSE(w.window->isRightToLeft());
}

TEST(Tx11Form, LockedWindowKeepsItsLanguage)
{
    TestWindow w(false);
    // The lock is set before loading, so neither the Arabic application language nor an explicit
    // SetLang(true) changes the window.
    w.form->setLangLocked(true);
    ScopedAppLanguage arabic(true);
    w.form->Loaded();
    w.form->SetLang(true);
    EXPECT_FALSE(w.window->isRightToLeft());
    EXPECT_EQ(w.window->windowTitle(), u"Documents"_s);
    EXPECT_EQ(w.label->text(), u"Name"_s);
    EXPECT_EQ(w.label->x(), 10);
}

TEST(Tx11Form, NothingHappensBeforeLoading)
{
    TestWindow w(false);
    // SetLang before Loaded() must change neither direction nor positions.
    w.form->SetLang(true);
    EXPECT_FALSE(w.window->isRightToLeft());
    EXPECT_EQ(w.label->x(), 10);
}

TEST(Tx11Form, AskingForTheSameLanguageChangesNothing)
{
    TestWindow w(false);
    // Showing the window loads it, as the assertion checks.
    w.window->show();
    ASSERT_TRUE(w.form->isLoaded());
    w.label->setText(u"edited"_s);
    // Asking for the current language must not reapply captions, so the edited label text
    // survives.
    w.form->SetLang(false);
    EXPECT_TRUE(w.window->isVisible());
    EXPECT_EQ(w.label->text(), u"edited"_s);
    EXPECT_EQ(w.label->x(), 10);
}

TEST(Tx11Form, VisibleWindowStaysVisibleAndReportsTheChangeWhenActive)
{
    TestWindow w(false);
    int changes = 0;
    QObject::connect(w.form, &Tx11Form::OnLangChange, [&](Tx11Form* sender) {
        EXPECT_EQ(sender, w.form);
        ++changes;
    });
    w.window->show();
    w.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    // Switching language must leave the window visible and in the same place.
    const QRect place = w.window->geometry();
    w.form->SetLang(true);
    EXPECT_TRUE(w.window->isVisible());
    EXPECT_EQ(w.window->geometry(), place);
    EXPECT_EQ(w.label->text(), u"الاسم"_s);
    // OnLangChange is emitted once, with the component as sender.
    EXPECT_EQ(changes, 1);
}

TEST(Tx11Form, MenuCaptionsAreGatheredFromTheWindow)
{
    TestWindow w(false);
    QAction* separator = w.fileMenu->addSeparator();
    separator->setObjectName(u"sep1"_s);
    QAction* saveAction = w.fileMenu->addAction(u"Save"_s);
    saveAction->setObjectName(u"actSave"_s);
    w.fileMenu->addAction(u"Unnamed"_s);
    // Gathers the menu captions as English.
    w.form->BiMenuItems.GetAllMenuItems(w.window.get(), false);
    // As when the window is edited in the other language: its captions shown, one of them changed.
    w.form->BiMenuItems.UpdateAllMenus(true);
    w.openAction->setText(u"فتح ملف"_s);
    w.openAction->setObjectName(u"actOpenFile"_s);
    w.form->BiMenuItems.GetAllMenuItems(w.window.get(), true);

    QStringList records;
    for (const TxMenuItemRec& rec : w.form->BiMenuItems.items())
        records << rec.ItemName + u'|' + rec.CapA + u'|' + rec.CapE;
    records.sort();
    // Known items keep the other language's caption; new items take their caption in both; the
    // record of an item no longer in the window is dropped, and separators and nameless items
    // have none.
    EXPECT_EQ(records,
              QStringList({u"actOpenFile|فتح ملف|Open"_s, u"actSave|Save|Save"_s, u"mnuFile|ملف|File"_s}));
}

TEST(Tx11Form, RefusesASecondComponentAndANonWindowOwner)
{
    ScopedWidgetSink sink;
    QWidget window;
    auto* child = new QWidget(&window);
    // The first component is accepted. The cases below try to add a second one or to attach one to
    // owners that are not windows.
    new Tx11Form(&window);
    QObject plain;
    struct Case
    {
        QObject* owner;
        QString message;
    };
    const Case cases[] = {
        {&window, u"Fx.Create\r\nOnly one TxForm class is allowed for each form."_s},
        {child, u"Fx.Create\r\nOnly Allowed for TForm classes."_s},
        {&plain, u"Fx.Create\r\nOnly Allowed for TForm classes."_s},
    };
    for (const Case& c : cases) {
        WidgetMessageSink::setNextAnswer(true);
        // The constructor shows the error and then throws EAbort. The window still holds only the
        // first component afterwards.
        EXPECT_THROW(new Tx11Form(c.owner), EAbort);
        const auto shown = WidgetMessageSink::takeShown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.message);
        EXPECT_EQ(shown[0].kind, MsgKind::Error);
    }
    EXPECT_EQ(window.findChildren<Tx11Form*>().size(), 1);
}

TEST(Tx11Form, BeforeOpenRunsOnceAndItsCancelClosesTheWindow)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        TestWindow w(false);
        int opened = 0;
        QObject::connect(w.form, &Tx11Form::BeforeOpen, [&](QWidget* sender, bool& cancelOpen) {
            EXPECT_EQ(sender, w.window.get());
            ++opened;
            cancelOpen = cancel;
        });
        w.window->show();
        // Flushes posted events so that a cancelled open has closed the window before the check.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(w.window->isVisible(), !cancel);
        EXPECT_EQ(w.form->isOpened(), !cancel);
        w.window->hide();
        // Showing the window again must not emit BeforeOpen a second time.
        w.window->show();
        EXPECT_EQ(opened, 1);
    }
}

TEST(Tx11Form, BeforeCloseCanKeepTheWindowAndAutoFreeDeletesIt)
{
    // The window is heap-allocated with no parent. QPointer detects its deletion by FoAutoFree.
    auto* window = new QWidget;
    QPointer<QWidget> guard(window);
    auto* form = new Tx11Form(window);
    form->setOptions(Tx11Form::FoAutoCenter | Tx11Form::FoAutoFree);
    bool keep = true;
    QObject::connect(form, &Tx11Form::BeforeClose, [&](QWidget*, bool& cancel) { cancel = keep; });
    window->show();
    // A cancelling BeforeClose makes close() return false and keeps the window visible.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    keep = false;
    EXPECT_TRUE(window->close());
    // Deletion arrives as a DeferredDelete event, so it is delivered explicitly before the guard
    // is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

namespace {

struct PlacementCase
{
    const char* name;
    Tx11Form::TxFormOptions options;
    // The setting values are written before the window is built. A key that is absent here means
    // nothing was saved.
    QMap<QString, QString> saved; // key -> text in the window's section
    bool centred;                 // else at saved Left and Top
    QSize size;
};

void PrintTo(const PlacementCase& c, std::ostream* out)
{
    *out << c.name;
}

class Placement : public ::testing::TestWithParam<PlacementCase>
{
protected:
    // SetUp remembers the current program paths and points them at a fresh temporary folder.
    // TearDown restores them.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_paths = CurrentProgramPaths();
        SetProgramPaths(ProgramPaths::inFolder(m_dir.path(), u"Placement"_s));
    }
    void TearDown() override { SetProgramPaths(m_paths); }

private:
    QTemporaryDir m_dir;
    ProgramPaths m_paths;
};

} // namespace

TEST_P(Placement, FirstShowingPlacesTheWindowAndDestructionSavesIt)
{
    const PlacementCase& c = GetParam();
    // The section is the window's object name followed by ".Fx".
    const QString section = u"DocAdminForm.Fx"_s;
    for (auto it = c.saved.begin(); it != c.saved.end(); ++it)
        ASSERT_TRUE(SaveSetting(section, it.key(), it.value()));

    auto w = std::make_unique<TestWindow>(false);
    w->form->setOptions(c.options);
    w->window->show();

    const QRect free = w->window->screen()->availableGeometry();
    // Centred positions sit in the middle horizontally and a third of the way down. Otherwise the
    // window goes to the saved Left and Top.
    const QPoint expectedTopLeft =
        c.centred ? QPoint(free.x() + (free.width() - c.size.width()) / 2,
                           free.y() + (free.height() - c.size.height()) / 3)
                  : QPoint(c.saved.value(u"Left"_s).toInt(), c.saved.value(u"Top"_s).toInt());
    EXPECT_EQ(w->window->geometry(), QRect(expectedTopLeft, c.size));

    w->window->setGeometry(50, 60, 320, 240);
    // Destroying the window and its component is when placement is saved. Keys the options do not
    // save keep their earlier value, or "-" if absent.
    w.reset();
    const bool savesPosition = c.options.testFlag(Tx11Form::FoSavePosition);
    const bool savesSize = c.options.testFlag(Tx11Form::FoSaveSize);
    EXPECT_EQ(ReadSetting(section, u"Left"_s, u"-"_s),
              savesPosition ? u"50"_s : c.saved.value(u"Left"_s, u"-"_s));
    EXPECT_EQ(ReadSetting(section, u"Top"_s, u"-"_s),
              savesPosition ? u"60"_s : c.saved.value(u"Top"_s, u"-"_s));
    EXPECT_EQ(ReadSetting(section, u"Width"_s, u"-"_s),
              savesSize ? u"320"_s : c.saved.value(u"Width"_s, u"-"_s));
    EXPECT_EQ(ReadSetting(section, u"Height"_s, u"-"_s),
              savesSize ? u"240"_s : c.saved.value(u"Height"_s, u"-"_s));
    // Maximized is written, as "False", only when the size is saved.
    EXPECT_EQ(ReadSetting(section, u"Maximized"_s, u"-"_s), savesSize ? u"False"_s : u"-"_s);
}

// A saved origin of (0, 0) counts as nothing saved and is centred. FoAutoCenter wins over a saved
// place. Without FoSaveSize a saved Width is ignored and the built 400×300 stays.
INSTANTIATE_TEST_SUITE_P(
    Tx11Form, Placement,
    ::testing::Values(
        PlacementCase{
            "SavedPlaceAndSize",
            Tx11Form::FoSavePosition | Tx11Form::FoSaveSize,
            {{u"Left"_s, u"120"_s}, {u"Top"_s, u"80"_s}, {u"Width"_s, u"300"_s}, {u"Height"_s, u"200"_s}},
            false,
            {300, 200}},
        PlacementCase{
            "SavedAtOriginIsCentred",
            Tx11Form::FoSavePosition | Tx11Form::FoSaveSize,
            {{u"Left"_s, u"0"_s}, {u"Top"_s, u"0"_s}, {u"Width"_s, u"300"_s}, {u"Height"_s, u"200"_s}},
            true,
            {300, 200}},
        PlacementCase{"NothingSavedKeepsTheBuiltSizeCentred",
                      Tx11Form::FoSavePosition | Tx11Form::FoSaveSize,
                      {},
                      true,
                      {400, 300}},
        PlacementCase{"AutoCenterOverridesTheSavedPlace",
                      Tx11Form::FoAutoCenter | Tx11Form::FoSavePosition,
                      {{u"Left"_s, u"120"_s}, {u"Top"_s, u"80"_s}},
                      true,
                      {400, 300}},
        PlacementCase{"PositionOnlyKeepsTheBuiltSize",
                      Tx11Form::FoSavePosition,
                      {{u"Left"_s, u"120"_s}, {u"Top"_s, u"80"_s}, {u"Width"_s, u"300"_s}},
                      false,
                      {400, 300}},
        PlacementCase{"NothingSavedByAnAutoCentredWindow", Tx11Form::FoAutoCenter, {}, true, {400, 300}}),
    [](const auto& info) { return info.param.name; });

TEST_F(Placement, SavedMaximizedStateIsRestored)
{
    ASSERT_TRUE(SaveSetting(u"DocAdminForm.Fx"_s, u"Maximized"_s, true));
    {
        TestWindow w(false);
        w.form->setOptions(Tx11Form::FoSavePosition | Tx11Form::FoSaveSize);
        w.window->show();
        EXPECT_TRUE(w.window->isMaximized());
    }
    // The window is still maximized when destroyed, so the saved value stays true.
    EXPECT_TRUE(ReadBoolSetting(u"DocAdminForm.Fx"_s, u"Maximized"_s, false));
}

TEST_F(Placement, AnUnnamedWindowIsSavedUnderItsClassName)
{
    {
        // The dialog has no object name, so its section is named after its class: "QDialog.Fx".
        QDialog dialog;
        auto* form = new Tx11Form(&dialog);
        form->setOptions(Tx11Form::FoSavePosition);
        dialog.show();
        dialog.setGeometry(70, 90, 300, 200);
    }
    EXPECT_EQ(ReadSetting(u"QDialog.Fx"_s, u"Left"_s, u"-"_s), u"70"_s);
}

TEST_F(Placement, AWindowNeverShownSavesNothing)
{
    {
        TestWindow w(false);
        w.form->setOptions(Tx11Form::FoSavePosition | Tx11Form::FoSaveSize);
    }
    // The window was never shown, so destroying it writes nothing.
    EXPECT_EQ(ReadSetting(u"DocAdminForm.Fx"_s, u"Width"_s, u"-"_s), u"-"_s);
}
