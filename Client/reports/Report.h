#pragma once

#include "ReportData.h"
#include "ReportDefinition.h"

#include <QDate>

#include <memory>
#include <vector>

// A report definition's text with its [names] resolved against one dataset and the variables.
struct ReportTemplate
{
    struct Part
    {
        enum class Kind
        {
            Literal,
            Field,
            Page,
            TotalPages,
            RowNumber,
        };
        Kind kind = Kind::Literal;
        QString text; // literal, or the variable's value (also a Literal once resolved)
        int column = -1;
    };
    std::vector<Part> parts;
    bool constant = true; // no field and no page number: the same text on every use
};

// Everything a prepared report's pages read: the definition, the rows, the variables' values and
// each object's resolved template. Shared by the pages that print it.
struct ReportContext
{
    ReportDefinition definition;
    ReportData data;
    // For each band (by index in definition.bands), for each object, its resolved template.
    std::vector<std::vector<ReportTemplate>> templates;
    QDate date;
};

// The pages of a report laid out and ready to paint: for each page, the bands in it with their
// place and the row they print.
class PreparedReport final
{
public:
    struct Placed
    {
        int band = 0;   // index in the definition's bands
        double y = 0;   // mm from the top of the page
        int row = -1;   // the dataset row, -1 for none
        int group = -1; // running group number of a group band (1-based), else -1
    };
    struct Page
    {
        int context = 0;   // which report these bands come from
        int number = 1;    // page number within that report
        int pageCount = 1; // pages of that report
        std::vector<Placed> items;
    };

    int pageCount() const { return int(m_pages.size()); }
    const Page& page(int index) const { return m_pages[size_t(index)]; }
    const ReportContext& context(int index) const { return *m_contexts[size_t(index)]; }
    const ReportContext& contextOf(int page) const { return context(this->page(page).context); }
    // Page size of one page, in mm.
    double pageWidth(int page) const { return contextOf(page).definition.pageWidth; }
    double pageHeight(int page) const { return contextOf(page).definition.pageHeight; }
    // Rows of the dataset that were printed as details.
    int detailRows() const { return m_detailRows; }

    // Adds the pages of another prepared report after these (a batch of labels, one per page).
    void append(const PreparedReport& other);

private:
    friend class Report;
    std::vector<std::shared_ptr<const ReportContext>> m_contexts;
    std::vector<Page> m_pages;
    int m_detailRows = 0;
};

// A report ready to fill: the definition loaded from its file, the variables, and the dataset
// bound under the name the definition gives. prepare() lays out the pages.
//
//     Report report = Report::load(ReportFileFor(u"DocHist.fr3"_s));
//     report.bindDataset(u"frxDBDataset1"_s, ReportData::fromDataSet(rows));
//     report.variables().set(u"RepTitle"_s, title);
//     PreparedReport pages = report.prepare();   // then preview, print or write a PDF
class Report final
{
public:
    explicit Report(ReportDefinition definition);
    // Throws ReportError naming the file and line when the file is missing or malformed.
    static Report load(const QString& path);

    const ReportDefinition& definition() const { return m_definition; }
    ReportVariables& variables() { return m_variables; }
    // Binds the rows under a name; throws ReportError when the definition reads another dataset.
    void bindDataset(const QString& name, ReportData data);
    const ReportData& data() const { return m_data; }
    // The date that [Date] prints (today unless set).
    void setDate(const QDate& date) { m_date = date; }

    // Lays out the pages. Throws ReportError (file and line of the object) for a name that is
    // neither a field of the dataset, a variable nor a page number.
    PreparedReport prepare() const;

private:
    ReportTemplate compile(const QString& text, int line, const ReportData& data) const;

    ReportDefinition m_definition;
    ReportVariables m_variables;
    ReportData m_data;
    bool m_bound = false;
    QDate m_date;
};
