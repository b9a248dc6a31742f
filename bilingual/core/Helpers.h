#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Small text and value helpers shared by both programs.

template <typename T> T IIF(bool condition, const T& a, const T& b)
{
    return condition ? a : b;
}

// "TRUE" or "FALSE".
QString AsString(bool value);
QString AsString(qint64 value);
QString AsString(const QString& value);
// True when the text equals "TRUE" ignoring case.
bool AsBoolean(const QString& text);
// True when the text is empty after trimming blanks.
bool IsEmpty(const QString& text);
// The integer value of the text, 0 when it is no 32-bit integer.
int AsInteger(const QString& text);
// The value in decimal, padded on the left with zeros to width digits (width taken modulo 16).
QString Int2Str(int width, qint64 value);

// Removes one leading delimiter from text, then removes and returns the characters up to the
// next delimiter (or the end). Empty fields between two delimiters give empty tokens.
QString GetToken(QString& text, const QString& delimiters);
int GetInteger(QString& text, const QString& delimiters);
bool GetBoolean(QString& text, const QString& delimiters);

// The standard CRC-32 (reflected polynomial EDB88320, initial value and final exclusive-or all
// ones) of a file's bytes. A read failure is shown with ShowError and the value computed so far
// is returned.
quint32 GetFileCRC32(const QString& fileName);
// The same without a message: nothing when the file cannot be read completely.
std::optional<quint32> FileCRC32(const QString& fileName, QString* error = nullptr);
// Continues a CRC-32 over more bytes (start with 0).
quint32 UpdateCRC32(quint32 crc, const void* data, size_t size);
