#pragma once

#include <QColor>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

// A report definition that could not be read or used: the file, the line (0 when none applies)
// and what is wrong, so that whoever edits the file finds the place.
class ReportError final : public std::runtime_error
{
public:
    ReportError(const QString& file, int line, const QString& message);
    const QString& file() const { return m_file; }
    int line() const { return m_line; }
    const QString& message() const { return m_message; }
    // "file, line N: message" (or "file: message" without a line).
    QString text() const;

private:
    QString m_file;
    int m_line = 0;
    QString m_message;
};

// Text alignment inside a text object's box. Leading and trailing follow the text's direction.
enum class ReportAlign
{
    Left,
    Right,
    Center,
    Leading,
    Trailing,
};

enum class ReportVAlign
{
    Top,
    Center,
    Bottom,
};

enum class ReportDirection
{
    Auto, // from the text's first strong character
    LeftToRight,
    RightToLeft,
};

// Font of a text object; empty or zero members take the report's default.
struct ReportFont
{
    QString family;
    double size = 0; // points
    bool bold = false;
    bool italic = false;
};

// One object inside a band. Positions are millimetres from the band's top-left corner.
struct ReportObject
{
    enum class Kind
    {
        Text,
        Line,
        Rect,
        Picture,
        Barcode,
    };
    Kind kind = Kind::Text;
    int line = 0; // where it stands in its file
    double x = 0, y = 0, width = 0, height = 0;
    // Text: the template with [names]; Picture: the path template; Barcode: the data template.
    QString content;
    // Text.
    ReportFont font;
    ReportAlign align = ReportAlign::Leading;
    ReportVAlign valign = ReportVAlign::Center;
    ReportDirection direction = ReportDirection::Auto;
    bool wrap = false;
    QString mask; // "#" takes the next character of each value ("####-##-##")
    // Frame of a text or rect: which sides are drawn.
    bool frameLeft = false, frameTop = false, frameRight = false, frameBottom = false;
    double lineWidth = 0.2; // mm, frames, lines and rects
    QColor color = Qt::black;
    QColor fill; // invalid: no fill
    // Line: from (x, y) to (x2, y2).
    double x2 = 0, y2 = 0;
    // Picture.
    bool keepAspect = true;
    // Barcode (Code 39).
    double ratio = 2.0; // wide-to-narrow
    bool showText = false;
};

// A horizontal strip of the page that the engine places whole: never split across pages.
struct ReportBand
{
    enum class Kind
    {
        Title,       // once, at the top of the first page
        PageHeader,  // at the top of every page
        GroupHeader, // before the first row and whenever the group field changes
        Detail,      // once per row (once in all for a report without a dataset)
        GroupFooter, // after the last row of a group
        Summary,     // once, after the last row
        PageFooter,  // at the bottom of every page
    };
    Kind kind = Kind::Detail;
    int line = 0;
    double height = 0;            // mm
    QString field;                // GroupHeader: the field whose change starts a group
    QString printIf;              // a field that must not be empty for the band to print
    bool repeatOnNewPage = false; // GroupHeader: printed again at the top of a continued page
    std::vector<ReportObject> objects;
};

// A parsed report definition: page, default font and direction, the dataset it expects and its
// bands. Immutable once loaded; one definition can be prepared many times.
struct ReportDefinition
{
    QString fileName; // for messages
    QString name;
    double pageWidth = 210, pageHeight = 297; // mm
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    ReportFont font{QStringLiteral("DejaVu Sans"), 10, false, false};
    ReportDirection direction = ReportDirection::LeftToRight;
    QString dataset; // the dataset the bands read fields from; empty for none
    std::vector<ReportBand> bands;

    const ReportBand* band(ReportBand::Kind kind) const;
    double contentWidth() const { return pageWidth - marginLeft - marginRight; }
    double contentHeight() const { return pageHeight - marginTop - marginBottom; }

    // Reads a definition; throws ReportError naming the file and line of the first fault.
    static ReportDefinition load(const QString& path);
    // Reads one from text (fileName only names it in messages).
    static ReportDefinition parse(const QByteArray& text, const QString& fileName);
};
