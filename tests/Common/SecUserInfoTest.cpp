/*
 * Checks the permission record of a user or group: RecToString writes id, name, parent id and 19
 * flags as 22 pipe-separated fields, and StringToRec reads them back. GetUserPremRecValues and
 * GetUserPremMainValues move the flags between the record and three masks of 6, 5 and 8 bits, for
 * user, folder and document rights.
 */
#include "SecUserInfo.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(SecUserInfo, TextFormHas22Fields)
{
    TzSecUserInfo info;
    info.User_id = 7;
    info.User_name = u"ali"_s;
    info.Parent_ID = 2;
    info.secUser.CanAddGroup = true;
    info.secDoc.CanLock = true;
    const QString text = RecToString(info);
    // CanAddGroup is the first flag and secDoc.CanLock the last, so only fields 4 and 22 read
    // TRUE.
    EXPECT_EQ(text, u"7|ali|2|TRUE|"_s + u"FALSE|"_s.repeated(17) + u"TRUE"_s);
    EXPECT_EQ(text.split(u'|').size(), 22);
    EXPECT_EQ(StringToRec(text), info);
}

TEST(SecUserInfo, ShortOrMalformedTextDecodesToZerosAndFalse)
{
    const TzSecUserInfo partial = StringToRec(u"7||2"_s);
    EXPECT_EQ(partial.User_id, 7);
    EXPECT_EQ(partial.User_name, QString());
    EXPECT_EQ(partial.Parent_ID, 2);
    EXPECT_EQ(GetUserPremMainValues(partial), TzSecMasks{});

    // Both x and 9999999999, which is beyond int, decode to 0; lowercase true counts as TRUE but
    // yes does not.
    const TzSecUserInfo mixed = StringToRec(u"x|سارة|9999999999|true|yes"_s);
    EXPECT_EQ(mixed.User_id, 0);
    EXPECT_EQ(mixed.User_name, u"سارة"_s);
    EXPECT_EQ(mixed.Parent_ID, 0);
    EXPECT_TRUE(mixed.secUser.CanAddGroup);
    EXPECT_FALSE(mixed.secUser.CanDelGroup);

    EXPECT_EQ(StringToRec(QString()), TzSecUserInfo{});
}

TEST(SecUserInfo, MasksEncodeEveryFlagAtItsBit)
{
    TzSecUserInfo all;
    GetUserPremRecValues({63, 31, 255}, all);
    EXPECT_EQ(GetUserPremMainValues(all), (TzSecMasks{63, 31, 255}));

    // One flag at a time lands on its own bit and nowhere else.
    for (int bit = 0; bit < 8; ++bit) {
        TzSecUserInfo one;
        // The modulo keeps each shift inside its mask: bit 7 sets 2, 4 and 128.
        GetUserPremRecValues({1 << (bit % 6), 1 << (bit % 5), 1 << bit}, one);
        EXPECT_EQ(GetUserPremMainValues(one), (TzSecMasks{1 << (bit % 6), 1 << (bit % 5), 1 << bit}));
    }
    TzSecUserInfo spot;
    GetUserPremRecValues({16, 8, 32}, spot);
    EXPECT_TRUE(spot.secUser.CanEditPerm);
    EXPECT_TRUE(spot.secFolder.CanLock);
    EXPECT_TRUE(spot.secDoc.CanMove);
}

TEST(SecUserInfo, DecodingIgnoresHighBitsAndKeepsIdentity)
{
    TzSecUserInfo info;
    info.User_id = 5;
    info.User_name = u"group"_s;
    info.Parent_ID = 1;
    // 4095 sets 12 bits, but only the low 6, 5 and 8 are flags; the id, name and parent stay as
    // they were.
    GetUserPremRecValues({4095, 4095, 4095}, info);
    EXPECT_EQ(GetUserPremMainValues(info), (TzSecMasks{63, 31, 255}));
    EXPECT_EQ(info.User_id, 5);
    EXPECT_EQ(info.User_name, u"group"_s);
    EXPECT_EQ(info.Parent_ID, 1);
    GetUserPremRecValues({0, 0, 0}, info);
    EXPECT_EQ(GetUserPremMainValues(info), TzSecMasks{});
}
