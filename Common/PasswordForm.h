#pragma once

#include <QString>

// The letter-pair form of a password, kept in older archives and in the database login of the
// server's settings file. A code unit c from 0 to 255 is written as two letters of "ABCDEFGHIJKLMNOP":
// the letter for c mod 16, then the letter for c div 16 ("abc" is "BGCGDG"). A code unit above 255
// has no such pair; it is written as "Q" followed by four letters, its four hexadecimal digits
// from the lowest, so every UTF-16 text has a form and the two functions stay exact inverses.
QString EncryptStr(const QString& plain);
// Undoes EncryptStr. Text that EncryptStr cannot have made (an odd letter at the end, an
// incomplete "Q" group) gives what the complete groups before it spell.
QString DecryptStr(const QString& stored);
