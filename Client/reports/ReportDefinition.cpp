#include "ReportDefinition.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

using namespace Qt::Literals::StringLiterals;

ReportError::ReportError(const QString& file, int line, const QString& message)
    : std::runtime_error(
          (line > 0 ? u"%1, line %2: %3"_s.arg(file).arg(line).arg(message) : u"%1: %2"_s.arg(file, message))
              .toStdString()),
      m_file(file), m_line(line), m_message(message)
{}

QString ReportError::text() const
{
    return QString::fromStdString(what());
}

// Returns the first band of that kind, or nullptr when the definition has none.
const ReportBand* ReportDefinition::band(ReportBand::Kind kind) const
{
    for (const ReportBand& b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

namespace {

// Reads one definition, keeping the file name and the reader's line for every message.
class DefinitionReader
{
public:
    DefinitionReader(const QByteArray& text, QString fileName) : m_xml(text), m_file(std::move(fileName)) {}

    ReportDefinition read()
    {
        ReportDefinition def;
        def.fileName = m_file;
        // readNextStartElement also returns false on a malformed document, so the reader's own
        // error text is preferred to the "no report" message.
        if (!m_xml.readNextStartElement())
            fail(m_xml.hasError() ? m_xml.errorString() : u"the file holds no report"_s);
        if (m_xml.name() != u"report"_s)
            fail(u"the first element is <%1>, not <report>"_s.arg(m_xml.name()));
        readReport(def);
        // The loops below stop quietly on a parse error, because readNextStartElement then returns
        // false; this check turns such a stop into a ReportError.
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return def;
    }

private:
    // The line is the reader's position when the check fails, which is the element whose attribute
    // was being read.
    [[noreturn]] void fail(const QString& message) const
    {
        throw ReportError(m_file, int(m_xml.lineNumber()), message);
    }

    // Every attribute of the current element must be one of `known`.
    void allowOnly(std::initializer_list<QStringView> known)
    {
        // Names are compared exactly and with case, so Height is rejected where height is allowed.
        for (const QXmlStreamAttribute& a : m_xml.attributes()) {
            bool found = false;
            for (QStringView k : known)
                found = found || a.name() == k;
            if (!found)
                fail(u"<%1> has no attribute \"%2\""_s.arg(m_xml.name(), a.name()));
        }
    }

    // A present but empty attribute yields an empty string, not the fallback; callers that treat
    // blank as absent check for it themselves.
    QString attr(QStringView name, const QString& fallback = {}) const
    {
        const QXmlStreamAttributes a = m_xml.attributes();
        return a.hasAttribute(name.toString()) ? a.value(name.toString()).toString() : fallback;
    }

    // Absent gives the fallback; a present value must parse as a number after trimming and lie
    // within min..max inclusive. Example: font-size "0" against 1..400 fails.
    double number(QStringView name, double fallback, double min, double max) const
    {
        if (!m_xml.attributes().hasAttribute(name.toString()))
            return fallback;
        bool ok = false;
        const double v = attr(name).trimmed().toDouble(&ok);
        if (!ok)
            fail(u"\"%1\" is not a number: \"%2\""_s.arg(name, attr(name)));
        if (v < min || v > max)
            fail(u"\"%1\" must lie between %2 and %3, not %4"_s.arg(name).arg(min).arg(max).arg(v));
        return v;
    }

    // The 0 passed to number is never used, since presence was checked first.
    double required(QStringView name, double min, double max) const
    {
        if (!m_xml.attributes().hasAttribute(name.toString()))
            fail(u"<%1> needs \"%2\""_s.arg(m_xml.name(), name));
        return number(name, 0, min, max);
    }

    // Absent or blank gives the fallback; true/yes/1 and false/no/0 are accepted in any case, and
    // anything else fails.
    bool boolean(QStringView name, bool fallback) const
    {
        const QString v = attr(name).trimmed().toLower();
        if (v.isEmpty())
            return fallback;
        if (v == u"true"_s || v == u"yes"_s || v == u"1"_s)
            return true;
        if (v == u"false"_s || v == u"no"_s || v == u"0"_s)
            return false;
        fail(u"\"%1\" must be true or false, not \"%2\""_s.arg(name, attr(name)));
    }

    // Lookup is by the trimmed, lower-cased value, so Right and RIGHT both match "right"; the
    // error lists the keys in the hash's own order.
    template <typename E> E choice(QStringView name, E fallback, const QHash<QString, E>& values) const
    {
        const QString v = attr(name).trimmed().toLower();
        if (v.isEmpty())
            return fallback;
        const auto it = values.find(v);
        if (it == values.end())
            fail(u"\"%1\" must be one of %2, not \"%3\""_s.arg(name, QStringList(values.keys()).join(u", "_s),
                                                               attr(name)));
        return *it;
    }

    // Uses QColor::fromString, so names such as red and hex forms such as #336699 are accepted;
    // blank gives the fallback.
    QColor colour(QStringView name, const QColor& fallback) const
    {
        const QString v = attr(name).trimmed();
        if (v.isEmpty())
            return fallback;
        const QColor c = QColor::fromString(v);
        if (!c.isValid())
            fail(u"\"%1\" is not a colour: \"%2\""_s.arg(name, v));
        return c;
    }

    ReportDirection direction(ReportDirection fallback) const
    {
        return choice<ReportDirection>(u"direction", fallback,
                                       {{u"auto"_s, ReportDirection::Auto},
                                        {u"ltr"_s, ReportDirection::LeftToRight},
                                        {u"rtl"_s, ReportDirection::RightToLeft}});
    }

    // A named size sets both sides, width and height then override them, and orientation is
    // applied last. Example: page="A4" orientation="landscape" gives 297 by 210 mm, because 210 <
    // 297 swaps them; portrait never swaps.
    void readPage(ReportDefinition& def)
    {
        static const QHash<QString, std::pair<double, double>> sizes{{u"a4"_s, {210, 297}},
                                                                     {u"a5"_s, {148, 210}},
                                                                     {u"a3"_s, {297, 420}},
                                                                     {u"letter"_s, {215.9, 279.4}}};
        const QString page = attr(u"page").trimmed().toLower();
        if (!page.isEmpty()) {
            const auto it = sizes.find(page);
            if (it == sizes.end())
                fail(u"unknown page size \"%1\" (A3, A4, A5, Letter, or width and height)"_s.arg(
                    attr(u"page")));
            def.pageWidth = it->first;
            def.pageHeight = it->second;
        }
        def.pageWidth = number(u"width", def.pageWidth, 10, 2000);
        def.pageHeight = number(u"height", def.pageHeight, 10, 2000);
        const QString orientation = attr(u"orientation").trimmed().toLower();
        if (orientation == u"landscape"_s) {
            if (def.pageWidth < def.pageHeight)
                std::swap(def.pageWidth, def.pageHeight);
        } else if (!orientation.isEmpty() && orientation != u"portrait"_s) {
            fail(u"\"orientation\" must be portrait or landscape, not \"%1\""_s.arg(attr(u"orientation")));
        }
        const QString margins = attr(u"margins").simplified();
        if (!margins.isEmpty()) {
            const QStringList parts = margins.split(u' ');
            std::vector<double> m;
            for (const QString& p : parts) {
                bool ok = false;
                m.push_back(p.toDouble(&ok));
                if (!ok || m.back() < 0)
                    fail(u"\"margins\" takes one, two or four sizes in mm, not \"%1\""_s.arg(margins));
            }
            // Two sizes mean vertical then horizontal: "10 5" gives top and bottom 10, left and
            // right 5. Four sizes are left, top, right, bottom.
            if (m.size() == 1)
                m = {m[0], m[0], m[0], m[0]};
            else if (m.size() == 2)
                m = {m[1], m[0], m[1], m[0]}; // vertical, horizontal
            else if (m.size() != 4)
                fail(u"\"margins\" takes one, two or four sizes in mm, not \"%1\""_s.arg(margins));
            def.marginLeft = m[0];
            def.marginTop = m[1];
            def.marginRight = m[2];
            def.marginBottom = m[3];
        }
        // Checked last so that every later range bounded by contentWidth or contentHeight has a
        // positive bound.
        if (def.contentWidth() <= 0 || def.contentHeight() <= 0)
            fail(u"the margins leave no room on the page"_s);
    }

    // Each attribute overrides one field of the fallback, so a text object inherits the report's
    // font and changes only what it names.
    ReportFont font(const ReportFont& fallback) const
    {
        ReportFont f = fallback;
        f.family = attr(u"font", f.family);
        f.size = number(u"font-size", f.size, 1, 400);
        f.bold = boolean(u"bold", f.bold);
        f.italic = boolean(u"italic", f.italic);
        return f;
    }

    // The page, font and direction are read before any band, because readBand and readObject bound
    // sizes by the content width and height and inherit the font and direction.
    void readReport(ReportDefinition& def)
    {
        allowOnly({u"name", u"page", u"width", u"height", u"orientation", u"margins", u"font", u"font-size",
                   u"bold", u"italic", u"direction", u"dataset"});
        def.name = attr(u"name");
        readPage(def);
        def.font = font(def.font);
        def.direction = direction(def.direction);
        def.dataset = attr(u"dataset").trimmed();
        QSet<int> seen;
        // The loop ends at </report>, or on a parse error, which read() then reports.
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != u"band"_s)
                fail(u"<report> holds only <band> elements, not <%1>"_s.arg(m_xml.name()));
            ReportBand band = readBand(def);
            const int kind = int(band.kind);
            // Together with the next check this allows each kind, detail included, at most once;
            // detail gets its own message.
            if (band.kind != ReportBand::Kind::Detail && seen.contains(kind))
                fail(u"a report has one band of each kind besides details; this \"%1\" band is the second"_s
                         .arg(attr(u"kind")));
            if (band.kind == ReportBand::Kind::Detail && seen.contains(kind))
                fail(u"a report has one detail band"_s);
            seen.insert(kind);
            def.bands.push_back(std::move(band));
        }
        // The engine's page arithmetic needs every fixed band to fit beside one detail row.
        double fixed = 0;
        for (const ReportBand& b : def.bands)
            if (b.kind == ReportBand::Kind::PageHeader || b.kind == ReportBand::Kind::PageFooter ||
                b.kind == ReportBand::Kind::Title)
                fixed += b.height;
        double biggest = 0;
        for (const ReportBand& b : def.bands)
            if (b.kind != ReportBand::Kind::PageHeader && b.kind != ReportBand::Kind::PageFooter)
                biggest = std::max(biggest, b.height);
        if (fixed + biggest > def.contentHeight() + 1e-6)
            throw ReportError(
                m_file, 0,
                u"the bands are taller than the page's printable height (%1 mm)"_s.arg(def.contentHeight()));
    }

    ReportBand readBand(const ReportDefinition& def)
    {
        allowOnly({u"kind", u"height", u"field", u"print-if", u"repeat"});
        ReportBand band;
        // The line of the <band> start tag, kept for later messages about this band.
        band.line = int(m_xml.lineNumber());
        band.kind = choice<ReportBand::Kind>(u"kind", ReportBand::Kind::Detail,
                                             {{u"title"_s, ReportBand::Kind::Title},
                                              {u"page-header"_s, ReportBand::Kind::PageHeader},
                                              {u"group-header"_s, ReportBand::Kind::GroupHeader},
                                              {u"detail"_s, ReportBand::Kind::Detail},
                                              {u"group-footer"_s, ReportBand::Kind::GroupFooter},
                                              {u"summary"_s, ReportBand::Kind::Summary},
                                              {u"page-footer"_s, ReportBand::Kind::PageFooter}});
        // choice has already rejected unknown kinds, but a missing kind would quietly become
        // Detail, so it is rejected here.
        if (attr(u"kind").isEmpty())
            fail(u"<band> needs \"kind\""_s);
        // A band may be 0 mm tall but never taller than the printable height.
        band.height = required(u"height", 0, def.contentHeight());
        band.field = attr(u"field").trimmed();
        band.printIf = attr(u"print-if").trimmed();
        band.repeatOnNewPage = boolean(u"repeat", false);
        // field belongs to group headers alone, and each group header must have one.
        if (band.kind == ReportBand::Kind::GroupHeader && band.field.isEmpty())
            fail(u"a group-header band needs \"field\""_s);
        if (band.kind != ReportBand::Kind::GroupHeader && !band.field.isEmpty())
            fail(u"only a group-header band takes \"field\""_s);
        // Each child element is an object; readObject reads each one through its end tag, so this
        // loop resumes at the next sibling and ends at </band>.
        while (m_xml.readNextStartElement())
            band.objects.push_back(readObject(def, band));
        return band;
    }

    void readFrame(ReportObject& o)
    {
        // Sides accumulate from a comma list with blanks ignored: "left, bottom" sets two sides,
        // "all" sets four, blank or none sets none.
        const QString frame = attr(u"frame").trimmed().toLower();
        if (frame.isEmpty() || frame == u"none"_s)
            return;
        for (const QString& side : frame.split(u',', Qt::SkipEmptyParts)) {
            const QString s = side.trimmed();
            if (s == u"all"_s)
                o.frameLeft = o.frameTop = o.frameRight = o.frameBottom = true;
            else if (s == u"left"_s)
                o.frameLeft = true;
            else if (s == u"top"_s)
                o.frameTop = true;
            else if (s == u"right"_s)
                o.frameRight = true;
            else if (s == u"bottom"_s)
                o.frameBottom = true;
            else
                fail(u"\"frame\" takes none, all, or sides among left, top, right, bottom; not \"%1\""_s.arg(
                    s));
        }
    }

    void readBox(ReportObject& o, const ReportDefinition& def, const ReportBand& band)
    {
        // Each value is first range-checked alone, then the sums must stay within the printable
        // width and the band height, with 1e-6 mm of tolerance. Example: x 150 and width 70
        // against 190 mm of printable width reach 220 and fail.
        o.x = required(u"x", 0, def.contentWidth());
        o.y = required(u"y", 0, band.height);
        o.width = required(u"width", 0, def.contentWidth());
        o.height = required(u"height", 0, band.height);
        if (o.x + o.width > def.contentWidth() + 1e-6)
            fail(u"the object reaches past the right margin (x + width = %1 mm, printable width %2 mm)"_s
                     .arg(o.x + o.width)
                     .arg(def.contentWidth()));
        if (o.y + o.height > band.height + 1e-6)
            fail(u"the object reaches past the bottom of its band (y + height = %1 mm, band height %2 mm)"_s
                     .arg(o.y + o.height)
                     .arg(band.height));
    }

    ReportObject readObject(const ReportDefinition& def, const ReportBand& band)
    {
        // Dispatches on the element name; each kind has its own allowed attributes, so the shared
        // line-width, color and fill reads below only find what that kind's allowOnly let through.
        ReportObject o;
        o.line = int(m_xml.lineNumber());
        const QStringView name = m_xml.name();
        if (name == u"text"_s) {
            allowOnly({u"x", u"y", u"width", u"height", u"font", u"font-size", u"bold", u"italic", u"align",
                       u"valign", u"direction", u"wrap", u"mask", u"frame", u"line-width", u"color",
                       u"fill"});
            o.kind = ReportObject::Kind::Text;
            readBox(o, def, band);
            o.font = font(def.font);
            o.align = choice<ReportAlign>(u"align", ReportAlign::Leading,
                                          {{u"left"_s, ReportAlign::Left},
                                           {u"right"_s, ReportAlign::Right},
                                           {u"center"_s, ReportAlign::Center},
                                           {u"leading"_s, ReportAlign::Leading},
                                           {u"trailing"_s, ReportAlign::Trailing}});
            o.valign = choice<ReportVAlign>(u"valign", ReportVAlign::Center,
                                            {{u"top"_s, ReportVAlign::Top},
                                             {u"center"_s, ReportVAlign::Center},
                                             {u"bottom"_s, ReportVAlign::Bottom}});
            o.direction = direction(def.direction);
            o.wrap = boolean(u"wrap", false);
            o.mask = attr(u"mask");
            readFrame(o);
        } else if (name == u"line"_s) {
            allowOnly({u"x1", u"y1", u"x2", u"y2", u"line-width", u"color"});
            o.kind = ReportObject::Kind::Line;
            // Each endpoint is bounded by the printable width and band height; a line gets no box
            // check.
            o.x = required(u"x1", 0, def.contentWidth());
            o.y = required(u"y1", 0, band.height);
            o.x2 = required(u"x2", 0, def.contentWidth());
            o.y2 = required(u"y2", 0, band.height);
        } else if (name == u"rect"_s) {
            allowOnly({u"x", u"y", u"width", u"height", u"line-width", u"color", u"fill"});
            o.kind = ReportObject::Kind::Rect;
            readBox(o, def, band);
            // A rect always draws all four sides.
            o.frameLeft = o.frameTop = o.frameRight = o.frameBottom = true;
        } else if (name == u"picture"_s) {
            allowOnly({u"x", u"y", u"width", u"height", u"keep-aspect"});
            o.kind = ReportObject::Kind::Picture;
            readBox(o, def, band);
            o.keepAspect = boolean(u"keep-aspect", true);
        } else if (name == u"barcode"_s) {
            allowOnly({u"x", u"y", u"width", u"height", u"type", u"ratio", u"show-text", u"font",
                       u"font-size", u"color"});
            o.kind = ReportObject::Kind::Barcode;
            readBox(o, def, band);
            // type is code39 when absent, so only an explicitly different type fails.
            const QString type = attr(u"type", u"code39"_s).trimmed().toLower();
            if (type != u"code39"_s)
                fail(u"only Code 39 barcodes are supported (type=\"code39\"), not \"%1\""_s.arg(type));
            o.ratio = number(u"ratio", 2.0, 2.0, 3.0);
            o.showText = boolean(u"show-text", false);
            o.font = font(def.font);
        } else {
            fail(u"<band> holds text, line, rect, picture and barcode objects, not <%1>"_s.arg(name));
        }
        o.lineWidth = number(u"line-width", o.lineWidth, 0, 20);
        o.color = colour(u"color", o.color);
        // fill is an invalid QColor when the attribute is absent.
        o.fill = colour(u"fill", QColor());
        // Taken before the text is read, while the reader still sits on the start tag.
        const int line = int(m_xml.lineNumber());
        // Reading up to the end tag lets readBand's loop go on with the next object; a child
        // element inside an object raises an error here.
        o.content = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError())
            throw ReportError(m_file, line, m_xml.errorString());
        // Lines and rects may hold only whitespace.
        if (o.kind == ReportObject::Kind::Line || o.kind == ReportObject::Kind::Rect) {
            if (!o.content.trimmed().isEmpty())
                throw ReportError(
                    m_file, o.line,
                    u"<%1> holds no text"_s.arg(o.kind == ReportObject::Kind::Line ? u"line"_s : u"rect"_s));
        }
        // Picture and barcode content is trimmed so the whitespace around it in the file is not
        // part of the value; text keeps its whitespace as written.
        if ((o.kind == ReportObject::Kind::Picture || o.kind == ReportObject::Kind::Barcode))
            o.content = o.content.trimmed();
        return o;
    }

    QXmlStreamReader m_xml;
    QString m_file;
};

} // namespace

ReportDefinition ReportDefinition::parse(const QByteArray& text, const QString& fileName)
{
    // The file name only labels messages; nothing is read from disk here.
    return DefinitionReader(text, fileName).read();
}

ReportDefinition ReportDefinition::load(const QString& path)
{
    // A missing file and an unreadable one get different messages, both without a line; the path
    // then labels any parse error.
    QFile file(path);
    if (!file.exists())
        throw ReportError(path, 0, u"the report definition does not exist"_s);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(path, 0, u"the report definition cannot be read: %1"_s.arg(file.errorString()));
    return parse(file.readAll(), path);
}
