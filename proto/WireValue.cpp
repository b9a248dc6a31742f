/*
 * Converts QVariant values to and from two wire shapes: a single vellumex::Value, and a
 * ProviderRows batch stored by column type. In a batch, one byte per value gives its kind, while
 * integers, doubles and text go into separate lists. RowBatchWriter::append writes values in row
 * order. readRowBatch first checks that the kinds, the list lengths and the text length agree,
 * then walks the lists again with one cursor each. Its reading order must therefore match the
 * writing order exactly.
 */
#include "WireValue.h"

#include "WireText.h"

void toWireValue(vellumex::Value& out, const QVariant& value)
{
    // Invalid and null variants both become null, so they read back the same way.
    if (!value.isValid() || value.isNull()) {
        out.set_null_value(true);
        return;
    }
    // Every integer width widens to 64 bits. Any type not listed here, such as dates or strings,
    // goes out as its toString text.
    switch (value.typeId()) {
    case QMetaType::Bool:
        out.set_bool_value(value.toBool());
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        out.set_int_value(value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        out.set_float_value(value.toDouble());
        break;
    default:
        out.set_text_value(toWire(value.toString()));
        break;
    }
}

QVariant fromWireValue(const vellumex::Value& value)
{
    switch (value.kind_case()) {
    case vellumex::Value::kIntValue:
        // Integers come back as qint64 whatever width was sent, and floats come back as double.
        return qint64(value.int_value());
    case vellumex::Value::kFloatValue:
        return value.float_value();
    case vellumex::Value::kTextValue:
        return fromWire(value.text_value());
    case vellumex::Value::kBoolValue:
        return value.bool_value();
    // A null or unset kind gives an invalid QVariant.
    default:
        return {};
    }
}

void RowBatchWriter::append(const QVariantList& row)
{
    // One kind byte per value, in column order, row after row.
    std::string& kinds = *m_batch.mutable_kinds();
    for (const QVariant& value : row) {
        if (!value.isValid() || value.isNull()) {
            kinds.push_back(char(vellumex::ROW_NULL));
            continue;
        }
        switch (value.typeId()) {
        case QMetaType::Bool:
            kinds.push_back(char(vellumex::ROW_BOOL));
            // Booleans share the integer list as 0 or 1; only the kind byte tells them apart when
            // reading.
            m_batch.add_ints(value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            kinds.push_back(char(vellumex::ROW_INT));
            m_batch.add_ints(value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            kinds.push_back(char(vellumex::ROW_FLOAT));
            m_batch.add_floats(value.toDouble());
            break;
        case QMetaType::QByteArray: {
            // Bytes are text already in UTF-8 (as a database engine holds it): they go out as
            // they are, which is what the client's decoding of their string would give.
            kinds.push_back(char(vellumex::ROW_TEXT));
            const QByteArray bytes = value.toByteArray();
            m_batch.mutable_text()->append(bytes.constData(), size_t(bytes.size()));
            m_batch.add_text_sizes(quint32(bytes.size()));
            break;
        }
        default: {
            kinds.push_back(char(vellumex::ROW_TEXT));
            // Text is encoded straight into the batch's buffer: no string per value.
            const QString text = value.toString(); // a shared copy for text values
            std::string& out = *m_batch.mutable_text();
            const size_t start = out.size();
            // The buffer grows by requiredSpace, an upper bound for the encoded length, then
            // shrinks back to where appendToBuffer stopped. text_sizes records the real byte
            // count, so "héllo" adds 6.
            out.resize(start + size_t(m_utf8.requiredSpace(text.size())));
            char* end = m_utf8.appendToBuffer(out.data() + start, text);
            out.resize(size_t(end - out.data()));
            m_batch.add_text_sizes(quint32(out.size() - start));
            break;
        }
        }
    }
    // Every call counts one row, even for an empty row.
    m_batch.set_row_count(m_batch.row_count() + 1);
}

size_t RowBatchWriter::bytes() const
{
    // Each int and float counts as 8 bytes. With 12 kind bytes, 40 text bytes, 10 ints and 2
    // floats the total is 12 + 40 + 80 + 16 = 148.
    return m_batch.kinds().size() + m_batch.text().size() + size_t(m_batch.ints_size()) * 8 +
           size_t(m_batch.floats_size()) * 8;
}

bool readRowBatch(const vellumex::ProviderRows& batch, size_t columns, std::vector<QVariantList>& rows,
                  QString* error)
{
    const std::string& kinds = batch.kinds();
    const size_t count = batch.row_count();
    const auto refuse = [&](const char* why) {
        if (error)
            *error =
                QString::fromLatin1("A batch of provider rows is malformed: %1.").arg(QLatin1String(why));
        return false;
    };
    // With 3 columns and a count of 2, the batch needs exactly 6 kind bytes. A batch with 7 fails
    // the remainder test, and one with 3 fails the quotient test. With no columns, any kind byte
    // is refused and no row is made.
    if (columns == 0 ? !kinds.empty() : kinds.size() / columns != count || kinds.size() % columns != 0)
        return refuse("the value kinds do not match the rows and columns");
    // Every list must hold exactly as many values as the kinds name.
    size_t ints = 0, floats = 0, texts = 0;
    for (char k : kinds) {
        switch (vellumex::RowValueKind(k)) {
        case vellumex::ROW_NULL:
            break;
        case vellumex::ROW_INT:
        case vellumex::ROW_BOOL:
            ++ints;
            break;
        case vellumex::ROW_FLOAT:
            ++floats;
            break;
        case vellumex::ROW_TEXT:
            ++texts;
            break;
        default:
            return refuse("a value has an unknown kind");
        }
    }
    // All checks run before any value is read. This keeps the indexed reads of ints, floats and
    // text_sizes in range, and it means a refusal leaves rows untouched.
    if (ints != size_t(batch.ints_size()) || floats != size_t(batch.floats_size()) ||
        texts != size_t(batch.text_sizes_size()))
        return refuse("a list of values has another length than its kinds announce");
    size_t textBytes = 0;
    for (quint32 size : batch.text_sizes())
        textBytes += size;
    if (textBytes != batch.text().size())
        return refuse("the text does not have the announced length");

    // A single pointer walks the text buffer, and each text value takes the next size from
    // text_sizes.
    const char* text = batch.text().data();
    int nextInt = 0, nextFloat = 0, nextText = 0;
    size_t k = 0;
    rows.reserve(rows.size() + (columns == 0 ? 0 : count));
    for (size_t r = 0; r < count && columns > 0; ++r) {
        QVariantList row;
        row.reserve(qsizetype(columns));
        for (size_t c = 0; c < columns; ++c, ++k) {
            switch (vellumex::RowValueKind(kinds[k])) {
            case vellumex::ROW_INT:
                row.emplace_back(qint64(batch.ints(nextInt++)));
                break;
            case vellumex::ROW_BOOL:
                row.emplace_back(batch.ints(nextInt++) != 0);
                break;
            case vellumex::ROW_FLOAT:
                row.emplace_back(batch.floats(nextFloat++));
                break;
            case vellumex::ROW_TEXT: {
                const quint32 size = batch.text_sizes(nextText++);
                // fromUtf8 replaces malformed byte sequences rather than failing.
                row.emplace_back(QString::fromUtf8(text, qsizetype(size)));
                text += size;
                break;
            }
            // ROW_NULL, the only kind left after the checks, gives an invalid QVariant.
            default:
                row.emplace_back();
                break;
            }
        }
        rows.push_back(std::move(row));
    }
    return true;
}
