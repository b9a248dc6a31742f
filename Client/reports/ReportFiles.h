#pragma once

#include <QString>

// Where the report definitions are: the program's reports folder (ReportPath). A definition that
// is not there is taken from the "Reports" folder beside the program, where the build and the
// install place the shipped ones, so that a per-user reports folder may hold edited copies.
//
// ReportFileFor applies the language rule: in English the file name gets the letter "e" in front
// ("DocHist.fr3" -> "eDocHist.fr3"); ReportFile takes the name as it is (the label has one file
// for both languages).
QString ReportFile(const QString& name);
QString ReportFileFor(const QString& arabicName);
