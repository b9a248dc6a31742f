/*
 * Lays out a report definition's bands onto pages. A Report holds the definition, the bound rows
 * and the variables. prepare compiles each band object's text into a ReportTemplate, then places
 * title, page header, group header, detail, group footer, summary and page footer row by row,
 * breaking the page when the next band would reach the footer. Each page item records a band, its
 * y, its row and its group, and pages refer to a shared ReportContext. append joins prepared
 * reports so that several runs print as one.
 */
#include "Report.h"

using namespace Qt::Literals::StringLiterals;

void PreparedReport::append(const PreparedReport& other)
{
    // Pages of other point into other's context list, so each index is moved past the contexts
    // already held: with two here, other's context 0 becomes 2. Page numbers and page counts are
    // kept as they were.
    const int offset = int(m_contexts.size());
    m_contexts.insert(m_contexts.end(), other.m_contexts.begin(), other.m_contexts.end());
    for (Page p : other.m_pages) {
        p.context += offset;
        m_pages.push_back(std::move(p));
    }
    m_detailRows += other.m_detailRows;
}

Report::Report(ReportDefinition definition) : m_definition(std::move(definition)) {}

Report Report::load(const QString& path)
{
    return Report(ReportDefinition::load(path));
}

void Report::bindDataset(const QString& name, ReportData data)
{
    // Binding must name the one dataset the definition reads, compared without case; prepare
    // refuses a dataset report that was never bound.
    if (m_definition.dataset.isEmpty())
        throw ReportError(m_definition.fileName, 0,
                          u"the report reads no dataset, but rows were given as \"%1\""_s.arg(name));
    if (m_definition.dataset.compare(name, Qt::CaseInsensitive) != 0)
        throw ReportError(
            m_definition.fileName, 0,
            u"the report reads the dataset \"%1\", not \"%2\""_s.arg(m_definition.dataset, name));
    m_data = std::move(data);
    m_bound = true;
}

ReportTemplate Report::compile(const QString& text, int line, const ReportData& data) const
{
    ReportTemplate t;
    QString literal;
    // flush merges pending text into the last part when that part is a literal, so adjacent text
    // never splits into several parts.
    auto flush = [&] {
        if (literal.isEmpty())
            return;
        if (!t.parts.empty() && t.parts.back().kind == ReportTemplate::Part::Kind::Literal)
            t.parts.back().text += literal;
        else
            t.parts.push_back({ReportTemplate::Part::Kind::Literal, literal, -1});
        literal.clear();
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // "[[" stands for a literal "[", while a lone "]" is ordinary text.
        if (c == u'[' && i + 1 < n && text[i + 1] == u'[') {
            literal += u'[';
            ++i;
            continue;
        }
        if (c != u'[') {
            literal += c;
            continue;
        }
        const qsizetype close = text.indexOf(u']', i + 1);
        if (close < 0)
            throw ReportError(m_definition.fileName, line, u"\"[\" without \"]\" in \"%1\""_s.arg(text));
        QString name = text.mid(i + 1, close - i - 1).trimmed();
        i = close;
        // The dataset-qualified form: frxDBDataset1."Field"
        const qsizetype dot = name.indexOf(u'.');
        bool qualified = false;
        // The qualified form needs a name before the dot and a quoted field after it. For X."AB"
        // the quotes are stripped to AB, and a dataset other than the report's is an error.
        if (dot > 0 && name.endsWith(u'"') && name.size() > dot + 2 && name[dot + 1] == u'"') {
            const QString dataset = name.left(dot).trimmed();
            if (dataset.compare(m_definition.dataset, Qt::CaseInsensitive) != 0)
                throw ReportError(m_definition.fileName, line,
                                  u"[%1] names the dataset \"%2\", but the report reads \"%3\""_s.arg(
                                      name, dataset, m_definition.dataset));
            name = name.mid(dot + 2, name.size() - dot - 3);
            qualified = true;
        }
        const QString key = name.toLower();
        ReportTemplate::Part part;
        // Lookup order matters. The special names come first, so an unqualified [Date] is always
        // the print date and a field named date is reached only through the qualified form; a
        // field also shadows a variable of the same name.
        if (!qualified && (key == u"page"_s || key == u"page#"_s)) {
            part.kind = ReportTemplate::Part::Kind::Page;
        } else if (!qualified && (key == u"totalpages"_s || key == u"totalpages#"_s)) {
            part.kind = ReportTemplate::Part::Kind::TotalPages;
        } else if (!qualified && key == u"line#"_s) {
            part.kind = ReportTemplate::Part::Kind::RowNumber;
        } else if (!qualified && key == u"date"_s) {
            // The date and variables are resolved now and become literal text; page, row number
            // and field parts are filled later.
            literal += (m_date.isValid() ? m_date : QDate::currentDate()).toString(u"yyyy/MM/dd"_s);
            continue;
        } else if (data.columnIndex(name) >= 0) {
            part.kind = ReportTemplate::Part::Kind::Field;
            part.column = data.columnIndex(name);
        } else if (!qualified && m_variables.contains(name)) {
            literal += m_variables.value(name);
            continue;
        } else {
            throw ReportError(m_definition.fileName, line,
                              qualified
                                  ? u"the dataset has no field \"%1\""_s.arg(name)
                                  : u"[%1] is neither a field of the dataset nor a variable"_s.arg(name));
        }
        flush();
        t.constant = false;
        t.parts.push_back(part);
    }
    flush();
    return t;
}

