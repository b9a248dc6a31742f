/*
 * Tests three groups of helpers: the field reader that consumes a delimited string, the small
 * value converters, and file CRC-32. The CRC is checked through both calls: one reports failure as
 * a shown message, the other returns an empty optional and fills an error text.
 */
#include "Helpers.h"
#include "RecordingSink.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(Helpers, GetTokenReadsEmptyAndMissingFields)
{
    QString text = u"7||2|TRUE"_s;
    const QString bar = u"|"_s;
    // Each read removes the field and its bar from the front of text. An empty field and the end
    // of the text both give an empty string.
    EXPECT_EQ(GetToken(text, bar), u"7"_s);
    EXPECT_EQ(GetToken(text, bar), QString());
    EXPECT_EQ(GetInteger(text, bar), 2);
    EXPECT_TRUE(GetBoolean(text, bar));
    EXPECT_EQ(GetToken(text, bar), QString());
    EXPECT_TRUE(text.isEmpty());
}

TEST(Helpers, ValueConversions)
{
    EXPECT_EQ(Int2Str(4, 7), u"0007"_s);
    EXPECT_EQ(Int2Str(2, 123), u"123"_s);
    EXPECT_EQ(Int2Str(20, 7), u"0007"_s); // width is taken modulo 16
    // The sign does not count toward the width: the digits are padded to three, then the minus
    // goes in front.
    EXPECT_EQ(Int2Str(3, -7), u"-007"_s);
    EXPECT_EQ(AsInteger(u"42"_s), 42);
    EXPECT_EQ(AsInteger(u"4x"_s), 0);
    // A value too large for a 32-bit integer gives 0, as does any text that is not a whole number.
    EXPECT_EQ(AsInteger(u"99999999999"_s), 0);
    EXPECT_TRUE(AsBoolean(u"true"_s));
    EXPECT_FALSE(AsBoolean(u"yes"_s));
    EXPECT_EQ(AsString(true), u"TRUE"_s);
    EXPECT_EQ(AsString(qint64(-3)), u"-3"_s);
    EXPECT_TRUE(IsEmpty(u"  \t"_s));
    EXPECT_FALSE(IsEmpty(u" a "_s));
    EXPECT_EQ(IIF(true, 1, 2), 1);
}

TEST(Helpers, FileCrc32IsTheStandardOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"check.txt"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("123456789");
    f.close();
    // 0xCBF43926 is the well-known CRC-32 check value for the digits 1 to 9.
    EXPECT_EQ(GetFileCRC32(path), 0xCBF43926u);
    EXPECT_EQ(FileCRC32(path), 0xCBF43926u);

    ScopedSink sink;
    // A missing file gives 0 and exactly one error message through the sink.
    EXPECT_EQ(GetFileCRC32(dir.filePath(u"missing"_s)), 0u);
    ASSERT_EQ(sink.sink->shown.size(), 1u);
    EXPECT_EQ(sink.sink->shown[0].kind, MsgKind::Error);
    QString error;
    EXPECT_FALSE(FileCRC32(dir.filePath(u"missing"_s), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
}

TEST(Helpers, FileCrc32OfALargeFileReadInPartsIsTheWholeFilesOne)
{
    // Large enough to be read in two parts at once, of an odd length so the parts differ.
    QByteArray bytes((qsizetype(8) << 20) + 7, Qt::Uninitialized);
    // An xorshift generator with a fixed seed fills the buffer, so the contents repeat on every
    // run.
    quint32 x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(u"large.bin"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    // A single UpdateCRC32 pass over the whole buffer, starting from 0, is the reference that the
    // part-wise file read must match.
    EXPECT_EQ(FileCRC32(path), UpdateCRC32(0, bytes.constData(), size_t(bytes.size())));
}
