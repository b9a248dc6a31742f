#pragma once

#include <QString>

// The language in force: one process-wide reading direction. Right-to-left means Arabic,
// left-to-right means English. A process starts left-to-right; a program sets the direction once
// during start-up, before its first window or message, and never afterwards.
bool IsRightToLeft();
void SetRightToLeft(bool rightToLeft);

// The pair rule: the Arabic text when the language in force is Arabic, else the English text.
// It never falls back to the other text when the chosen one is empty.
QString BiStr(const QString& arabic, const QString& english);
