#pragma once

#include "ScanDevice.h"

#include <QString>

// The client's remembered scanner ("GenSetting": "Scanner" holds the SANE device name,
// "ScannerIndex" its position in the list when it was chosen) and the options last used with each
// device (a section of its own per device name).
namespace ScannerSettings {

struct Choice
{
    QString name;   // the device name; empty when none was chosen
    int index = -1; // its position in the list when chosen
};

Choice chosen();
void choose(const QString& name, int index);

// The options last used with that device; empty texts and zeros where none were kept.
ScanSettings lastUsed(const QString& device);
void remember(const QString& device, const ScanSettings& settings);

// "color", "gray", "lineart" (and "" for the device's own) and back.
QString colourName(ScanColour colour);
ScanColour colourFromName(const QString& name, bool* ok = nullptr);

} // namespace ScannerSettings
