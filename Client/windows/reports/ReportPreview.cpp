/*
 * A modal preview of a prepared report: it renders one page at a time into an image on a scrolled
 * label, with buttons for paging, zoom, printing, PDF saving, and closing. Every page or zoom
 * change goes through showPage or setZoom, which clamp the value and call render. Printing and
 * saving run inside RunAbortable. ShowReportPreview either runs the dialog or hands it to a
 * process-wide test hook; PrintReport loads the report file for an Arabic name, binds rows and
 * variables, prepares the report, and previews it.
 */
#include "ReportPreview.h"

#include "Abortable.h"
#include "BiLang.h"
#include "FileChooser.h"
#include "Messages.h"
#include "ReportFiles.h"
#include "ReportPainter.h"
#include "Tx11BitBtn.h"
#include "Tx11Form.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

std::function<void(TReportPreview&)>& testHook()
{
    // A function-local static, so there is one hook for the whole process, made on first use; an
    // empty function means no hook.
    static std::function<void(TReportPreview&)> hook;
    return hook;
}

} // namespace

void TReportPreview::setTestHook(std::function<void(TReportPreview&)> hook)
{
    // The hook stays set until it is replaced; passing an empty function turns it off.
    testHook() = std::move(hook);
}

TReportPreview::TReportPreview(PreparedReport report, const QString& title, QWidget* parent)
    : QDialog(parent), m_fx(new Tx11Form(this)), m_report(std::move(report)), m_title(title)
{
    setObjectName(u"ReportPreview"_s);
    m_fx->setCaption_a(u"معاينة الطباعة"_s);
    m_fx->setCaption_e(u"Print preview"_s);
    m_fx->setOptions(Tx11Form::FoAutoCenter | Tx11Form::FoSaveSize);

    auto button = [this](const QString& name, const QString& a, const QString& e, auto action) {
        auto* b = new Tx11BitBtn(a, e, this);
        b->setObjectName(name);
        // With autoDefault off, these buttons do not become the dialog's default button when they
        // take focus.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    auto* bar = new QHBoxLayout;
    bar->addWidget(button(u"btnFirst"_s, u"الأولى"_s, u"First"_s, [this] { showPage(0); }));
    // Previous and Next pass unchecked page numbers; showPage clamps them, so Previous on the
    // first page stays there.
    bar->addWidget(button(u"btnPrior"_s, u"السابقة"_s, u"Previous"_s, [this] { showPage(m_page - 1); }));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(u"PageLabel"_s);
    bar->addWidget(m_pageLabel);
    bar->addWidget(button(u"btnNext"_s, u"التالية"_s, u"Next"_s, [this] { showPage(m_page + 1); }));
    // With zero pages this passes -1, which showPage ignores because of its early return.
    bar->addWidget(
        button(u"btnLast"_s, u"الأخيرة"_s, u"Last"_s, [this] { showPage(m_report.pageCount() - 1); }));
    bar->addSpacing(12);
    // Each step divides or multiplies by 1.25, e.g. 1.0 → 1.25 → 1.5625; setZoom keeps the result
    // within 0.25 to 8.0.
    bar->addWidget(button(u"btnZoomOut"_s, u"تصغير"_s, u"Zoom out"_s, [this] { setZoom(m_zoom / 1.25); }));
    bar->addWidget(button(u"btnZoomIn"_s, u"تكبير"_s, u"Zoom in"_s, [this] { setZoom(m_zoom * 1.25); }));
    bar->addStretch();
    bar->addWidget(
        button(u"btnPrint"_s, u"طباعة"_s, u"Print"_s, [this] { RunAbortable([this] { print(); }); }));
    bar->addWidget(button(u"btnPdf"_s, u"حفظ PDF"_s, u"Save as PDF"_s,
                          [this] { RunAbortable([this] { saveAsPdf(); }); }));
    bar->addWidget(button(u"btnClose"_s, u"إغلاق"_s, u"Close"_s, [this] { accept(); }));

    m_canvas = new QLabel(this);
    m_canvas->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_canvas);
    // widgetResizable lets the label fill the scroll area, and the label's centre alignment keeps
    // smaller pages centred.
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);
    // The first opening (nothing saved yet) takes the minimum size; later ones the saved size.
    setMinimumSize(720, 560);
    resize(900, 700);
    // Small pages (a label) start larger so they can be read.
    if (m_report.pageCount() > 0 && m_report.pageWidth(0) < 100)
        m_zoom = 3.0;
    render();
    m_fx->Loaded();
}

