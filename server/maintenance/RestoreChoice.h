#pragma once

#include <QString>

// The restore dialog's rules for choosing a month file by year and month, and its messages.
namespace RestoreChoice {

// Messages 1 to 6 in the language in force.
QString Message(int id);

// 0 when the year and month may be used, else the message to show: 3 for a month that is not one
// of 1 to 12, 4 for a year that is given but is no number from 1420 up to 2099. An empty year is
// accepted.
int checkDate(const QString& year, const QString& month);

// The month file they name: the backup folder, the year as given, the month as two digits, ".bak".
QString monthFile(const QString& folder, const QString& year, const QString& month);

} // namespace RestoreChoice
