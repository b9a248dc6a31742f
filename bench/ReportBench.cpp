// The report engine's speed: the folder report of 10,000 documents in 200 folders written to PDF
// (rows per second, Arabic and English definitions), and 1,000 labels written to one PDF. The
// baseline, measured in the same run, draws the same texts (and bars) with QPainter straight onto
// QPdfWriter pages, without definitions, bands or layout, so the figures show what the engine
// costs over painting itself.
//
//   cmake --build build-bench --target report_bench
//   build-bench/bench/report_bench [--repeat N] [--dir /tmp]
#include "BarcodeLabel.h"
#include "BiLang.h"
#include "Code39.h"
#include "FolderDetails.h"
#include "Report.h"
#include "ReportPainter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

using namespace Qt::Literals::StringLiterals;

namespace {

// 200 folders, five levels deep, 50 documents each, in the provider's fetch order (by parent,
// then folder code); every seventh document locked, every eleventh checked out.
ReportData folderRows()
{
    // Twenty-one columns; each appended row below gives one value per column, in this order.
    const QStringList columns{
        u"Folder_code"_s, u"Doc_id"_s,    u"Doc_type"_s,  u"Doc_name"_s,  u"Folder_id"_s,   u"Class_id"_s,
        u"Remarks"_s,     u"Shortcut"_s,  u"Link_id"_s,   u"Status_id"_s, u"Status_date"_s, u"Doc_path"_s,
        u"Locked"_s,      u"User_id"_s,   u"Doc_ver"_s,   u"Doc_size"_s,  u"User_name"_s,   u"lockUserName"_s,
        u"Caption"_s,     u"Parent_id"_s, u"Class_name"_s};
    ReportData rows(columns, {});
    rows.reserve(10000);
    int doc = 1;
    // Folders 2 to 201. Folders 2 to 6 hang under folder 1, and every later folder f hangs under
    // (f - 2) / 5 + 1, so 7 to 11 go under 2 and 12 to 16 under 3.
    for (int f = 2; f < 202; ++f) {
        const int parent = f < 7 ? 1 : (f - 2) / 5 + 1;
        // Fifty rows per folder with document ids running from 1 to 10,000. Status_id marks every
        // eleventh document, Locked every seventh, Doc_ver is doc % 5 and Doc_size is 1000 × doc.
        for (int d = 0; d < 50; ++d, ++doc)
            rows.appendRow({u"0 . %1 . %2"_s.arg(parent).arg(f),
                            doc,
                            8,
                            u"عقد توريد رقم %1 - Contract %1"_s.arg(doc),
                            f,
                            1,
                            QString(),
                            0,
                            0,
                            doc % 11 == 0 ? 1 : 0,
                            20261213,
                            QString(),
                            doc % 7 == 0 ? 1 : 0,
                            2,
                            doc % 5,
                            1000.0 * doc,
                            u"أحمد"_s,
                            u"admin"_s,
                            u"مجلد %1 Folder"_s.arg(f),
                            parent,
                            u"Contracts"_s});
    }
    return rows;
}

// Wall time in seconds since the timer started.
double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// Processor time of this process: on a shared, busy machine the wall clock says more about the
// neighbours than about the code.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The same cells straight onto pages: 45 rows a page, six texts a row.
double baselineRows(const ReportData& rows, const QString& pdf)
{
    QElapsedTimer t;
    // The timer covers making the writer, drawing and p.end(), which finishes the PDF file.
    t.start();
    QPdfWriter writer(pdf);
    // At 600 dpi a row is 140 device pixels high, starting 300 from the top, so the 45th row of a
    // page begins at 300 + 44 × 140 = 6460.
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&writer);
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(75);
    p.setFont(font);
    const int name = rows.columnIndex(u"Doc_name"_s), size = rows.columnIndex(u"Doc_size"_s);
    for (int r = 0; r < rows.rowCount(); ++r) {
        // A new page before rows 45, 90 and so on, so 10,000 rows fill 223 pages.
        if (r > 0 && r % 45 == 0)
            writer.newPage();
        const double y = 300 + (r % 45) * 140;
        QTextOption o(Qt::AlignRight | Qt::AlignVCenter);
        o.setTextDirection(Qt::RightToLeft);
        // The name is drawn right-aligned and right to left, and the size value is repeated in
        // five 500-pixel cells to its left, six texts a row.
        p.drawText(QRectF(2800, y, 1600, 140), rows.value(r, name).toString(), o);
        for (int c = 0; c < 5; ++c)
            p.drawText(QRectF(200 + c * 520, y, 500, 140), rows.value(r, size).toString(), o);
    }
    p.end();
    return seconds(t);
}

