/*
 * Tests TxBiStrings, a table of items keyed by ID, each holding an Arabic and an English text.
 * Items stay sorted by ID, and GetItem answers in the language in force. Adding an existing ID
 * follows a replace action, and a missing ID shows an error and throws EAbort. The table also
 * writes to and reads from a QDataStream.
 */
#include "TxBiStrings.h"
#include "RecordingSink.h"
#include "TestLanguage.h"

#include <QBuffer>
#include <QDataStream>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TxBiStrings table()
{
    TxBiStrings t;
    // Items are added out of order, so any sorted order afterwards comes from Add.
    t.Add(3, u"ثلاثة"_s, u"three"_s);
    t.Add(1, u"واحد"_s, u"one"_s);
    t.Add(2, u"اثنان"_s, u"two"_s);
    return t;
}

// Collects the item IDs in their stored order.
std::vector<qint32> ids(const TxBiStrings& t)
{
    std::vector<qint32> result;
    for (const auto& item : t.items())
        result.push_back(item.ID);
    return result;
}

} // namespace

TEST(TxBiStrings, KeepsItemsSortedAndAnswersByThePairRule)
{
    const TxBiStrings t = table();
    EXPECT_EQ(ids(t), (std::vector<qint32>{1, 2, 3}));
    // IndexOf gives the position in sorted order, or -1 when no item has the ID.
    EXPECT_EQ(t.IndexOf(2), 1);
    EXPECT_EQ(t.IndexOf(7), -1);
    EXPECT_EQ(t.GetItem(3), u"three"_s);
    ScopedLanguage arabic(true);
    EXPECT_EQ(t.GetItem(3), u"ثلاثة"_s);
}

TEST(TxBiStrings, PairRuleNeverFallsBackToTheOtherLanguage)
{
    TxBiStrings t;
    // Only the English text is set, so in Arabic the answer is empty rather than the English text.
    t.Add(1, QString(), u"only English"_s);
    ScopedLanguage arabic(true);
    EXPECT_EQ(t.GetItem(1), QString());
}

// One row of the insert test: the action, the answers queued in the sink, the English text
// expected for ID 2 afterwards, whether EAbort escapes, and the message shown, left empty when
// none is.
struct InsertCase
{
    const char* name;
    TxBiStrReplaceActions action;
    std::deque<bool> answers;
    QString expectedEnglish;
    bool aborts;
    QString shownText;
};

class TxBiStringsInsert : public ::testing::TestWithParam<InsertCase>
{
};

TEST_P(TxBiStringsInsert, ExistingIdFollowsTheAction)
{
    const InsertCase& c = GetParam();
    ScopedSink sink;
    sink.sink->answers = c.answers;
    TxBiStrings t = table();
    bool aborted = false;
    try {
        // ID 2 already exists in table(), so every case takes the duplicate path.
        t.Add(2, u"جديد"_s, u"new"_s, c.action);
    } catch (const EAbort&) {
        aborted = true;
    }
    EXPECT_EQ(aborted, c.aborts);
    // Whatever the action, the count stays at three, because a replacement never adds a second
    // item.
    EXPECT_EQ(t.GetCount(), 3);
    EXPECT_EQ(t.GetItem(2), c.expectedEnglish);
    if (c.shownText.isEmpty()) {
        EXPECT_TRUE(sink.sink->shown.empty());
    } else {
        ASSERT_EQ(sink.sink->shown.size(), 1u);
        EXPECT_EQ(sink.sink->shown[0].text, c.shownText);
        if (sink.sink->shown[0].kind == MsgKind::Question) {
            EXPECT_FALSE(sink.sink->shown[0].defaultYes); // No is the default
        }
    }
}

// RaNothing replaces silently, and RaAbort silently keeps the old item without throwing. RaError
// shows an error and throws. RaConfirm asks with No as the default and replaces only on Yes.
INSTANTIATE_TEST_SUITE_P(
    Actions, TxBiStringsInsert,
    ::testing::Values(
        InsertCase{"Nothing", TxBiStrReplaceActions::RaNothing, {}, u"new"_s, false, {}},
        InsertCase{"Abort", TxBiStrReplaceActions::RaAbort, {}, u"two"_s, false, {}},
        InsertCase{"Error",
                   TxBiStrReplaceActions::RaError,
                   {},
                   u"two"_s,
                   true,
                   u"TxBiStrings.Add\r\nItem ID already exists."_s},
        InsertCase{"ConfirmYes",
                   TxBiStrReplaceActions::RaConfirm,
                   {true},
                   u"new"_s,
                   false,
                   u"TxBiStrings.Add\r\nItem ID already exists. Do you want to replace existing item?"_s},
        InsertCase{"ConfirmNo",
                   TxBiStrReplaceActions::RaConfirm,
                   {false},
                   u"two"_s,
                   false,
                   u"TxBiStrings.Add\r\nItem ID already exists. Do you want to replace existing item?"_s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TxBiStrings, MissingIdIsReportedInEnglishInBothLanguagesAndAborts)
{
    const TxBiStrings t = table();
    for (const bool arabic : {false, true}) {
        ScopedLanguage language(arabic);
        ScopedSink sink;
        // The missing ID is reported in English even when Arabic is in force.
        EXPECT_THROW(t.GetItem(9), EAbort);
        ASSERT_EQ(sink.sink->shown.size(), 1u);
        EXPECT_EQ(sink.sink->shown[0].kind, MsgKind::Error);
        EXPECT_EQ(sink.sink->shown[0].text, u"The item (9) does not exist."_s);
    }
}

TEST(TxBiStrings, StoredFormRoundTripsAndFirstDuplicateWins)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        table().writeItems(out);
        // A definition edited by hand may carry a second item with an ID already read.
        out.device()->seek(0);
        out << qint32(4);
        out.device()->seek(bytes.size());
        // Each item is a qint32 ID followed by the Arabic and then the English text.
        out << qint32(3) << u"مكرر"_s << u"duplicate"_s;
    }
    QDataStream in(bytes);
    TxBiStrings read;
    read.readItems(in);
    // The duplicate ID 3 is dropped on reading, so the result equals the original three items.
    EXPECT_EQ(read, table());

    QByteArray empty;
    QDataStream emptyOut(&empty, QIODevice::WriteOnly);
    TxBiStrings().writeItems(emptyOut);
    EXPECT_EQ(empty, QByteArray::fromHex("00000000")); // just the count 0
}

TEST(TxBiStrings, AssignReplacesTheWholeTable)
{
    TxBiStrings target;
    target.Add(9, u"تسعة"_s, u"nine"_s);
    // The item with ID 9 does not survive, because Assign replaces rather than merges.
    target.Assign(table());
    EXPECT_EQ(target, table());
    Tx11BiDiStrings module;
    module.BiStrings.Assign(table());
    // GetBiMsg answers from the table assigned to BiStrings, in English here.
    EXPECT_EQ(module.GetBiMsg(1), u"one"_s);
}