namespace {

bool isEmptyValue(const QVariant& v)
{
    // A value counts as empty when it is invalid, null or has empty text, and a PrintIf band is
    // hidden for such a value.
    return !v.isValid() || v.isNull() || v.toString().isEmpty();
}

} // namespace

PreparedReport Report::prepare() const
{
    if (!m_definition.dataset.isEmpty() && !m_bound)
        throw ReportError(
            m_definition.fileName, 0,
            u"the report reads the dataset \"%1\", but no rows were given"_s.arg(m_definition.dataset));
    // The context carries the definition, the rows and the print date that every page of the
    // result is drawn from.
    auto context = std::make_shared<ReportContext>();
    context->definition = m_definition;
    context->data = m_data;
    context->date = m_date.isValid() ? m_date : QDate::currentDate();
    const ReportDefinition& def = context->definition;
    const ReportData& data = context->data;

    // Resolve every object's text once; band conditions and group fields too.
    std::vector<int> printIf(def.bands.size(), -1);
    std::vector<int> groupField(def.bands.size(), -1);
    context->templates.resize(def.bands.size());
    // Every template and every PrintIf or group field is resolved before layout, so an unknown
    // name throws before any page is made.
    for (size_t b = 0; b < def.bands.size(); ++b) {
        const ReportBand& band = def.bands[b];
        for (const ReportObject& o : band.objects)
            context->templates[b].push_back(compile(o.content, o.line, data));
        auto fieldOf = [&](const QString& name) {
            const int c = data.columnIndex(name);
            if (c < 0)
                throw ReportError(def.fileName, band.line, u"the dataset has no field \"%1\""_s.arg(name));
            return c;
        };
        if (!band.printIf.isEmpty())
            printIf[b] = fieldOf(band.printIf);
        if (band.kind == ReportBand::Kind::GroupHeader)
            groupField[b] = fieldOf(band.field);
    }

    // Only the first band of each kind takes part in layout.
    auto indexOf = [&](ReportBand::Kind kind) {
        for (size_t b = 0; b < def.bands.size(); ++b)
            if (def.bands[b].kind == kind)
                return int(b);
        return -1;
    };
    const int title = indexOf(ReportBand::Kind::Title);
    const int pageHeader = indexOf(ReportBand::Kind::PageHeader);
    const int groupHeader = indexOf(ReportBand::Kind::GroupHeader);
    const int detail = indexOf(ReportBand::Kind::Detail);
    const int groupFooter = indexOf(ReportBand::Kind::GroupFooter);
    const int summary = indexOf(ReportBand::Kind::Summary);
    const int pageFooter = indexOf(ReportBand::Kind::PageFooter);
    auto height = [&](int band) {
        return band < 0 ? 0.0 : def.bands[size_t(band)].height;
    };

    PreparedReport out;
    out.m_contexts.push_back(context);
    const double top = def.marginTop;
    // limit is the lowest y a band may reach, keeping the page footer's height free at the bottom.
    const double limit = def.marginTop + def.contentHeight() - height(pageFooter);
    double y = top;
    int currentGroup = 0;
    int groupRow = -1; // first row of the group in print, for a repeated header

    auto prints = [&](int band, int row) {
        if (band < 0)
            return false;
        // A band with a PrintIf field prints only for a row whose value there is not empty; with
        // no row it never prints.
        if (printIf[size_t(band)] >= 0 && (row < 0 || isEmptyValue(data.value(row, printIf[size_t(band)]))))
            return false;
        return true;
    };
    auto put = [&](int band, int row, int group = -1) {
        out.m_pages.back().items.push_back({band, y, row, group});
        y += height(band);
    };
    // The footer goes at the fixed bottom position, and y is restored afterwards.
    auto finishPage = [&] {
        if (pageFooter >= 0) {
            const double keep = y;
            y = def.marginTop + def.contentHeight() - height(pageFooter);
            put(pageFooter, -1);
            y = keep;
        }
    };
    auto startPage = [&](bool continued) {
        PreparedReport::Page page;
        page.number = int(out.m_pages.size()) + 1;
        out.m_pages.push_back(std::move(page));
        y = top;
        // The title prints on the first page only, bound to row 0 when rows exist.
        if (!continued && title >= 0)
            put(title, data.rowCount() > 0 ? 0 : -1);
        if (pageHeader >= 0)
            put(pageHeader, -1);
        // A continued page repeats the header of the group in progress when the band asks for it
        // and a group row is known.
        if (continued && groupHeader >= 0 && groupRow >= 0 && def.bands[size_t(groupHeader)].repeatOnNewPage)
            put(groupHeader, groupRow, currentGroup);
    };
    // Room for `needed` mm, or a new page.
    auto ensure = [&](double needed) {
        // The small tolerance keeps a band that fits exactly from breaking the page through
        // rounding.
        if (y + needed > limit + 1e-9) {
            finishPage();
            startPage(true);
        }
    };

    startPage(false);
    if (def.dataset.isEmpty()) {
        if (prints(detail, -1)) {
            ensure(height(detail));
            put(detail, -1);
            out.m_detailRows = 1;
        }
    } else {
        const int rows = data.rowCount();
        const int key = groupHeader >= 0 ? groupField[size_t(groupHeader)] : -1;
        for (int r = 0; r < rows; ++r) {
            // A group starts at the first row and wherever the group field's value differs from
            // the row before.
            const bool newGroup = key >= 0 && (r == 0 || data.value(r, key) != data.value(r - 1, key));
            if (newGroup) {
                if (r > 0 && prints(groupFooter, r - 1)) {
                    ensure(height(groupFooter));
                    put(groupFooter, r - 1, currentGroup);
                }
                ++currentGroup;
                // groupRow is cleared before the header's own page break, so a break made for the
                // header does not repeat it on the new page.
                groupRow = -1;
                // A header stays with the first row under it.
                const double first = prints(detail, r) ? height(detail) : 0;
                if (prints(groupHeader, r)) {
                    // This keeps a header with its first row. With limit 270, y 260, header 8 and
                    // detail 6, the total of 274 exceeds 270, so both move to a new page.
                    ensure(height(groupHeader) + first);
                    put(groupHeader, r, currentGroup);
                }
                groupRow = r;
            }
            if (prints(detail, r)) {
                ensure(height(detail));
                put(detail, r);
                ++out.m_detailRows;
            }
        }
        if (rows > 0 && key >= 0 && prints(groupFooter, rows - 1)) {
            ensure(height(groupFooter));
            put(groupFooter, rows - 1, currentGroup);
        }
    }
    // Cleared so that a break before the summary repeats no group header.
    groupRow = -1;
    if (summary >= 0 && prints(summary, data.rowCount() > 0 ? data.rowCount() - 1 : -1)) {
        ensure(height(summary));
        put(summary, data.rowCount() > 0 ? data.rowCount() - 1 : -1);
    }
    finishPage();
    // The page count is known only once layout ends, so it is written into every page last.
    const int pages = int(out.m_pages.size());
    for (PreparedReport::Page& p : out.m_pages)
        p.pageCount = pages;
    return out;
}
