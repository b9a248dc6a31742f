#pragma once

#include <QByteArray>
#include <QString>

// How a document is previewed, decided by the extension of its name (without regard to case).
enum class PreviewKind
{
    Text,   // SQL, TXT, LOG, PAS: read-only text
    Pdf,    // PDF
    Image,  // GIF, JPG, JPEG, BMP, PNG, TIF, TIFF, ICO; every page of a multi-page TIFF
    Office, // DOC, DOCX, XLS, XLSX, ODT, ODS, RTF: converted to PDF when a converter is installed
    Other,  // only the name, and the desktop's application on request
};

PreviewKind PreviewKindOf(const QString& documentName);

// The text of a file as the user means it: UTF-16 or UTF-8 when it starts with their byte-order
// mark, UTF-8 when it is valid UTF-8, and Windows-1256 (Arabic) otherwise.
QString DecodePreviewText(const QByteArray& bytes);
