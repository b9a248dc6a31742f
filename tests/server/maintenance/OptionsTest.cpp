// The options dialog's rules and the restore dialog's choice of a month file.

#include "BackupOptions.h"
#include "MaintenanceTestSupport.h"
#include "RestoreChoice.h"
#include "SetupData.h"
#include "TestDatabase.h"
#include "Tx11AdoConnection.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// When refusal is nullptr, holds checks the resulting setup; otherwise holds stays empty and is
// never called.
struct OptionCase
{
    const char* name;
    QString assignment;
    const char* refusal; // part of the refusal, or nullptr when the value is taken
    std::function<bool(const TSetupDataRec&)> holds = {};
};

void PrintTo(const OptionCase& c, std::ostream* out)
{
    *out << c.name;
}

class OptionRules : public ::testing::TestWithParam<OptionCase>
{
};

// Starts from a known setup with storage at /srv/archive and applies one assignment. A refused
// value must leave the setup as it was; an accepted one must satisfy the case's check.
TEST_P(OptionRules, TakeOrRefuseAValue)
{
    const OptionCase& c = GetParam();
    TSetupDataRec start;
    start.Storage_path = u"/srv/archive"_s;
    start.BackupCount = 10;
    start.NamePrefix = u"before"_s;
    BackupOptions options(start);
    const QString refusal = options.apply(c.assignment);
    if (c.refusal) {
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.refusal))) << refusal.toStdString();
        // Compares against a fresh BackupOptions built from the same start, not against start
        // itself, so that a change made by the constructor is not blamed on the refused value.
        EXPECT_EQ(options.setup(), BackupOptions(start).setup()) << "a refused value changes nothing";
    } else {
        EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        EXPECT_TRUE(c.holds(options.setup()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionRules,
    ::testing::Values(
        OptionCase{"BackupPathGetsItsSeparator", u"BackupPath=/srv/vellumex/backups"_s, nullptr,
                   [](const TSetupDataRec& s) {
                       // A trailing separator is added to the path.
                       return s.BackupPath == u"/srv/vellumex/backups/"_s;
                   }},
        OptionCase{"RelativeBackupPathBecomesAbsolute", u"backuppath=bk"_s, nullptr,
                   [](const TSetupDataRec& s) {
                       // The option name is matched regardless of case, and a relative path is
                       // resolved against the current folder.
                       return s.BackupPath == QDir::currentPath() + u"/bk/"_s;
                   }},
        OptionCase{"BackupPathInsideTheStorageFolder", u"BackupPath=/srv/archive/backups"_s, nullptr,
                   [](const TSetupDataRec& s) {
                       // A path inside the storage folder is accepted; only the storage folder
                       // itself, /srv/archive/, is refused.
                       return s.BackupPath == u"/srv/archive/backups/"_s;
                   }},
        OptionCase{"BackupPathIsTheStorageFolder", u"BackupPath=/srv/archive/"_s, "storage folder itself"},
        OptionCase{"DoBackupOn", u"DoBackup=yes"_s, nullptr,
                   [](const TSetupDataRec& s) {
                       // "yes" counts as true.
                       return s.DoBackup;
                   }},
        OptionCase{"DoBackupNotAFlag", u"DoBackup=maybe"_s, "True or False"},
        OptionCase{"BackupCount", u"BackupCount=3"_s, nullptr,
                   [](const TSetupDataRec& s) {
                       return s.BackupCount == 3;
                   }},
        OptionCase{"BackupCountOfZeroRefused", u"BackupCount=0"_s, "at least 1"},
        OptionCase{"BackupCountNotANumber", u"BackupCount=ten"_s, "whole number"},
        OptionCase{"DateFormatFromTheList", u"DateFormat=yyyy_mm_dd"_s, nullptr,
                   [](const TSetupDataRec& s) {
                       return s.DateFormat == u"yyyy_mm_dd"_s;
                   }},
        OptionCase{"DateFormatNotInTheList", u"DateFormat=dd/mm/yyyy"_s, "one of"},
        OptionCase{"DateSeparatorNotInTheList", u"DateSeparator=/"_s, "one of"},
        OptionCase{"TimeFormatFromTheList", u"TimeFormat=hh_mm"_s, nullptr,
                   [](const TSetupDataRec& s) {
                       return s.TimeFormat == u"hh_mm"_s;
                   }},
        OptionCase{"TimeFormatNotInTheList", u"TimeFormat=hh:mm"_s, "one of"},
        OptionCase{"BlankNameSeparator", u"NameSeparator= "_s, nullptr,
                   [](const TSetupDataRec& s) {
                       // A single space is kept as it is, not trimmed away.
                       return s.NameSeparator == u" "_s;
                   }},
        OptionCase{"PrefixWithArabicText", u"NamePrefix=أرشيف-"_s, nullptr,
                   [](const TSetupDataRec& s) {
                       // Non-ASCII text is accepted in the prefix.
                       return s.NamePrefix == u"أرشيف-"_s;
                   }},
        OptionCase{"PrefixWithAColon", u"NamePrefix=a:b"_s, "may not hold the character :"},
        OptionCase{"PostfixWithABackslash", u"NamePostfix=x\\y"_s, "may not hold the character \\"},
        OptionCase{"PostfixWithAQuote", u"NamePostfix=\""_s, "may not hold"},
        OptionCase{"OriginalNameCannotBeSwitchedOff", u"Orignal_File_Name=False"_s, "always on"},
        OptionCase{"NumberingIsNotOffered", u"Numbering=True"_s, "Unknown option"},
        OptionCase{"NotAnAssignment", u"DoBackup"_s, "Name=Value"}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// Each refused character must be refused at the end of a prefix and at the start of a postfix; the
// list holds exactly eight characters.
TEST(OptionRules, EveryRefusedCharacterIsRefused)
{
    for (const QChar c : BackupOptions::refusedNameCharacters()) {
        BackupOptions options({});
        EXPECT_FALSE(options.apply(u"NamePrefix=a"_s + c).isEmpty()) << c.toLatin1();
        EXPECT_FALSE(options.apply(u"NamePostfix="_s + c + u'b').isEmpty()) << c.toLatin1();
    }
    EXPECT_EQ(BackupOptions::refusedNameCharacters().size(), 8);
}

// Runs on both backends through VELLUMEX_ON_BOTH_BACKENDS.
class OptionsSaved : public ArchiveTest
{
};

TEST_P(OptionsSaved, GoToTheSettingsTableWithTheOriginalNameOn)
{
    TSetupDataRec stored = LoadSetupData(conn(), database().folder());
    // Saving this false value lets the test show that the saved options turn the original name
    // back on.
    stored.Orignal_File_Name = false; // as an older release may have left it
    ASSERT_TRUE(SaveSetupData(conn(), stored));

    BackupOptions options(LoadSetupData(conn(), database().folder()));
    for (const QString& change :
         {u"DoBackup=True"_s, u"BackupPath=/var/backups/vx"_s, u"BackupCount=4"_s,
          u"Enable_File_Name_Format=True"_s, u"NamePrefix=scan"_s, u"DateFormat=mm_dd_yyyy"_s,
          u"NameSeparator=_"_s, u"Add_Time=True"_s, u"User_ID=True"_s})
        ASSERT_TRUE(options.apply(change).isEmpty()) << change.toStdString();
    ASSERT_TRUE(SaveSetupData(conn(), options.setup())) << conn().ErrorMessage().toStdString();

    const TSetupDataRec loaded = LoadSetupData(conn(), database().folder());
    EXPECT_EQ(loaded, options.setup());
    EXPECT_TRUE(loaded.Orignal_File_Name);
    EXPECT_EQ(loaded.BackupPath, u"/var/backups/vx/"_s);
    // BackupCount is read back as the text "4".
    EXPECT_EQ(conn().ReadSetting(SettingBackupCount, 0).toString(), u"4"_s);
}

VELLUMEX_ON_BOTH_BACKENDS(OptionsSaved);

// Code 0 means accepted, 3 a bad month and 4 a bad year. Years from 1420 to 2099 pass, and months
// from 1 to 12 pass, padded to two digits in the file name. An empty year leaves only the month,
// as in "/b/03.bak".
TEST(RestoreChoice, ChecksTheYearAndMonthAndNamesTheMonthFile)
{
    struct Row
    {
        QString year, month;
        int message;
        QString file;
    };
    const Row rows[] = {
        {u"2024"_s, u"3"_s, 0, u"/b/202403.bak"_s},
        {u"2024"_s, u"12"_s, 0, u"/b/202412.bak"_s},
        {u"1445"_s, u"9"_s, 0, u"/b/144509.bak"_s},
        {u"1420"_s, u"1"_s, 0, u"/b/142001.bak"_s},
        {u"2099"_s, u"1"_s, 0, u"/b/209901.bak"_s},
        {QString(), u"3"_s, 0, u"/b/03.bak"_s},
        {u"2024"_s, QString(), 3, {}},
        {u"2024"_s, u"0"_s, 3, {}},
        {u"2024"_s, u"13"_s, 3, {}},
        {u"2024"_s, u"march"_s, 3, {}},
        {u"1419"_s, u"1"_s, 4, {}},
        {u"2100"_s, u"1"_s, 4, {}},
        {u"20x4"_s, u"1"_s, 4, {}},
        {u"-2024"_s, u"1"_s, 4, {}},
    };
    for (const Row& r : rows) {
        const std::string at = (r.year + u'/' + r.month).toStdString();
        EXPECT_EQ(RestoreChoice::checkDate(r.year, r.month), r.message) << at;
        // The file name is checked only for accepted rows.
        if (r.message == 0) {
            EXPECT_EQ(RestoreChoice::monthFile(u"/b/"_s, r.year, r.month), r.file) << at;
        }
    }
}

} // namespace
