/*
 * Builds the rows for the history and activity-log definitions from client datasets, adding
 * computed text columns after the dataset's own.
 */
#include "ReportRows.h"

#include "ClientDataSet.h"
#include "FileSize.h"
#include "UserLogRules.h"

#include <array>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace ReportRows {

ReportData DocHistory(const ClientDataSet& rows)
{
    ReportData data = ReportData::fromDataSet(rows);
    const int size = data.columnIndex(u"Doc_size"_s);
    // SizeDB is added even when Doc_size is absent; then, and for rows with a null size, it stays
    // empty.
    const int text = data.addColumn(u"SizeDB"_s);
    for (int r = 0; r < data.rowCount(); ++r)
        if (size >= 0 && !data.value(r, size).isNull())
            data.setValue(r, text, FileSizeToString(data.value(r, size).toDouble()));
    return data;
}

QString OperationName(int opSecurity, int opFolder, int opDoc)
{
    // One table of the names for the log viewer, the command line and the report.
    return LogOperationName(opSecurity, opFolder, opDoc);
}

ReportData UserLog(const ClientDataSet& rows)
{
    ReportData data = ReportData::fromDataSet(rows);
    const int sec = data.columnIndex(u"Op_security"_s);
    const int folder = data.columnIndex(u"Op_folder"_s);
    const int doc = data.columnIndex(u"Op_doc"_s);
    const int op = data.addColumn(u"Operation"_s);
    // A missing code column counts as 0 for every row.
    auto code = [&](int row, int column) {
        return column < 0 ? 0 : data.value(row, column).toInt();
    };
    for (int r = 0; r < data.rowCount(); ++r)
        data.setValue(r, op, OperationName(code(r, sec), code(r, folder), code(r, doc)));
    return data;
}

} // namespace ReportRows
