#include "ClassFieldColumns.h"

#include "Tx11AdoConnection.h"
#include "Tx11ProviderList.h"

#include <QHash>
#include <QSet>

#include <future>

using namespace Qt::Literals::StringLiterals;

namespace {

QString marks(qsizetype count)
{
    QString text;
    text.reserve(count * 3);
    for (qsizetype i = 0; i < count; ++i)
        text += i == 0 ? u"?"_s : u", ?"_s;
    return text;
}

// The value rows of the chosen fields as the engine handed them: the document, the field's slot
// among the columns and the value's UTF-8 bytes in one buffer. Reading into this needs nothing of
// the list, so it can run while the list is read.
struct FieldValues
{
    struct Row
    {
        qint64 doc = 0;
        qsizetype field = 0;
        qsizetype at = 0;
        qsizetype size = 0;
    };
    std::vector<Row> rows;
    QByteArray text;
};

void readValues(Tx11AdoConnection& connection, const BoundSql& statement,
                const std::vector<ClassFieldColumn>& columns, FieldValues& out)
{
    const qsizetype fieldCount = qsizetype(columns.size());
    // The engine hands a document's values in field order, so the slot after the last one found
    // is tried first.
    qsizetype lastField = -1;
    connection.visitRows(statement.sql, statement.params, [&](const DbRowView& row) {
        if (row.isNull(2))
            return;
        const qint64 field = row.integer(1);
        qsizetype slot = -1;
        for (qsizetype n = 0; n < fieldCount && slot < 0; ++n) {
            const qsizetype f = (lastField + 1 + n) % fieldCount;
            if (columns[size_t(f)].field == field)
                slot = f;
        }
        if (slot < 0)
            return;
        lastField = slot;
        const QByteArrayView value = row.utf8(2);
        out.rows.push_back({row.integer(0), slot, out.text.size(), value.size()});
        out.text.append(value);
    });
}

} // namespace

