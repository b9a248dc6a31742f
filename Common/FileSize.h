#pragma once

#include <QString>

// A size in bytes as the lists show it: whole megabytes above 1,048,576 bytes, else whole
// kilobytes, with the locale's digit grouping ("1,024 KB", "3 MB"); a non-zero size below a
// kilobyte shows as "1 KB".
QString FileSizeToString(double bytes);
// Reads such a text back, in kilobytes: "12 KB" gives 12, "3 MB" gives 3072, any other ending or
// a number that does not read gives 0. Grouped digits ("1,024 KB") do not read.
double StringToFileSize(const QString& text);
