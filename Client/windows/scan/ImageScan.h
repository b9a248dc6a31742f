#pragma once

#include <QStringList>

class QWidget;

// Scanning paper into files to archive. Shows the scan window modally (the options window first
// when no scanner has been chosen yet). True when the user ended it with Ok: files then holds the
// written files with full paths (the single PDF or TIFF, or one image per page in page order), and
// label, when given, the text of a Code 39 label found on the first page of a batch (empty when
// none was). False, with files left empty, otherwise.
bool ImageScan(QStringList& files, QWidget* parent = nullptr, QString* label = nullptr);

// Shows the options window (default printer and scanner) modally.
void ShowSetupOptions(QWidget* parent = nullptr);
