#pragma once

#include "BiLang.h"

#include <QChar>
#include <QString>

// Text of another direction inside a message of the language in force (an error text of the
// server, a version number, a host and port) keeps its own order when it stands in a directional
// isolate; without one, right-to-left text scatters its digits and full stops.
inline QString Isolated(const QString& text)
{
    return IsRightToLeft() ? QChar(0x2068) + text + QChar(0x2069) : text;
}
