#pragma once

#include <QString>

#include <string>

// Text crosses the wire as UTF-8 strings.
inline QString fromWire(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

inline std::string toWire(const QString& text)
{
    return text.toStdString();
}