void TReportPreview::showPage(int page)
{
    if (m_report.pageCount() == 0)
        return;
    // E.g. with 5 pages, a request for page 7 gives 4 and a request for -1 gives 0.
    m_page = std::clamp(page, 0, m_report.pageCount() - 1);
    render();
}

void TReportPreview::setZoom(double zoom)
{
    // Repeated clicks stop at the bounds: zooming in from 8.0 stays at 8.0.
    m_zoom = std::clamp(zoom, 0.25, 8.0);
    render();
}

void TReportPreview::render()
{
    const int pages = m_report.pageCount();
    m_pageLabel->setText(
        BiStr(u"صفحة %1 من %2"_s, u"Page %1 of %2"_s).arg(pages ? m_page + 1 : 0).arg(pages));
    if (pages == 0) {
        m_image = QImage();
        m_canvas->clear();
        return;
    }
    const double dpr = devicePixelRatioF();
    // The image is asked for at the device pixel ratio times the zoomed 96 base, e.g. 96 × 1.25 ×
    // 2 = 240; tagging it with dpr makes Qt draw it at the logical size, sharp on high-density
    // screens.
    m_image = ReportPainter::pageImage(m_report, m_page, 96.0 * m_zoom * dpr);
    m_image.setDevicePixelRatio(dpr);
    m_canvas->setPixmap(QPixmap::fromImage(m_image));
}

bool TReportPreview::saveAsPdf()
{
    const QString path =
        FileChooser::saveFile(this, BiStr(u"حفظ PDF"_s, u"Save as PDF"_s),
                              m_title.isEmpty() ? u"report.pdf"_s : m_title + u".pdf"_s, u"PDF (*.pdf)"_s);
    // An empty path means the chooser was cancelled; nothing is written.
    if (path.isEmpty())
        return false;
    QString error;
    if (!ReportPainter::writePdf(m_report, path, &error, m_title)) {
        ShowError(error);
        return false;
    }
    return true;
}

void TReportPreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    // With full-page mode, the painter's coordinates start at the paper edge rather than at the
    // printable area.
    printer.setFullPage(true);
    printer.setDocName(m_title);
    // The dialog's range is pre-filled with every page, e.g. 1 to 12.
    printer.setFromTo(1, m_report.pageCount());
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int first = 0, last = m_report.pageCount() - 1;
    // The dialog uses page numbers from 1 and ReportPainter uses 0-based indexes: pages 2–4 become
    // first 1 and last 3. All pages keeps 0 to count−1, and CurrentPage prints the page on screen.
    if (printer.printRange() == QPrinter::PageRange) {
        first = printer.fromPage() - 1;
        last = printer.toPage() - 1;
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        first = last = m_page;
    }
    QString error;
    // Painting failures come back as text and are shown; print itself reports nothing to its
    // caller.
    if (!ReportPainter::paintAll(printer, m_report, &error, first, last))
        ShowError(error);
}

void ShowReportPreview(QWidget* parent, PreparedReport report, const QString& title)
{
    TReportPreview preview(std::move(report), title, parent);
    // With a hook set, the dialog is built and rendered but never executed; the hook gets it and
    // returns.
    if (testHook()) {
        testHook()(preview);
        return;
    }
    preview.exec();
}

bool PrintReport(QWidget* parent, const QString& arabicName, ReportData rows,
                 const std::vector<std::pair<QString, QString>>& variables, QString* error)
{
    try {
        Report report = Report::load(ReportFileFor(arabicName));
        // Rows are bound only when the definition names a dataset; otherwise they are not used.
        if (!report.definition().dataset.isEmpty())
            report.bindDataset(report.definition().dataset, std::move(rows));
        for (const auto& [name, value] : variables)
            report.variables().set(name, value);
        PreparedReport prepared = report.prepare();
        // The preview's title, and so the PDF name and print job name, comes from the definition's
        // name, not from arabicName.
        ShowReportPreview(parent, std::move(prepared), report.definition().name);
        return true;
    } catch (const ReportError& e) {
        if (error)
            *error = e.text();
        return false;
    }
}
