// The client's windows without a server: language, mirroring, the language switch, the texts of
// the dialogs and the connection-failure message.
#include "ClientTestSupport.h"

#include "BiLang.h"
#include "SaneTestBackend.h"
#include "Settings.h"
#include "TClientMainForm.h"
#include "TDM.h"
#include "TSecLogin.h"
#include "TSetupConnection.h"
#include "TSetupOptions.h"
#include "Tx11BitBtn.h"
#include "Tx11Form.h"
#include "Tx11RadioButton.h"
#include "Tx11SpeedButton.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <ostream>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

struct Language
{
    const char* name;
    bool arabic;
};

void PrintTo(const Language& l, std::ostream* out)
{
    *out << l.name;
}

class InLanguage : public ::testing::TestWithParam<Language>
{
protected:
    void SetUp() override { SaveSetting(u"Global"_s, u"GUI"_s, qint64(GetParam().arabic ? 1 : 0)); }
    QString pick(const QString& arabic, const QString& english) const
    {
        return GetParam().arabic ? arabic : english;
    }

    ClientTestEnvironment m_env;
    TDM m_dm;
};

// Where a widget stands across its window, left to right.
int leftIn(const QWidget* widget, const QWidget* window)
{
    return widget->mapTo(window, QPoint(0, 0)).x();
}

} // namespace

// The main window takes the language of the settings file for the whole run and is laid out in
// it: right-to-left and mirrored in Arabic, with every caption of that language.
TEST_P(InLanguage, MainWindowTakesTheLanguageOfTheSettings)
{
    TClientMainForm form(m_dm);
    form.StartTimer()->stop();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    EXPECT_EQ(IsRightToLeft(), GetParam().arabic);
    EXPECT_EQ(form.isRightToLeft(), GetParam().arabic);
    EXPECT_EQ(form.Fx()->Language(), GetParam().arabic);
    EXPECT_EQ(form.btnSettings()->text(), pick(u"إعدادات"_s, u"Settings"_s));
    EXPECT_EQ(form.btnReports()->text(), pick(u"تقارير"_s, u"Reports"_s));
    EXPECT_EQ(form.GUI()->text(),
              pick(u"الواجهه إنجليزى English Interface"_s, u"الواجهه عربى Arabic interface"_s));
    EXPECT_EQ(form.imgClose()->toolTip(), pick(u"إنهاء البرنامج"_s, u"End program"_s));
    EXPECT_EQ(form.Cap1()->text(), u' ' + pick(u"الإتصال بالمضيف..."_s, u"Connecting to host..."_s));

    // The menus, in their order, separators included.
    const auto captions = [](const QMenu* menu) {
        QStringList texts;
        for (const QAction* action : menu->actions())
            texts << (action->isSeparator() ? u"-"_s : action->text());
        return texts;
    };
    const QStringList settingsA{u"القوائم"_s,
                                u"حقول خاصة"_s,
                                u"الفئات"_s,
                                u"طباعة الباركود"_s,
                                u"اعدادت عامة"_s,
                                u"-"_s,
                                u"الصلاحيات"_s,
                                u"تغيير  المستخدم الحالى"_s,
                                u"معلومات عن البرنامج"_s,
                                u"-"_s,
                                u"إنهاء البرنامج"_s};
    const QStringList settingsE{u"Value lists"_s,   u"Custom fields"_s,
                                u"Classes"_s,       u"Barcode printing "_s,
                                u"Setup options"_s, u"-"_s,
                                u"Security"_s,      u"Switch user"_s,
                                u"About"_s,         u"-"_s,
                                u"End program"_s};
    EXPECT_EQ(captions(form.SettingsMenu()), GetParam().arabic ? settingsA : settingsE);
    EXPECT_EQ(captions(form.ReportsMenu()), QStringList{pick(u"بيانات مجلد"_s, u"Folder details"_s)});
    EXPECT_EQ(form.menuItem(u"mEndProgram"_s)->shortcut(), QKeySequence(Qt::ALT | Qt::Key_X));

    // Mirrored: in Arabic the tool bar runs from the right edge, the close picture last on the left.
    const int settings = leftIn(form.btnSettings(), &form);
    const int reports = leftIn(form.btnReports(), &form);
    const int close = leftIn(form.imgClose(), &form);
    if (GetParam().arabic) {
        EXPECT_GT(settings, reports);
        EXPECT_GT(reports, close);
        EXPECT_GT(settings, form.width() / 2);
    } else {
        EXPECT_LT(settings, reports);
        EXPECT_LT(reports, close);
        EXPECT_LT(settings, form.width() / 2);
    }
    // The window's own label is readable: the language label is not cut short.
    EXPECT_GE(form.GUI()->width(), form.GUI()->sizeHint().width());
}

// The language label stores the other language and ends the program, so the next run starts in
// it; the program is ending, so a second click does nothing.
TEST_P(InLanguage, LanguageLabelStoresTheOtherLanguageAndEnds)
{
    TClientMainForm form(m_dm);
    form.StartTimer()->stop();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    WidgetMessageSink::setNextAnswer(true);
    QTest::mouseClick(form.GUI(), Qt::LeftButton);
    const auto shown = WidgetMessageSink::takeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, MsgKind::Info);
    EXPECT_EQ(shown[0].text, pick(u"سيتم إغلاق البرنامج لعمل التغيير فى اللغة"_s,
                                  u"The program wil be closed to take effect."_s));
    const QString other = GetParam().arabic ? u"0"_s : u"1"_s;
    EXPECT_EQ(m_env.setting(u"Global"_s, u"GUI"_s), other);
    EXPECT_EQ(form.state(), TClientMainForm::State::Ended);

    QTest::mouseClick(form.GUI(), Qt::LeftButton);
    EXPECT_TRUE(WidgetMessageSink::takeShown().empty());
    EXPECT_EQ(m_env.setting(u"Global"_s, u"GUI"_s), other);
}