DbResult ReadDocListWithClassFields(Tx11AdoConnection& connection, const BoundSql& list,
                                    const std::vector<ClassFieldColumn>& columns, const BoundSql& where)
{
    const qsizetype fieldCount = qsizetype(columns.size());
    QVariantList fieldIds;
    for (const ClassFieldColumn& c : columns)
        fieldIds.append(c.field);

    // SQLite finds the values by document through the list's own condition; the plus sign keeps
    // it from walking the field index over every document of the archive. That read needs
    // nothing of the list, so it runs beside the list's statement, on a second connection when
    // one is free at once.
    // PostgreSQL takes the list's ids as one array instead: its estimate of the condition's
    // documents (the version join's two columns taken as independent) is a quarter of a folder's,
    // which sent it into one index scan per document; with the ids it knows the count and hashes
    // them over one read of the table, or walks the index once for a short list. Its server does
    // that work on its own processor anyway.
    FieldValues values;
    DbResult rows;
    if (connection.backendKind() == DbBackendKind::SQLite) {
        const BoundSql statement{
            u"SELECT VellumexInfo.Doc_id, VellumexInfo.Field_id, VellumexInfo.Field_data "
            u"FROM VellumexInfo WHERE +VellumexInfo.Field_id IN ("_s +
                marks(fieldCount) + u") AND VellumexInfo.Doc_id IN (SELECT Doc_Store.Doc_id FROM "_s +
                DocListSource() + u" WHERE "_s + where.sql + u')',
            fieldIds + where.params};
        if (std::unique_ptr<Tx11AdoConnection> spare = connection.spare()) {
            // Should the list's statement throw, the future still waits for the read it started.
            std::future<void> reading =
                std::async(std::launch::async, [&] { readValues(*spare, statement, columns, values); });
            rows = connection.query(list.sql, list.params);
            reading.get();
        } else {
            rows = connection.query(list.sql, list.params);
            readValues(connection, statement, columns, values);
        }
    } else {
        rows = connection.query(list.sql, list.params);
    }

    const int docColumn = rows.columnIndex(u"Doc_id"_s);
    if (docColumn < 0)
        throw DbError(u"The document list has no column Doc_id."_s);
    for (const ClassFieldColumn& c : columns)
        rows.columns.push_back({c.name, DbColumnKind::Text});

    // Each listed document gets a row of cells, one per field; a list may show a document twice.
    QHash<qint64, qsizetype> docSlot;
    docSlot.reserve(qsizetype(rows.rows.size()));
    std::vector<qsizetype> slotOfRow;
    slotOfRow.reserve(rows.rows.size());
    for (const QVariantList& row : rows.rows) {
        const qint64 doc = row.value(docColumn).toLongLong();
        auto it = docSlot.find(doc);
        if (it == docSlot.end())
            it = docSlot.insert(doc, docSlot.size());
        slotOfRow.push_back(it.value());
    }

    if (connection.backendKind() == DbBackendKind::PostgreSQL && !docSlot.isEmpty()) {
        QString ids;
        ids.reserve(docSlot.size() * 7 + 2);
        ids += u'{';
        for (auto it = docSlot.cbegin(); it != docSlot.cend(); ++it) {
            if (ids.size() > 1)
                ids += u',';
            ids += QString::number(it.key());
        }
        ids += u'}';
        BoundSql statement{u"SELECT Doc_id, Field_id, Field_data FROM VellumexInfo WHERE Field_id IN ("_s +
                               marks(fieldCount) + u") AND Doc_id = ANY(?::integer[])"_s,
                           fieldIds};
        statement.params.append(ids);
        readValues(connection, statement, columns, values);
    }

    // The cells keep the values as the engine holds them, in UTF-8, and go out to the client so:
    // a value is never turned into a string on the server only to be turned back for the wire.
    const size_t cellCount = size_t(docSlot.size() * fieldCount);
    std::vector<QByteArrayView> cells(cellCount);
    std::vector<bool> held(cellCount); // a value, even an empty one, was placed
    // Documents holding two different values of one field, whose least the database decides.
    QSet<qint64> twiceSeen;
    // A document's values come together, so its slot is looked up once for them.
    qint64 lastDoc = 0;
    qsizetype lastDocSlot = -1;
    for (const FieldValues::Row& v : values.rows) {
        if (lastDocSlot < 0 || v.doc != lastDoc) {
            const auto doc = docSlot.constFind(v.doc);
            lastDoc = v.doc;
            lastDocSlot = doc == docSlot.cend() ? -1 : doc.value();
        }
        if (lastDocSlot < 0)
            continue; // not (or no longer) in the list
        const size_t at = size_t(lastDocSlot * fieldCount + v.field);
        const QByteArrayView text(values.text.constData() + v.at, v.size);
        if (!held[at]) {
            held[at] = true;
            cells[at] = text;
        } else if (cells[at] != text) {
            twiceSeen.insert(v.doc);
        }
    }

    std::vector<QByteArray> least(cellCount);
    const QList<qint64> twice(twiceSeen.begin(), twiceSeen.end());
    constexpr qsizetype kBatch = 500;
    for (qsizetype at = 0; at < twice.size(); at += kBatch) {
        const QList<qint64> docs = twice.mid(at, kBatch);
        QVariantList params = fieldIds;
        for (qint64 doc : docs)
            params.append(doc);
        const DbResult found = connection.query(
            u"SELECT Doc_id, Field_id, MIN(Field_data) FROM VellumexInfo WHERE +Field_id IN ("_s +
                marks(fieldCount) + u") AND Doc_id IN ("_s + marks(docs.size()) +
                u") GROUP BY Doc_id, Field_id"_s,
            params);
        for (const QVariantList& row : found.rows) {
            const qsizetype doc = docSlot.value(row.value(0).toLongLong());
            const qint64 fieldId = row.value(1).toLongLong();
            for (qsizetype f = 0; f < fieldCount; ++f) {
                if (columns[size_t(f)].field != fieldId)
                    continue;
                const size_t cell = size_t(doc * fieldCount + f);
                least[cell] = row.value(2).toString().toUtf8();
                cells[cell] = least[cell];
            }
        }
    }

    for (size_t r = 0; r < rows.rows.size(); ++r) {
        QVariantList& row = rows.rows[r];
        row.reserve(row.size() + fieldCount);
        const size_t first = size_t(slotOfRow[r] * fieldCount);
        for (size_t f = 0; f < size_t(fieldCount); ++f) {
            if (held[first + f])
                row.emplace_back(cells[first + f].toByteArray());
            else
                row.emplace_back();
        }
    }
    return rows;
}
