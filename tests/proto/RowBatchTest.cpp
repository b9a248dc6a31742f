/*
 * Tests the row batch encoding: RowBatchWriter appends QVariant rows to a vellumex::ProviderRows
 * message, and readRowBatch decodes such a message into rows for a given column count. The
 * one-value pair toWireValue and fromWireValue is the reference, so each batched value must read
 * back with the type and value it would have alone. Reading appends to the rows already held, and
 * a damaged message is refused with an error text and leaves those rows untouched.
 */
#include "WireValue.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each value must read back exactly as the one-value conversion gives it (type and value).
QVariant throughOneValue(const QVariant& v)
{
    vellumex::Value wire;
    toWireValue(wire, v);
    return fromWireValue(wire);
}

// Writes the rows, serializes and reparses the message so the read goes through real wire bytes,
// then decodes them; parse and read failures are non-fatal expectations, and out is returned
// either way.
std::vector<QVariantList> roundTrip(const std::vector<QVariantList>& rows, size_t columns)
{
    vellumex::ProviderRows batch;
    RowBatchWriter writer(batch);
    for (const QVariantList& row : rows)
        writer.append(row);
    vellumex::ProviderRows received;
    EXPECT_TRUE(received.ParseFromString(batch.SerializeAsString()));
    std::vector<QVariantList> out;
    QString error;
    EXPECT_TRUE(readRowBatch(received, columns, out, &error)) << error.toStdString();
    return out;
}

} // namespace

TEST(RowBatch, EveryKindOfValueReadsBackAsItWasSent)
{
    const std::vector<QVariantList> rows = {
        {QVariant(), QVariant::fromValue(nullptr), 0, std::numeric_limits<qint64>::min(), true},
        {u"وثيقة ـ أرشيف"_s, QString(), u""_s, 2.5, false},
        {u"text with \"quotes\", ; and a\nline"_s, -1, std::numeric_limits<qint64>::max(),
         std::numeric_limits<double>::lowest(), QVariant(QMetaType::fromType<QString>())},
        {QString(1, QChar(0)), 42u, qint16(-7), 1e-300, QByteArray("bytes")},
        // Bytes go out as they are: text in UTF-8 and broken sequences read back as their string.
        {u"وثيقة"_s.toUtf8(), QByteArray("\xd9\x88 \xff\xfe tail"), QByteArray(""), QByteArray(),
         QByteArray("\xe2\x82")},
    };
    const std::vector<QVariantList> back = roundTrip(rows, 5);
    ASSERT_EQ(back.size(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        ASSERT_EQ(back[r].size(), rows[r].size());
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            // The expected value is what the one-value conversion gives, not the original, so the
            // test asks only that batching agree with that conversion, whatever it does to the
            // type.
            const QVariant expected = throughOneValue(rows[r][c]);
            EXPECT_EQ(back[r][c].typeId(), expected.typeId()) << "row " << r << " column " << c;
            EXPECT_EQ(back[r][c], expected) << "row " << r << " column " << c;
            // isNull is checked apart because a null QString and an empty one compare equal; row 1
            // holds both.
            EXPECT_EQ(back[r][c].isNull(), expected.isNull()) << "row " << r << " column " << c;
        }
    }
}

TEST(RowBatch, BatchesAddToRowsAlreadyRead)
{
    std::vector<QVariantList> rows = {{1, u"first"_s}};
    vellumex::ProviderRows batch;
    RowBatchWriter writer(batch);
    writer.append({2, u"second"_s});
    writer.append({3, QVariant()});
    EXPECT_EQ(writer.rows(), 2);
    // A null error pointer is accepted. Decoded rows go after the row already present, so index 1
    // is the first row of this batch.
    ASSERT_TRUE(readRowBatch(batch, 2, rows, nullptr));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][1].toString(), u"second"_s);
    EXPECT_TRUE(rows[2][1].isNull());
}

TEST(RowBatch, MalformedBatchesAreRefusedAndAddNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(vellumex::ProviderRows&)> damage;
    };
    const std::vector<Case> cases = {
        {"a row more than the kinds hold",
         [](auto& b) {
             b.set_row_count(b.row_count() + 1);
         }},
        {"a kind too many",
         [](auto& b) {
             b.mutable_kinds()->push_back(char(vellumex::ROW_NULL));
         }},
        {"an unknown kind",
         [](auto& b) {
             (*b.mutable_kinds())[0] = char(9);
         }},
        {"an integer missing",
         [](auto& b) {
             b.mutable_ints()->RemoveLast();
         }},
        {"a number too many",
         [](auto& b) {
             b.add_floats(1.0);
         }},
        {"text shorter than announced",
         [](auto& b) {
             b.mutable_text()->pop_back();
         }},
        {"text longer than announced",
         [](auto& b) {
             b.mutable_text()->append("x");
         }},
        {"a text size missing",
         [](auto& b) {
             b.mutable_text_sizes()->RemoveLast();
         }},
        {"a text size too large",
         [](auto& b) {
             b.set_text_sizes(0, 1u << 31);
         }},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh batch of two three-column rows, so ints, floats, text, text
        // sizes and kinds all have entries to remove, add or alter.
        vellumex::ProviderRows batch;
        RowBatchWriter writer(batch);
        writer.append({1, u"alpha"_s, 0.5});
        writer.append({QVariant(), u"beta"_s, 1.5});
        c.damage(batch);
        // One row is present before reading, so the size check below shows that a refused batch
        // appends nothing.
        std::vector<QVariantList> rows = {{0, u"kept"_s, 0.0}};
        QString error;
        EXPECT_FALSE(readRowBatch(batch, 3, rows, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(rows.size(), 1u) << c.name;
    }
}