// The dialogs show the texts of the language in force.
TEST_P(InLanguage, DialogsShowTheirPairs)
{
    SetAppLanguage(GetParam().arabic);
    TSetupConnection setup(m_dm);
    EXPECT_EQ(setup.windowTitle(), pick(u"إعداد الإتصالات"_s, u"Setup connection"_s));
    EXPECT_EQ(setup.isRightToLeft(), GetParam().arabic);
    EXPECT_EQ(setup.rbLocal()->text(), pick(u"الجهاز المحلي"_s, u"Local machine"_s));
    EXPECT_EQ(setup.rbNetwork()->text(), pick(u"شبكة محلية"_s, u"Network"_s));
    EXPECT_EQ(setup.rbWeb()->text(), pick(u"إنترنت"_s, u"Internet"_s));
    EXPECT_EQ(setup.btnOk()->text(), pick(u"موافق"_s, u"Ok"_s));
    EXPECT_EQ(setup.btnCancel()->text(), pick(u"إهمال"_s, u"Cancel"_s));
    QStringList labels;
    for (const QLabel* label : setup.findChildren<QLabel*>())
        labels << label->text();
    const QStringList labelsA{u"منفذ TCP"_s,  u"منفذ TCP"_s,      u"الجهاز المضيف"_s,
                              u"منفذ HTTP"_s, u"الجهاز المضيف"_s, u"المسار"_s};
    const QStringList labelsE{u"TCP port"_s,  u"TCP port"_s,  u"Host name"_s,
                              u"HTTP port"_s, u"Host name"_s, u"Path"_s};
    EXPECT_EQ(labels, GetParam().arabic ? labelsA : labelsE);
    // Fixed size: the dialog cannot be resized.
    setup.show();
    EXPECT_EQ(setup.minimumSize(), setup.maximumSize());
    setup.reject();

    TSecLogin login(m_dm);
    EXPECT_EQ(login.windowTitle(), pick(u"دخول المستخدم"_s, u"User login"_s));
    EXPECT_EQ(login.isRightToLeft(), GetParam().arabic);
    EXPECT_EQ(login.btnOk()->text(), pick(u"موافق"_s, u"Ok"_s));
}

// The options entry of the Settings menu opens the options window, which lists the scanners.
TEST_P(InLanguage, SetupOptionsEntryOpensTheOptionsWindow)
{
    UseSaneTestBackend();
    TClientMainForm form(m_dm);
    form.StartTimer()->stop();
    QAction* entry = form.menuItem(u"mSetupOptions"_s);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isEnabled());
    ModalDriver driver;
    driver.then([this](QDialog* dialog) {
        auto* options = qobject_cast<TSetupOptions*>(dialog);
        ASSERT_TRUE(options);
        EXPECT_EQ(options->windowTitle(), pick(u"اعدادت عامة"_s, u"Setup options"_s));
        EXPECT_EQ(options->isRightToLeft(), GetParam().arabic);
        QStringList labels;
        for (const QLabel* label : options->findChildren<QLabel*>())
            labels << label->text();
        const QStringList labelsA{u"الطابعة الافتراضية :"_s, u"الماسح الضوئى :"_s};
        const QStringList labelsE{u"Default Printer :"_s, u"Scanner :"_s};
        EXPECT_EQ(labels, GetParam().arabic ? labelsA : labelsE);
        EXPECT_EQ(options->cbScanner()->count(), 2); // the test backend's two devices
        dialog->reject();
    });
    entry->trigger();
    EXPECT_EQ(driver.dialogsSeen(), 1);
}

INSTANTIATE_TEST_SUITE_P(ClientWindows, InLanguage,
                         ::testing::Values(Language{"English", false}, Language{"Arabic", true}),
                         [](const auto& info) { return info.param.name; });

// A server that cannot be reached is reported with message 1 and the connection's own error; in
// Arabic the English error keeps its order inside a directional isolate.
TEST(ClientWindows, ConnectionFailureNamesTheError)
{
    ClientTestEnvironment env;
    ClientConnectionSettings settings;
    settings.type = TConnectionType::coNetwork;
    settings.host = u"127.0.0.1"_s;
    settings.tcpPort = 1; // nothing listens there
    ASSERT_TRUE(settings.save());
    TDM dm;
    dm.session().setConnectTimeout(300ms);

    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        SetAppLanguage(arabic);
        WidgetMessageSink::setNextAnswer(true);
        EXPECT_FALSE(dm.ServerConnect());
        EXPECT_FALSE(dm.session().connected());
        const auto shown = WidgetMessageSink::takeShown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, MsgKind::Error);
        const QString error = u"The server at 127.0.0.1:1 cannot be reached."_s;
        EXPECT_EQ(shown[0].text,
                  arabic ? u"لم يمكن الإتصال بخادم Vellumex نتيجة للخطأ التالي:\r\n"_s + QChar(0x2068) +
                               error + QChar(0x2069)
                         : u"Can't connect to Vellumex server due to the following error:\r\n"_s + error);
    }
}
