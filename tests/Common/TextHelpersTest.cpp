/*
 * Tests four text helpers: keyword normalising, file sizes as KB or MB text and back, the letter
 * encoding of passwords, and packed log times and dates. Each test stands alone. Only the
 * file-size fixture touches global state, the default locale, and it restores that afterwards.
 */
#include "FileSize.h"
#include "Keyword.h"
#include "LogTime.h"
#include "PasswordForm.h"

#include <QLocale>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(AdjustKeyword, NormalForm)
{
    struct Case
    {
        QString in;
        QString out;
    };
    // Spaces, punctuation and hyphens are dropped, alef forms fold to bare alef, taa marbuta
    // becomes haa and tatweel goes. Blank input gives a null string.
    const Case cases[] = {
        {u"  أحمد، "_s, u"احمد"_s},        {u"مدرسة"_s, u"مدرسه"_s},
        {u"A-12 b"_s, u"A12b"_s},          {u"   "_s, QString()},
        {u"إيمان آمنة"_s, u"ايمانامنه"_s}, {u"كتـــاب"_s, u"كتاب"_s},
        {u"عبد الله"_s, u"عبدالله"_s},     {u"café ×2"_s, u"caf×2"_s},
        {u"\t\nرَمَضان\r"_s, u"رمضان"_s}, // harakat are outside the kept set
        {u"١٢٣ 123"_s, u"123"_s},       // Arabic-Indic digits are not kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdjustKeyword(c.in), c.out) << c.in.toStdString();
}

class FileSizeText : public ::testing::Test
{
protected:
    // The expected texts use the US thousands separator, so the default locale is fixed for these
    // tests and set back to C afterwards.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(FileSizeText, BothWays)
{
    // Up to 1024 KB a size stays in KB, and one byte more switches to MB. Any non-zero size under
    // a kilobyte still shows as 1 KB.
    EXPECT_EQ(FileSizeToString(1048576), u"1,024 KB"_s);
    EXPECT_EQ(FileSizeToString(1048577), u"1 MB"_s);
    EXPECT_EQ(FileSizeToString(1024), u"1 KB"_s);
    EXPECT_EQ(FileSizeToString(1), u"1 KB"_s);
    EXPECT_EQ(FileSizeToString(0), u"0 KB"_s);
    EXPECT_EQ(FileSizeToString(2560), u"2 KB"_s); // halves round to even
    EXPECT_EQ(FileSizeToString(3584), u"4 KB"_s);
    EXPECT_EQ(FileSizeToString(5.0 * 1024 * 1048576), u"5,120 MB"_s);

    // Parsing gives kilobytes, so 3 MB is 3072. An unknown unit, a grouped number or a non-number
    // all give 0.
    EXPECT_EQ(StringToFileSize(u"3 MB"_s), 3072);
    EXPECT_EQ(StringToFileSize(u"12 KB"_s), 12);
    EXPECT_EQ(StringToFileSize(u"12 B"_s), 0);
    EXPECT_EQ(StringToFileSize(u"1,024 KB"_s), 0);
    EXPECT_EQ(StringToFileSize(u"x KB"_s), 0);
    EXPECT_EQ(StringToFileSize(u"1.5 MB"_s), 1536);
}

TEST(PasswordForm, LetterPairsAndTheirWidening)
{
    // Each code unit up to 255 becomes two letters from A to P, low nibble first: 'a' is 0x61,
    // giving B then G, and 0xFF gives PP. A wider unit takes the marker Q and four nibbles, so
    // 0x0628 gives Q, I, C, G, A.
    EXPECT_EQ(EncryptStr(u"abc"_s), u"BGCGDG"_s);
    EXPECT_EQ(EncryptStr(QString()), QString());
    EXPECT_EQ(DecryptStr(u"BGCGDG"_s), u"abc"_s);
    EXPECT_EQ(EncryptStr(QString(QChar(0xFF))), u"PP"_s);
    // Arabic letters have a form of their own that old readers never meet in passwords of
    // code units up to 255.
    EXPECT_EQ(EncryptStr(u"ب"_s), u"QICGA"_s); // U+0628
    const QString mixed = u"Pass-سر٣"_s + QChar(0xFFFF) + QChar(0) + QChar(0xD83D) + QChar(0xDE00);
    EXPECT_EQ(DecryptStr(EncryptStr(mixed)), mixed);

    // A fixed seed keeps the 200 random strings the same on every run, including surrogates and
    // zero units.
    QRandomGenerator random(7);
    for (int i = 0; i < 200; ++i) {
        QString s;
        for (int n = random.bounded(0, 20); n > 0; --n)
            s += QChar(char16_t(random.bounded(0, 0x10000)));
        ASSERT_EQ(DecryptStr(EncryptStr(s)), s);
        const QString encoded = EncryptStr(s);
        for (const QChar c : encoded)
            ASSERT_TRUE(c >= u'A' && c <= u'Q');
    }
    // Text that cannot have been made by EncryptStr stops at the first incomplete group.
    EXPECT_EQ(DecryptStr(u"BGC"_s), u"a"_s);
    // Q asks for four more letters. With only two left, the group is incomplete and decoding stops
    // after "a".
    EXPECT_EQ(DecryptStr(u"BGQIK"_s), u"a"_s);
}

TEST(LogTime, DistinctInstantsStayDistinctAndOrdered)
{
    // Two times that a coarser packing would confuse.
    EXPECT_NE(EncodeLogTime(QTime(10, 59, 0)), EncodeLogTime(QTime(15, 9, 0)));
    // The packed value reads as the decimal digits hhmmssmmm.
    EXPECT_EQ(EncodeLogTime(QTime(23, 59, 59, 999)), 235959999);
    qint32 previous = -1;
    // Stepping by 997 ms visits many different millisecond values. The break stops the walk before
    // addMSecs wraps past midnight to small times, which would fail the ordering check.
    for (QTime t(0, 0); t.isValid() && t < QTime(23, 59, 59, 990); t = t.addMSecs(997)) {
        const qint32 v = EncodeLogTime(t);
        ASSERT_GT(v, previous);
        ASSERT_EQ(DecodeLogTime(v), t);
        previous = v;
        if (t > QTime(23, 59, 58))
            break;
    }
    EXPECT_EQ(LogTimeToString(EncodeLogTime(QTime(9, 5, 7, 30))), u"09:05:07.030"_s);
    EXPECT_FALSE(DecodeLogTime(999999999).isValid());
    // Dates pack as the decimal digits yyyymmdd.
    EXPECT_EQ(EncodeLogDate(QDate(2024, 3, 5)), 20240305);
}
