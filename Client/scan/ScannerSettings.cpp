/*
 * Reads and saves the client's chosen scanner and, for each device, the options last used with it,
 * all through ReadSetting and SaveSetting. The choice lives under one fixed section, and each
 * device's options live in a section named after that device. Colour modes are stored as names, so
 * remember and lastUsed round-trip through colourName and colourFromName.
 */
#include "ScannerSettings.h"

#include "Settings.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSection = u"GenSetting"_s;

// Builds the per-device section from the name exactly as given, untrimmed: a device named abc gets
// the section "Scanner abc".
QString deviceSection(const QString& device)
{
    return u"Scanner "_s + device;
}

} // namespace

namespace ScannerSettings {

Choice chosen()
{
    Choice c;
    c.name = ReadSetting(kSection, u"Scanner"_s, QString());
    c.index = int(ReadIntSetting(kSection, u"ScannerIndex"_s, -1));
    return c;
}

void choose(const QString& name, int index)
{
    // The name is trimmed before it is saved, so chosen() returns it without surrounding spaces;
    // the index is stored as given.
    SaveSetting(kSection, u"Scanner"_s, name.trimmed());
    SaveSetting(kSection, u"ScannerIndex"_s, qint64(index));
}

ScanSettings lastUsed(const QString& device)
{
    const QString section = deviceSection(device);
    ScanSettings s;
    s.source = ReadSetting(section, u"Source"_s, QString());
    // A missing Mode reads as empty text, and any unknown text also falls back to
    // ScanColour::Default through colourFromName.
    s.colour = colourFromName(ReadSetting(section, u"Mode"_s, QString()));
    s.resolution = int(ReadIntSetting(section, u"Resolution"_s, 0));
    s.pageSize = ReadSetting(section, u"PageSize"_s, QString());
    return s;
}

void remember(const QString& device, const ScanSettings& settings)
{
    const QString section = deviceSection(device);
    SaveSetting(section, u"Source"_s, settings.source);
    SaveSetting(section, u"Mode"_s, colourName(settings.colour));
    SaveSetting(section, u"Resolution"_s, qint64(settings.resolution));
    SaveSetting(section, u"PageSize"_s, settings.pageSize);
}

QString colourName(ScanColour colour)
{
    switch (colour) {
    case ScanColour::Color:
        return u"color"_s;
    case ScanColour::Gray:
        return u"gray"_s;
    case ScanColour::Lineart:
        return u"lineart"_s;
    case ScanColour::Default:
        break;
    }
    // Default has no name of its own; the empty text written for it is what colourFromName reads
    // back as Default with ok true.
    return {};
}

ScanColour colourFromName(const QString& name, bool* ok)
{
    const QString n = name.trimmed().toLower();
    if (ok)
        *ok = true;
    if (n == u"color"_s || n == u"colour"_s)
        return ScanColour::Color;
    if (n == u"gray"_s || n == u"grey"_s)
        return ScanColour::Gray;
    if (n == u"lineart"_s)
        return ScanColour::Lineart;
    // Only an empty or blank name is a valid spelling of Default; any other unknown text gives
    // Default with ok false, e.g. "mono".
    if (ok)
        *ok = n.isEmpty();
    return ScanColour::Default;
}

} // namespace ScannerSettings
