// The administration rules that need neither a window nor a server.
#include "AccountRules.h"
#include "CatalogueRules.h"
#include "PermissionRights.h"
#include "UserLogRules.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(LogOperationName, LaterAreasWinAndUnknownCodesAreBlank)
{
    // Each row gives the security, folder and document codes and the name expected. {1, 2, 0}
    // gives the folder name and {1, 2, 128} gives the document name, so a later area's nonzero
    // code decides. {3, 0, 256} comes out blank even though a security code is set.
    const struct
    {
        qint32 security, folder, doc;
        QString name;
    } cases[] = {
        {128, 0, 0, u" Log_in_user"_s}, {0, 16, 0, u" Assignment_Folder"_s},
        {1, 2, 0, u" Delete_Folder"_s}, {1, 2, 128, u" Lock_unlock_Doc"_s},
        {4, 3, 0, u" Add_edit_user"_s}, {0, 0, 0, QString()},
        {3, 0, 256, QString()},         {64, 0, 16, u" Undo_check_out_Doc"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogOperationName(c.security, c.folder, c.doc), c.name)
            << c.security << '/' << c.folder << '/' << c.doc;
}

TEST(UserLogCriteria, LeavesOutEmptyBounds)
{
    // A bound of 0 leaves its clause out. With both bounds set, the three clauses are joined by
    // "and" in the order user, from, to.
    EXPECT_EQ(UserLogCriteria(3, 0, 0), u"Where ([secLog].[User_id] =3)"_s);
    EXPECT_EQ(UserLogCriteria(3, 20240101, 0),
              u"Where ([secLog].[User_id] =3)and ([secLog].[Log_Date] >=20240101)"_s);
    EXPECT_EQ(
        UserLogCriteria(3, 20240101, 20241231),
        u"Where ([secLog].[User_id] =3)and ([secLog].[Log_Date] >=20240101)and ([secLog].[Log_Date] <=20241231)"_s);
    // true gives year/month/day and false gives day/month/year; 0 gives an empty string.
    EXPECT_EQ(LogDateBoxText(20240305, true), u"2024/03/05"_s);
    EXPECT_EQ(LogDateBoxText(20240305, false), u"05/03/2024"_s);
    EXPECT_EQ(LogDateBoxText(0, false), QString());
}

TEST(UserLogCsv, BomQuotingAndFormulaCells)
{
    const QByteArray csv =
        UserLogCsv({u"Date"_s, u"Time"_s, u"Op"_s, u"Remark"_s, u"User"_s},
                   {{20240305, 143005120, u" Add_import_Doc"_s, u"فاتورة, \"مارس\""_s, u"clerk"_s},
                    {20240306, 0, QString(), u"=HYPERLINK(\"x\")"_s, u"clerk"_s}});
    // The file must start with the UTF-8 byte order mark.
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    // Rows end in CRLF, so the trailing one leaves an empty last element after the split.
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 4); // header, two rows, the empty end
    // Time 143005120 is written as 14:30:05:12, and the operation name loses its leading space. A
    // cell with a comma is quoted, and its inner quotes are doubled.
    EXPECT_EQ(lines[1], u"2024-03-05,14:30:05:12,Add_import_Doc,\"فاتورة, \"\"مارس\"\"\",clerk"_s);
    // Time 0 becomes 00:00:00:00. A cell that starts with = gets an apostrophe in front and is
    // quoted because it holds quotes.
    EXPECT_EQ(lines[2], u"2024-03-06,00:00:00:00,,\"'=HYPERLINK(\"\"x\"\")\",clerk"_s);
}

TEST(CustomFieldCheck, RulesInOrder)
{
    const struct
    {
        const char* name;
        CustomFieldRow row;
        int message;
        QVariant listAfter;
    } cases[] = {
        {"no name before anything else", {u"  "_s, QVariant(), QVariant()}, 10, QVariant()},
        {"no data type", {u"Age"_s, QVariant(), 0}, 8, 0},
        {"unknown data type", {u"Age"_s, 9, 0}, 8, 0},
        {"value list without a list", {u"Colour"_s, 5, 0}, 9, 0},
        {"value list with an empty list", {u"Colour"_s, 5, QVariant()}, 9, QVariant()},
        {"value list with a list", {u"Colour"_s, 5, 7}, 0, 7},
        {"another type drops its list", {u"Due"_s, 2, 7}, 0, 0},
    };
    // The case is copied by value because CheckCustomField may change row.listId, and the loop
    // then compares listId with listAfter.
    for (auto c : cases) {
        EXPECT_EQ(CheckCustomField(c.row), c.message) << c.name;
        EXPECT_EQ(c.row.listId, c.listAfter) << c.name;
    }
    EXPECT_EQ(CustomFieldTypeName(5, true), u"قائمة اختيار"_s);
    EXPECT_EQ(CustomFieldTypeName(6, false), u"Autoinc"_s);
}

