/*
 * Sorts a document into a preview kind by the extension of its name and decodes a text file's
 * bytes for showing. PreviewKindOf looks the upper-cased extension up in a fixed table, and
 * anything not listed falls to Other. DecodePreviewText tries a byte-order mark first, then strict
 * UTF-8, then Windows-1256, then Latin-1.
 */
#include "PreviewContent.h"

#include <QStringDecoder>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

PreviewKind PreviewKindOf(const QString& documentName)
{
    // The last dot counts, so "report.final.pdf" gives "PDF". A name without a dot, or one that
    // ends in a dot, gives an empty extension, which matches no list and so leads to Other.
    const qsizetype dot = documentName.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : documentName.mid(dot + 1).toUpper();
    static const struct
    {
        PreviewKind kind;
        QStringList extensions;
    } kinds[] = {
        {PreviewKind::Text, {u"SQL"_s, u"TXT"_s, u"LOG"_s, u"PAS"_s}},
        {PreviewKind::Pdf, {u"PDF"_s}},
        {PreviewKind::Image,
         {u"GIF"_s, u"JPG"_s, u"JPEG"_s, u"BMP"_s, u"PNG"_s, u"TIF"_s, u"TIFF"_s, u"ICO"_s}},
        {PreviewKind::Office, {u"DOC"_s, u"DOCX"_s, u"XLS"_s, u"XLSX"_s, u"ODT"_s, u"ODS"_s, u"RTF"_s}},
    };
    for (const auto& entry : kinds) {
        if (entry.extensions.contains(extension))
            return entry.kind;
    }
    return PreviewKind::Other;
}

QString DecodePreviewText(const QByteArray& bytes)
{
    // Only data that starts with a byte-order mark yields an encoding here.
    if (const auto marked = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*marked); // drops the mark
        return decoder(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Decodes strictly. A single invalid sequence sets hasError, and the bytes fall through to the
    // next tries.
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder arabic("windows-1256");
    // The codec exists only if the Qt build provides it. Otherwise Latin-1 maps each byte to one
    // character, so the call always returns some text.
    if (arabic.isValid())
        return arabic(bytes);
    return QString::fromLatin1(bytes);
}