double baselineLabels(int count, const QString& pdf)
{
    QElapsedTimer t;
    t.start();
    QPdfWriter writer(pdf);
    writer.setResolution(600);
    // A 60 × 35 mm page with no margins, one label to a page.
    writer.setPageSize(QPageSize(QSizeF(60, 35), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF());
    QPainter p(&writer);
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(58);
    p.setFont(font);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            writer.newPage();
        const QString serial = QString::number(100000 + i);
        const Code39Symbol s = EncodeCode39(serial);
        // Scales the symbol so its full width in symbol units spans 1250 device pixels; each bar's
        // position and width are multiplied by that unit.
        const double unit = 1250.0 / s.width;
        for (const auto& [x, w] : s.bars)
            p.fillRect(QRectF(70 + x * unit, 220, w * unit, 260), Qt::black);
        // Four lines of the serial, each 90 pixels high, below the bars.
        for (int line = 0; line < 4; ++line)
            p.drawText(QRectF(50, 500 + line * 90, 1300, 90), Qt::AlignRight, serial);
    }
    p.end();
    return seconds(t);
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is used unless one is already set, so the benchmark runs without a
    // display. QGuiApplication is still needed for fonts and painting.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int repeat = 3;
    QString dir = QDir::tempPath();
    // Reads the arguments in pairs, so a lone trailing word is ignored and an unknown flag skips
    // its value with it.
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == u"--repeat"_s)
            repeat = std::max(1, atoi(argv[i + 1]));
        else if (a == u"--dir"_s)
            dir = QString::fromLocal8Bit(argv[i + 1]);
    }
    QTemporaryDir work(dir + u"/report_bench-XXXXXX"_s);
    const QString reports = QStringLiteral(VELLUMEX_REPORTS_DIR);
    // fetched is const and built once; each repetition orders its own copy through TreeOrder, so
    // every run starts from the same rows.
    const ReportData fetched = folderRows();

    for (bool arabic : {true, false}) {
        // The direction is set before the definition for that language is loaded.
        SetRightToLeft(arabic);
        const QString file = reports + (arabic ? u"/FolderDetails.fr3"_s : u"/eFolderDetails.fr3"_s);
        // Minimums are kept separately for wall time, prepare time and processor time, so they may
        // come from different repetitions. Pages, rows and bytes come from the last repetition.
        double best = 1e9, bestPrepare = 1e9, bestCpu = 1e9;
        int pages = 0, details = 0;
        qint64 bytes = 0;
        for (int i = 0; i < repeat; ++i) {
            QElapsedTimer t;
            t.start();
            const double cpu = cpuSeconds();
            ReportData rows = FolderDetails::TreeOrder(fetched);
            FolderDetails::AddComputedColumns(rows);
            Report report = Report::load(file);
            report.bindDataset(u"frxDBDataset1"_s, std::move(rows));
            // bestPrepare covers ordering, computed columns, loading the definition, binding and
            // prepare, but not the writing of the PDF.
            const PreparedReport prepared = report.prepare();
            bestPrepare = std::min(bestPrepare, seconds(t));
            QString error;
            const QString pdf = work.filePath(u"folder.pdf"_s);
            if (!ReportPainter::writePdf(prepared, pdf, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            best = std::min(best, seconds(t));
            bestCpu = std::min(bestCpu, cpuSeconds() - cpu);
            pages = prepared.pageCount();
            details = prepared.detailRows();
            bytes = QFileInfo(pdf).size();
        }
        double base = 1e9, baseCpu = 1e9;
        for (int i = 0; i < repeat; ++i) {
            const double cpu = cpuSeconds();
            base = std::min(base, baselineRows(fetched, work.filePath(u"base.pdf"_s)));
            baseCpu = std::min(baseCpu, cpuSeconds() - cpu);
        }
        std::printf(
            "folder report (%s): %d rows, %d pages, %.1f MB PDF: wall %.2f s = %.0f rows/s, processor "
            "%.2f s = %.0f rows/s (target >= 5000; order + layout %.3f s); bare QPainter baseline: wall "
            "%.2f s, processor %.2f s = %.0f rows/s\n",
            arabic ? "Arabic" : "English", details, pages, bytes / 1e6, best, details / best, bestCpu,
            details / bestCpu, bestPrepare, base, baseCpu, fetched.rowCount() / baseCpu);
    }

    SetRightToLeft(true);
    // The label definition is loaded once, outside the timed loop, unlike the folder report, where
    // Report::load is timed.
    const ReportDefinition label = ReportDefinition::load(reports + u"/DocBarcodePrint.fr3"_s);
    QImage logo(240, 160, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    const QString logoFile = work.filePath(u"logo.png"_s);
    // A plain 240 × 160 image saved as a PNG, so the label has a real logo file to place.
    logo.save(logoFile);
    double best = 1e9, bestCpu = 1e9;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer t;
        t.start();
        const double cpu = cpuSeconds();
        const PreparedReport labels = BarcodeLabel::Prepare(
            label, {u"100000"_s, QDate(2026, 12, 13), u"3 pages"_s, u"Vellumex"_s, logoFile}, 1000);
        QString error;
        if (!ReportPainter::writePdf(labels, work.filePath(u"labels.pdf"_s), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        best = std::min(best, seconds(t));
        bestCpu = std::min(bestCpu, cpuSeconds() - cpu);
    }
    double base = 1e9, baseCpu = 1e9;
    for (int i = 0; i < repeat; ++i) {
        const double cpu = cpuSeconds();
        base = std::min(base, baselineLabels(1000, work.filePath(u"base-labels.pdf"_s)));
        baseCpu = std::min(baseCpu, cpuSeconds() - cpu);
    }
    std::printf(
        "1000 labels: wall %.2f s, processor %.2f s (target < 5 s), %.1f MB PDF; bare QPainter baseline: "
        "wall %.2f s, processor %.2f s\n",
        best, bestCpu, QFileInfo(work.filePath(u"labels.pdf"_s)).size() / 1e6, base, baseCpu);
    return 0;
}
