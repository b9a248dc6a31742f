#include "Settings.h"

#include "IniFile.h"
#include "ProgramPaths.h"

#include <QMutex>

using namespace Qt::Literals::StringLiterals;

namespace {

// Settings of one process are read and written from several threads of the server; the file
// itself stays unlocked, as another program may hold it open in an editor.
QMutex g_settingsMutex;

QString boolText(bool value)
{
    return value ? u"True"_s : u"False"_s;
}

} // namespace

QString ReadSetting(const QString& section, const QString& key, const QString& defaultValue)
{
    QMutexLocker lock(&g_settingsMutex);
    IniFile ini(CurrentProgramPaths().ConfigFile);
    if (!ini.load())
        return defaultValue;
    return ini.value(section, key, defaultValue);
}

QString ReadSetting(const QString& section, const QString& key, qint64 defaultValue)
{
    return ReadSetting(section, key, QString::number(defaultValue));
}

QString ReadSetting(const QString& section, const QString& key, bool defaultValue)
{
    return ReadSetting(section, key, boolText(defaultValue));
}

bool SaveSetting(const QString& section, const QString& key, const QString& value)
{
    QMutexLocker lock(&g_settingsMutex);
    IniFile ini(CurrentProgramPaths().ConfigFile);
    // A file that exists but cannot be read is not overwritten: its other keys would be lost.
    if (!ini.load())
        return false;
    ini.setValue(section, key, value);
    return ini.save();
}

bool SaveSetting(const QString& section, const QString& key, qint64 value)
{
    return SaveSetting(section, key, QString::number(value));
}

bool SaveSetting(const QString& section, const QString& key, bool value)
{
    return SaveSetting(section, key, boolText(value));
}

qint64 ReadIntSetting(const QString& section, const QString& key, qint64 defaultValue)
{
    bool ok = false;
    const qint64 value = ReadSetting(section, key, defaultValue).trimmed().toLongLong(&ok);
    return ok ? value : defaultValue;
}

bool ReadBoolSetting(const QString& section, const QString& key, bool defaultValue)
{
    const QString text = ReadSetting(section, key, defaultValue).trimmed();
    if (text.compare(u"True"_s, Qt::CaseInsensitive) == 0 || text == u"1"_s)
        return true;
    if (text.compare(u"False"_s, Qt::CaseInsensitive) == 0 || text == u"0"_s)
        return false;
    return defaultValue;
}
