#pragma once

#include <QString>

// The program's settings file (CurrentProgramPaths().ConfigFile), opened, used and closed on each
// access. A missing file or key yields the default, as text; writing creates the file. Numbers are
// stored as decimal text, Booleans as "True" or "False".
QString ReadSetting(const QString& section, const QString& key, const QString& defaultValue);
QString ReadSetting(const QString& section, const QString& key, qint64 defaultValue);
QString ReadSetting(const QString& section, const QString& key, bool defaultValue);
// A string literal would silently pick the bool overload; spell the default as a QString.
QString ReadSetting(const QString& section, const QString& key, const char* defaultValue) = delete;

bool SaveSetting(const QString& section, const QString& key, const QString& value);
bool SaveSetting(const QString& section, const QString& key, qint64 value);
bool SaveSetting(const QString& section, const QString& key, bool value);
bool SaveSetting(const QString& section, const QString& key, const char* value) = delete;

// Typed read-outs of a setting: the default when the key is absent or its text does not convert.
qint64 ReadIntSetting(const QString& section, const QString& key, qint64 defaultValue);
bool ReadBoolSetting(const QString& section, const QString& key, bool defaultValue);
