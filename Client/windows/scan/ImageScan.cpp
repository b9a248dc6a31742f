/*
 * Opens the scanner options first when no scanner is chosen, then runs the scan window modally. On
 * Ok it copies out the window's output files and label.
 */
#include "ImageScan.h"

#include "ScannerSettings.h"
#include "TScanForm.h"
#include "TSetupOptions.h"

bool ImageScan(QStringList& files, QWidget* parent, QString* label)
{
    files.clear();
    const ScannerSettings::Choice choice = ScannerSettings::chosen();
    // An empty name together with a negative index means no scanner was ever chosen.
    if (choice.name.isEmpty() && choice.index < 0)
        ShowSetupOptions(parent);
    TScanForm form(parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    files = form.outputFiles();
    if (label)
        *label = form.labelText();
    return true;
}

void ShowSetupOptions(QWidget* parent)
{
    TSetupOptions options(parent);
    options.exec();
}
