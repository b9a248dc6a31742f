#include "ClassFieldColumns.h"

#include "Tx11AdoConnection.h"
#include "Tx11ProviderList.h"

#include <QHash>
#include <QSet>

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

} // namespace

void PlaceClassFieldColumns(Tx11AdoConnection& connection, const std::vector<ClassFieldColumn>& columns,
                            const BoundSql& where, DbResult& rows)
{
    const int docColumn = rows.columnIndex(u"Doc_id"_s);
    if (docColumn < 0)
        throw DbError(u"The document list has no column Doc_id."_s);
    const qsizetype fieldCount = qsizetype(columns.size());
    QVariantList fieldIds;
    for (const ClassFieldColumn& c : columns) {
        fieldIds.append(c.field);
        rows.columns.push_back({c.name, DbColumnKind::Text});
    }
    // The slot of a field among the columns. The engine hands a document's values in field order,
    // so the slot after the last one found is tried first.
    qsizetype lastField = -1;
    const auto slotOfField = [&](qint64 field) -> qsizetype {
        for (qsizetype n = 0; n < fieldCount; ++n) {
            const qsizetype f = (lastField + 1 + n) % fieldCount;
            if (columns[size_t(f)].field == field)
                return lastField = f;
        }
        return -1;
    };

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
    const size_t cellCount = size_t(docSlot.size() * fieldCount);
    // The cells keep the values as the engine holds them, in UTF-8, and go out to the client so:
    // a value is never turned into a string on the server only to be turned back for the wire.
    std::vector<QByteArray> cells(cellCount);
    std::vector<bool> held(cellCount); // a value, even an empty one, was placed

    // The values are read as the engine holds them, straight into their cells, for the documents
    // the list holds. SQLite finds them by document through the list's own condition; the plus
    // sign keeps it from walking the field index over every document of the archive.
    // PostgreSQL takes the list's ids as one array: its estimate of the condition's documents
    // (the version join's two columns taken as independent) is a quarter of a folder's, which
    // sent it into one index scan per document; with the ids it knows the count and hashes them
    // over one read of the table, or walks the index once for a short list.
    BoundSql values;
    if (connection.backendKind() == DbBackendKind::PostgreSQL) {
        QString ids;
        ids.reserve(docSlot.size() * 7 + 2);
        ids += u'{';
        for (auto it = docSlot.cbegin(); it != docSlot.cend(); ++it) {
            if (ids.size() > 1)
                ids += u',';
            ids += QString::number(it.key());
        }
        ids += u'}';
        values = {u"SELECT Doc_id, Field_id, Field_data FROM VellumexInfo WHERE Field_id IN ("_s +
                      marks(fieldCount) + u") AND Doc_id = ANY(?::integer[])"_s,
                  fieldIds};
        values.params.append(ids);
    } else {
        values = {u"SELECT VellumexInfo.Doc_id, VellumexInfo.Field_id, VellumexInfo.Field_data "
                  u"FROM VellumexInfo WHERE +VellumexInfo.Field_id IN ("_s +
                      marks(fieldCount) + u") AND VellumexInfo.Doc_id IN (SELECT Doc_Store.Doc_id FROM "_s +
                      DocListSource() + u" WHERE "_s + where.sql + u')',
                  fieldIds + where.params};
    }
    // Documents holding two different values of one field, whose least the database decides.
    QSet<qint64> twiceSeen;
    // A document's values come together, so its slot is looked up once for them.
    qint64 lastDoc = 0;
    qsizetype lastDocSlot = -1;
    connection.visitRows(values.sql, values.params, [&](const DbRowView& row) {
        if (row.isNull(2))
            return;
        const qint64 docId = row.integer(0);
        if (lastDocSlot < 0 || docId != lastDoc) {
            const auto doc = docSlot.constFind(docId);
            lastDoc = docId;
            lastDocSlot = doc == docSlot.cend() ? -1 : doc.value();
            if (lastDocSlot < 0)
                return;
        }
        const qsizetype field = slotOfField(row.integer(1));
        if (field < 0)
            return;
        const size_t at = size_t(lastDocSlot * fieldCount + field);
        const QByteArrayView text = row.utf8(2);
        if (!held[at]) {
            held[at] = true;
            cells[at] = text.toByteArray();
        } else if (cells[at] != text) {
            twiceSeen.insert(docId);
        }
    });
    const QList<qint64> twice(twiceSeen.begin(), twiceSeen.end());

    constexpr qsizetype kBatch = 500;
    for (qsizetype at = 0; at < twice.size(); at += kBatch) {
        const QList<qint64> docs = twice.mid(at, kBatch);
        QVariantList params = fieldIds;
        for (qint64 doc : docs)
            params.append(doc);
        const DbResult least = connection.query(
            u"SELECT Doc_id, Field_id, MIN(Field_data) FROM VellumexInfo WHERE +Field_id IN ("_s +
                marks(fieldCount) + u") AND Doc_id IN ("_s + marks(docs.size()) +
                u") GROUP BY Doc_id, Field_id"_s,
            params);
        for (const QVariantList& row : least.rows) {
            const qsizetype doc = docSlot.value(row.value(0).toLongLong());
            const qsizetype field = slotOfField(row.value(1).toLongLong());
            cells[size_t(doc * fieldCount + field)] = row.value(2).toString().toUtf8();
        }
    }

    for (size_t r = 0; r < rows.rows.size(); ++r) {
        QVariantList& row = rows.rows[r];
        row.reserve(row.size() + fieldCount);
        const size_t first = size_t(slotOfRow[r] * fieldCount);
        for (size_t f = 0; f < size_t(fieldCount); ++f) {
            if (held[first + f])
                row.emplace_back(cells[first + f]);
            else
                row.emplace_back();
        }
    }
}
