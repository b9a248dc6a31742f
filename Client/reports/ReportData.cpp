/*
 * Implements the row table a report prints, the variables' string expressions and the text of
 * printed values. ReportData keeps a hash from lower-case column name to index beside the column
 * list, so name lookups ignore case. The constructor, addColumn and appendRow all fit rows to the
 * column count, so an index below columns().size() reaches a cell in any row.
 */
#include "ReportData.h"

#include "ClientDataSet.h"
#include "ReportDefinition.h"

using namespace Qt::Literals::StringLiterals;

// Names go into the index in lower case, so a later column whose name differs only in case takes
// over the index entry. Each row is then padded with null values or cut to the column count.
ReportData::ReportData(QStringList columns, std::vector<QVariantList> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows))
{
    for (int i = 0; i < m_columns.size(); ++i)
        m_index.insert(m_columns[i].toLower(), i);
    for (QVariantList& r : m_rows)
        r.resize(m_columns.size());
}

// Column order follows the dataset's columns; the constructor fits the dataset's rows to that
// count.
ReportData ReportData::fromDataSet(const ClientDataSet& dataSet)
{
    QStringList columns;
    for (const ClientColumn& c : dataSet.columns())
        columns.append(c.name);
    return ReportData(columns, dataSet.rows());
}

int ReportData::columnIndex(const QString& name) const
{
    return m_index.value(name.toLower(), -1);
}

// The match ignores case, so addColumn("Total") after a "TOTAL" column returns that index and adds
// nothing; otherwise every existing row gets a null cell.
int ReportData::addColumn(const QString& name)
{
    const int existing = columnIndex(name);
    if (existing >= 0)
        return existing;
    m_columns.append(name);
    m_index.insert(name.toLower(), int(m_columns.size()) - 1);
    for (QVariantList& r : m_rows)
        r.append(QVariant());
    return int(m_columns.size()) - 1;
}

// An unknown name or a row outside 0..rowCount()-1 yields an invalid QVariant instead of an error.
QVariant ReportData::value(int row, const QString& column) const
{
    const int c = columnIndex(column);
    return c < 0 || row < 0 || row >= rowCount() ? QVariant() : m_rows[size_t(row)][c];
}

void ReportData::setValue(int row, int column, const QVariant& value)
{
    m_rows[size_t(row)][column] = value;
}

void ReportData::appendRow(QVariantList row)
{
    row.resize(m_columns.size());
    m_rows.push_back(std::move(row));
}

void ReportVariables::setExpression(const QString& name, const QString& expression)
{
    QString value, error;
    if (!evaluate(expression, &value, &error))
        throw ReportError(u"variable "_s + name, 0, error);
    set(name, value);
}

// Example: It's becomes 'It''s', which evaluate turns back into It's.
QString ReportVariables::quoted(const QString& value)
{
    QString v = value;
    v.replace(u'\'', u"''"_s);
    return u'\'' + v + u'\'';
}

// Alternates between expecting a quoted text and a "+", skipping blanks between them. Example:
// "'It''s' + ' done'" yields "It's done". On failure only error is written.
bool ReportVariables::evaluate(const QString& expression, QString* value, QString* error)
{
    QString out;
    int i = 0;
    const int n = int(expression.size());
    auto skipBlanks = [&] {
        while (i < n && expression[i].isSpace())
            ++i;
    };
    bool expectString = true;
    skipBlanks();
    if (i == n) {
        *error = u"an empty expression; a text is written between single quotes"_s;
        return false;
    }
    while (i < n) {
        if (expectString) {
            if (expression[i] != u'\'') {
                *error =
                    u"\"%1\" is not a quoted text; a text is written between single quotes"_s.arg(expression);
                return false;
            }
            ++i;
            bool closed = false;
            while (i < n) {
                if (expression[i] == u'\'') {
                    // A doubled quote inside the text stands for one quote and does not close it.
                    if (i + 1 < n && expression[i + 1] == u'\'') {
                        out += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                out += expression[i++];
            }
            if (!closed) {
                *error = u"the quoted text in \"%1\" is not closed"_s.arg(expression);
                return false;
            }
            expectString = false;
        } else {
            if (expression[i] != u'+') {
                *error = u"\"%1\" is not a quoted text; join texts with +"_s.arg(expression);
                return false;
            }
            ++i;
            expectString = true;
        }
        skipBlanks();
    }
    // Still expecting a text here means the last token was "+".
    if (expectString) {
        *error = u"\"%1\" ends with +"_s.arg(expression);
        return false;
    }
    *value = out;
    return true;
}

// Example: 3.0 prints "3", 2.5 prints "2.5", true prints "1"; other types use QVariant's own text.
QString ReportValueText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::Bool:
        return value.toBool() ? u"1"_s : u"0"_s;
    default:
        return value.toString();
    }
}

// Example: "42" with mask "##-##" has four slots, so it becomes "0042" and prints "00-42";
// "ABCDEF" gives "AB-CD" and the leftover "EF" is appended, "AB-CDEF". A short non-number such as
// "AB" leaves later slots empty but keeps the literals: "AB-".
QString ApplyReportMask(const QString& value, const QString& mask)
{
    if (mask.isEmpty() || value.isEmpty())
        return value;
    const qsizetype slots = mask.count(u'#');
    QString v = value;
    bool isNumber = false;
    v.toLongLong(&isNumber);
    if (isNumber && v.size() < slots)
        v = QString(slots - v.size(), u'0') + v;
    QString out;
    qsizetype next = 0;
    for (QChar c : mask) {
        if (c == u'#') {
            if (next < v.size())
                out += v[next++];
        } else {
            out += c;
        }
    }
    if (next < v.size())
        out += v.mid(next);
    return out;
}
