#pragma once

#include <QString>

// The text of one stored file, read for the search index.
struct ExtractedText
{
    enum class Outcome
    {
        Text,
        NoText,
        Unreadable
    };
    Outcome outcome;
    QString text;   // the extracted text (pages separated by form feeds)
    int pages = 0;  // pages read (1 for plain text)
    QString reason; // why it is NoText/Unreadable, in plain English for the log and `check`
};

// Reads the text of a plain (already expanded) file whose kind its extension names ("pdf" or
// ".PDF"): plain text in UTF-8, UTF-16 or the Arabic single-byte code pages, PDF text layers, OCR of
// images and of PDF pages without text, office files through a converter when one is installed.
// Never throws and never waits without a bound. Safe to call from several threads at once; OCR keeps
// one engine per thread.
ExtractedText ExtractText(const QString& filePath, const QString& extension);

// Tesseract's OpenMP runtime reads its thread limit once, when the program is loaded; OCR runs one
// page per worker thread, so a program that extracts text must start with OMP_THREAD_LIMIT=1. Call
// this first thing in main(): when the variable is missing it sets it and executes the program
// again with the same arguments. Returns when the variable is set (or the restart failed).
void RestartWithOcrThreadLimit(char** argv);
