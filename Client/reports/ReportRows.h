#pragma once

#include "ReportData.h"

class ClientDataSet;

// The rows the shipped history and activity-log definitions read, made from the windows' datasets
// with the columns those windows compute, so that every caller prints the same thing.
namespace ReportRows {

// "Doc_His" rows with SizeDB (the size as text).
ReportData DocHistory(const ClientDataSet& rows);
// "User_log" rows with Operation (the readable name of the row's operation codes).
ReportData UserLog(const ClientDataSet& rows);
// The name of a log row's operation: the document code's name when it has one, else the
// folder code's, else the security code's; empty when none is known.
QString OperationName(int opSecurity, int opFolder, int opDoc);

} // namespace ReportRows
