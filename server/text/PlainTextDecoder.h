#pragma once

#include <QByteArray>
#include <QString>

// The text of a plain text file's bytes and the encoding that was recognised.
struct DecodedPlainText
{
    QString text;
    const char* encoding = "";
};

// Recognises UTF-8 (with or without its byte-order mark), UTF-16 with a byte-order mark, and the
// two Arabic single-byte encodings, Windows-1256 and ISO-8859-6; README.md gives the rule.
// `complete` is false when the bytes are only the beginning of a longer file, so a character cut at
// the end is not taken for invalid UTF-8.
DecodedPlainText DecodePlainText(const QByteArray& bytes, bool complete = true);
