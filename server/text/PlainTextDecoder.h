#pragma once

#include <QByteArray>
#include <QString>

// The text of a plain text file's bytes and the encoding that was recognised.
struct DecodedPlainText
{
    QString text;
    const char* encoding = "";
};

// Recognises UTF-8 and UTF-16 (each with or without its byte-order mark), and the two Arabic
// single-byte encodings, Windows-1256 and ISO-8859-6; README.md gives the rule. `encoding` starts
// with "UTF-16" when the bytes were read as UTF-16; any other reading of bytes that hold NUL is not
// a text.
// `complete` is false when the bytes are only the beginning of a longer file, so a character cut at
// the end is not taken for invalid UTF-8.
DecodedPlainText DecodePlainText(const QByteArray& bytes, bool complete = true);
