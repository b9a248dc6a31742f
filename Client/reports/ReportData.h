#pragma once

#include <QHash>
#include <QStringList>
#include <QVariant>

#include <vector>

class ClientDataSet;

// The rows a report prints: named columns and rows of values. Windows fill it from the client
// dataset they show (fromDataSet) and add the columns they compute.
class ReportData final
{
public:
    ReportData() = default;
    ReportData(QStringList columns, std::vector<QVariantList> rows);
    static ReportData fromDataSet(const ClientDataSet& dataSet);

    const QStringList& columns() const { return m_columns; }
    int columnIndex(const QString& name) const; // without regard to case; -1 when absent
    // Adds a column (or finds the one of that name) and returns its index; new cells are empty.
    int addColumn(const QString& name);
    int rowCount() const { return int(m_rows.size()); }
    const QVariant& value(int row, int column) const { return m_rows[size_t(row)][column]; }
    QVariant value(int row, const QString& column) const;
    void setValue(int row, int column, const QVariant& value);
    void appendRow(QVariantList row);
    void reserve(int rows) { m_rows.reserve(size_t(rows)); }
    const std::vector<QVariantList>& rows() const { return m_rows; }

private:
    QStringList m_columns;
    QHash<QString, int> m_index; // lower-case name -> column
    std::vector<QVariantList> m_rows;
};

// The report's variables. Each holds a quoted string expression as the printing windows give them
// ("'Annual report'"); set() builds that expression from a plain value.
class ReportVariables final
{
public:
    // Throws ReportError (without a file) when the expression is not a string expression.
    void setExpression(const QString& name, const QString& expression);
    void set(const QString& name, const QString& value) { m_values.insert(name.toLower(), value); }
    bool contains(const QString& name) const { return m_values.contains(name.toLower()); }
    QString value(const QString& name) const { return m_values.value(name.toLower()); }

    // 'text' with inner quotes doubled.
    static QString quoted(const QString& value);
    // The value of a quoted string expression: one or more quoted strings joined by "+". False,
    // with error set, for anything else.
    static bool evaluate(const QString& expression, QString* value, QString* error);

private:
    QHash<QString, QString> m_values; // lower-case name -> value
};

// A value as a report prints it: empty for null, whole numbers without a fraction.
QString ReportValueText(const QVariant& value);
// Puts a value into a mask: each "#" takes the next character; a value shorter than the mask's
// "#" count is padded with leading zeros when it is a number. An empty value stays empty.
QString ApplyReportMask(const QString& value, const QString& mask);