TEST(ClassFieldCheck, NewOrChangedMustBeAbsentUnchangedOnce)
{
    // The first argument marks a new or changed row and the second is how many rows already hold
    // the field. A new or changed row needs 0; an unchanged row needs exactly 1, which is itself.
    EXPECT_TRUE(ClassFieldStorable(true, 0));
    EXPECT_FALSE(ClassFieldStorable(true, 1));
    EXPECT_TRUE(ClassFieldStorable(false, 1));
    EXPECT_FALSE(ClassFieldStorable(false, 2));
}

TEST(AccountCheck, PasswordsAndTheirOrder)
{
    const struct
    {
        const char* name;
        bool newUser;
        QString user, password, confirm;
        AccountRefusal refusal;
        bool changed;
    } cases[] = {
        {"blank name first", false, u" "_s, u""_s, u"x"_s, AccountRefusal::InvalidName, false},
        {"existing, untouched", false, u"clerk"_s, QString(), QString(), AccountRefusal::None, false},
        {"new user needs one", true, u"ann"_s, QString(), QString(), AccountRefusal::EmptyPassword, false},
        {"blank before confirmation", false, u"clerk"_s, u"   "_s, u"other"_s, AccountRefusal::EmptyPassword,
         false},
        {"only the confirmation typed", false, u"clerk"_s, QString(), u"x"_s, AccountRefusal::EmptyPassword,
         false},
        {"mismatch", false, u"clerk"_s, u"abc"_s, u"abd"_s, AccountRefusal::PasswordMismatch, false},
        {"long and any characters", true, u"ann"_s,
         u"كلمة سر طويلة جدا | ;'\"🙂 0123456789"_s,
         u"كلمة سر طويلة جدا | ;'\"🙂 0123456789"_s, AccountRefusal::None, true},
    };
    // The cases show the order: name first, then empty or blank password, then mismatch. A
    // confirmation typed without a password still counts as an empty password, and an existing
    // user with both boxes empty passes unchanged.
    for (const auto& c : cases) {
        const AccountCheck check = CheckUserAccount(c.newUser, c.user, c.password, c.confirm);
        EXPECT_EQ(check.refusal, c.refusal) << c.name;
        EXPECT_EQ(check.passwordChanged, c.changed) << c.name;
    }
}

TEST(PermissionBoxes, MasksRoundTripWithinTheDefinedBits)
{
    // Bits above the defined ones are dropped in the round trip: 4095 comes back as 63, 31 and
    // 255.
    EXPECT_EQ(BoxesToMasks(MasksToBoxes({4095, 4095, 4095})), (TzSecMasks{63, 31, 255}));
    EXPECT_EQ(BoxesToMasks(MasksToBoxes({5, 18, 129})), (TzSecMasks{5, 18, 129}));
    // The user dialog has no box for CanViewUserLog (32): it keeps what was stored.
    EXPECT_EQ(UserDialogMasks({32 | 4, 31, 255}, {0, 1, 2}), (TzSecMasks{36, 1, 2}));
    EXPECT_EQ(UserDialogMasks({4, 31, 255}, {63, 1, 2}), (TzSecMasks{4, 1, 2}));
}

TEST(EffectivePermissionsText, ParsesEntriesAndSkipsMalformedOnes)
{
    // Entries are separated by '|' and fields by ';', in the order folder, source, visible, folder
    // mask, document mask. "x;…" has an id that is not a number, "7;9;…" has an unknown source and
    // "8;1;1" is too short, so only folders 1, 5 and 6 remain.
    const auto parsed =
        ParseEffectivePermissions(u"1;1;1;31;255|5;2;1;3;4|x;1;1;1;1|6;0;0;7;8|7;9;0;0;0|8;1;1"_s);
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed[0], (EffectiveFolderRights{1, EffectiveFolderRights::Source::OwnRow, true, 31, 255}));
    EXPECT_EQ(parsed[1], (EffectiveFolderRights{5, EffectiveFolderRights::Source::GroupRow, true, 3, 4}));
    EXPECT_EQ(parsed[2], (EffectiveFolderRights{6, EffectiveFolderRights::Source::MainMasks, false, 7, 8}));
}
