// Text extraction for the contents search, as the queue's workers run it: PDF text layers read,
// normalised and stemmed (pages per second, against pdftotext on the same file), and OCR of clean
// 300 dpi A4 pages of mixed Arabic and English (pages per second per core, one page per worker,
// with the share of the page's words that OCR read back).
//
//   cmake --build build-bench --target text_bench
//   build-bench/bench/text_bench [--repeat 3] [--pdf-pages 200] [--ocr-pages 4] [--dir /tmp]
//                                [--ocr-variants]
//
// --ocr-variants also reads the pages with the settings tried to make OCR faster (page segmentation,
// thresholding, lower resolutions, one language model), on one thread, in CPU time.
#include "TextExtractor.h"
#include "TextNormaliser.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// CPU seconds this process has used, in all its threads: on a shared machine the wall clock also
// counts other people's work, the CPU time does not.
double cpuSeconds()
{
    // getrusage with RUSAGE_SELF sums every thread of the process, which lets the multi-worker OCR
    // runs be charged their full CPU cost rather than their elapsed time.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // User and system time are both counted, each as whole seconds plus microseconds; for example
    // 2 s 300000 µs user and 0 s 100000 µs system gives 2.4.
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Word pools for the synthetic pages; `line` draws from them, so every generated word and every
// expected OCR word comes from these two lists.
const QStringList kArabicWords = {
    u"الوثائق"_s,    u"الأرشيف"_s,  u"المدرسة"_s,  u"التقرير"_s,   u"السنوي"_s,  u"الإدارة"_s, u"المالية"_s,
    u"عقد"_s,        u"العمل"_s,    u"الموظفين"_s, u"رسالة"_s,     u"إلى"_s,     u"مدير"_s,    u"المشروع"_s,
    u"بتاريخ"_s,     u"الموافقة"_s, u"على"_s,      u"الميزانية"_s, u"الجديدة"_s, u"للعام"_s,   u"القادم"_s,
    u"والمراسلات"_s, u"الرسمية"_s,  u"محضر"_s,     u"اجتماع"_s,    u"اللجنة"_s,  u"فاتورة"_s,  u"شراء"_s,
    u"أجهزة"_s,      u"الحاسوب"_s,  u"قرار"_s,     u"تعيين"_s,     u"مسؤول"_s,   u"القسم"_s,   u"ملف"_s,
};
const QStringList kEnglishWords = {
    u"archive"_s,  u"documents"_s, u"annual"_s,    u"report"_s,  u"finance"_s,  u"department"_s,
    u"contract"_s, u"employees"_s, u"letter"_s,    u"manager"_s, u"project"_s,  u"approval"_s,
    u"budget"_s,   u"meeting"_s,   u"committee"_s, u"invoice"_s, u"purchase"_s, u"computers"_s,
    u"decision"_s, u"records"_s,   u"office"_s,    u"signed"_s,  u"dated"_s,    u"reference"_s,
};

// A line of about ten words in one language, chosen by a fixed sequence so every run is alike.
QString line(bool arabic, int seed)
{
    // The word count differs by language: 9 for Arabic and 10 for English.
    const QStringList& words = arabic ? kArabicWords : kEnglishWords;
    QStringList chosen;
    // The seed is spread by a multiplicative hash before the linear congruential steps, so
    // neighbouring seeds such as page*100+row and page*100+row+1 do not begin with similar states.
    quint32 x = quint32(seed) * 2654435761u + 12345u;
    for (int i = 0; i < (arabic ? 9 : 10); ++i) {
        x = x * 1103515245u + 12345u;
        // The low bits of a linear congruential state cycle with short periods, so the index is
        // taken from the bits above the lowest eight; with 35 Arabic words the index is (x >> 8) %
        // 35.
        chosen.append(words[int((x >> 8) % quint32(words.size()))]);
    }
    return chosen.join(u' ');
}

// Builds a font of the given family and point size; each call makes a new QFont.
QFont font(const QString& family, int pointSize)
{
    QFont f(family);
    f.setPointSize(pointSize);
    return f;
}

// A PDF of `pages` A4 pages, each with 40 lines of text (about 400 words), Arabic and English in turn.
void writeTextPdf(const QString& path, int pages)
{
    // With the resolution at 300, painter coordinates are in 300 dpi device units, so the A4 page
    // is about 2480 by 3508 and the layout below fits inside it.
    QPdfWriter writer(path);
    writer.setResolution(300);
    QPainter painter(&writer);
    const QFont arabic = font(u"DejaVu Sans"_s, 10);
    const QFont english = font(u"DejaVu Sans"_s, 10);
    for (int page = 0; page < pages; ++page) {
        // The writer starts with its first page open, so a new page is requested only before the
        // second and later pages.
        if (page > 0)
            writer.newPage();
        for (int row = 0; row < 40; ++row) {
            // Even rows are Arabic and odd rows English, so each page has 20 lines of each.
            const bool isArabic = row % 2 == 0;
            painter.setFont(isArabic ? arabic : english);
            // Rows are 80 units tall from y = 150, so the 40th row ends at 150 + 40 * 80 = 3350,
            // inside the page; Arabic is right-aligned and English left-aligned within the same
            // 2180-wide box.
            painter.drawText(QRect(150, 150 + row * 80, 2180, 80), isArabic ? Qt::AlignRight : Qt::AlignLeft,
                             line(isArabic, page * 100 + row));
        }
    }
}

// A clean scanned A4 page at 300 dpi: 24 lines, Arabic and English in turn, and the words on it.
QImage scannedPage(int seed, QStringList* words)
{
    // 2480 by 3508 pixels is A4 (210 by 297 mm) at 300 dpi.
    QImage image(2480, 3508, QImage::Format_Grayscale8);
    image.setDotsPerMeterX(11811);
    // 11811 dots per metre is 300 dots per inch (300 / 0.0254), so the saved PNG carries the
    // resolution the OCR expects.
    image.setDotsPerMeterY(11811);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    for (int row = 0; row < 24; ++row) {
        const bool isArabic = row % 2 == 0;
        const QString text = line(isArabic, seed * 100 + row);
        // The expected words are normalised in the same way as the OCR output is later, so the
        // comparison in `ocrPages` is between like forms; repeated words stay in the list and are
        // each counted.
        words->append(NormaliseWords(text));
        painter.setFont(isArabic ? font(u"Noto Sans Arabic"_s, 12) : font(u"DejaVu Sans"_s, 11));
        // Each of the 24 rows is 125 pixels tall from y = 250, ending at 3250, and the text is
        // centred vertically in its row.
        painter.drawText(QRect(200, 250 + row * 125, 2080, 125),
                         (isArabic ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
    }
    return image;
}

// Normalising and stemming as indexing does it: every word and its stem.
qsizetype indexTerms(const QString& text)
{
    qsizetype terms = 0;
    for (const QString& word : NormaliseWords(text)) {
        terms += word.size();
        terms += StemWord(word).size();
    }
    return terms;
}

// Command-line settings, with defaults matching the usage line at the top.
struct Options
{
    int repeat = 3;
    int pdfPages = 200;
    int ocrPages = 4;
    QString dir = u"/tmp"_s;
    bool variants = false;
};

// Reads the options in any order. A flag that needs a value stops parsing when it is last on the
// line, and a numeric value that is missing, zero or not a number becomes 1.
Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        // --ocr-variants takes no value, so it is handled before the check that a following
        // argument exists.
        if (!std::strcmp(argv[i], "--ocr-variants")) {
            options.variants = true;
            continue;
        }
        if (i + 1 >= argc)
            break;
        if (!std::strcmp(argv[i], "--repeat"))
            options.repeat = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--pdf-pages"))
            options.pdfPages = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--ocr-pages"))
            options.ocrPages = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--dir"))
            options.dir = QString::fromLocal8Bit(argv[i + 1]);
        // Every other argument is taken to have a value and skips it, including an unknown one;
        // for example "--foo 5 --repeat 2" ignores "--foo 5" and still sets repeat to 2.
        ++i;
    }
    return options;
}

void benchTextLayers(const Options& options, const QString& dir)
{
    // The PDF is written once into the temporary folder and read again in every round, so writing
    // it is never timed.
    const QString pdf = dir + u"/layers.pdf"_s;
    writeTextPdf(pdf, options.pdfPages);
    // Each minimum is kept on its own, so the best total, best CPU time, best extraction and best
    // pdftotext times can come from different rounds.
    double best = 1e9, bestExtract = 1e9, bestPdftotext = 1e9, bestCpu = 1e9;
    qsizetype terms = 0;
    int pages = 0;
    for (int round = 0; round < options.repeat; ++round) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = cpuSeconds();
        const ExtractedText extracted = ExtractText(pdf, u"pdf"_s);
        // Extraction is timed alone first; the total taken below also includes normalising and
        // stemming.
        const double extractSeconds = timer.nsecsElapsed() / 1e9;
        terms = indexTerms(extracted.text);
        best = std::min(best, timer.nsecsElapsed() / 1e9);
        bestCpu = std::min(bestCpu, cpuSeconds() - cpuStart);
        bestExtract = std::min(bestExtract, extractSeconds);
        // The page count comes from the extractor's own report, not from options.pdfPages, and it
        // divides each time to give pages per second.
        pages = extracted.pages;

        timer.restart();
        QProcess pdftotext;
        // pdftotext reads the same file and writes its text into the same folder; its time
        // includes starting the process.
        pdftotext.start(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, pdf, dir + u"/layers.txt"_s});
        // The wait is limited to 600 s (600'000 ms) so that a stuck baseline cannot block the run.
        pdftotext.waitForFinished(600'000);
        bestPdftotext = std::min(bestPdftotext, timer.nsecsElapsed() / 1e9);
    }
    std::printf("PDF text layers: %d pages, %lld characters of index terms\n", pages,
                static_cast<long long>(terms));
    std::printf("  extract + normalise + stem: %.3f s  %.0f pages/s  (target >= 200)\n", best, pages / best);
    std::printf("  the same in CPU time:       %.3f s  %.0f pages per CPU-second\n", bestCpu,
                pages / bestCpu);
    std::printf("  extract alone:              %.3f s  %.0f pages/s\n", bestExtract, pages / bestExtract);
    std::printf("  pdftotext (baseline):       %.3f s  %.0f pages/s\n", bestPdftotext, pages / bestPdftotext);
}

// Result of one timed OCR pass: wall seconds, CPU seconds across all threads, and how many
// expected words were found out of how many there were.
struct OcrRun
{
    double seconds = 0;
    double cpu = 0;
    int found = 0;
    int total = 0;
};

// Reads the pages in `threads` workers, one page at a time each, and counts the page words found.
OcrRun ocrPages(const std::vector<QString>& files, const std::vector<QStringList>& truth, int threads)
{
    // There is one counter per page, and only the worker that reads a page writes its counter, so
    // the workers never write the same slot.
    std::vector<int> found(files.size(), 0);
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = cpuSeconds();
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w) {
        workers.emplace_back([&, w] {
            // Pages are dealt in turn: with 4 pages and 2 workers, worker 0 reads pages 0 and 2
            // and worker 1 reads pages 1 and 3.
            for (size_t i = size_t(w); i < files.size(); i += size_t(threads)) {
                const ExtractedText extracted = ExtractText(files[i], u"png"_s);
                const QStringList read = NormaliseWords(extracted.text);
                // A word counts as found if it appears anywhere on the page read back; word order
                // and position are not checked.
                const QSet<QString> seen(read.begin(), read.end());
                for (const QString& word : truth[i])
                    found[i] += seen.contains(word) ? 1 : 0;
            }
        });
    }
    // All workers are joined before the clock and counters are read, because the lambdas capture
    // `found` and `files` by reference.
    for (auto& worker : workers)
        worker.join();
    OcrRun run;
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.cpu = cpuSeconds() - cpuStart;
    for (size_t i = 0; i < files.size(); ++i) {
        run.found += found[i];
        run.total += int(truth[i].size());
    }
    return run;
}

// The settings tried to make OCR faster, read with Tesseract directly on one thread: what each
// costs in CPU time a page and how many of the page's words it still reads.
struct OcrVariant
{
    // Label printed in the results table.
    const char* name;
    // Tesseract language string passed to Init; the order of models in it is one of the things
    // being varied.
    const char* languages;
    tesseract::PageSegMode segmentation;
    // For example 67 gives 300 * 67 / 100 = 201 dpi, reported to Tesseract as the source
    // resolution.
    int scalePercent; // of the 300 dpi page
    bool binarised;
    // When true, sets tessedit_do_invert to 0 before reading.
    bool noInvertedRetry;
    // Extra Tesseract variables, each set by name on the API after Init for every page of this
    // variant.
    std::vector<std::pair<const char*, const char*>> variables = {};
};

// Each text line read with one model: the lines found once (on the page scaled by layoutPercent),
// each read first with the model that read the line before, and with the other one too when the
// first is not sure enough; the surer reading is kept.
void benchOcrPerLine(const std::vector<QString>& files, const std::vector<QStringList>& truth,
                     int layoutPercent, int readPercent, int sureEnough)
{
    // One API per model, so each keeps its own loaded model and image; `last` switches between
    // them line by line.
    tesseract::TessBaseAPI ara, eng;
    for (auto* api : {&ara, &eng}) {
        api->SetVariable("debug_file", "/dev/null");
    }
    // If either model fails to load, the variant prints nothing and is skipped.
    if (ara.Init(nullptr, "ara", tesseract::OEM_LSTM_ONLY) != 0 ||
        eng.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0)
        return;
    double cpu = 0;
    int found = 0, total = 0, second = 0, lines = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        // The grayscale conversion happens before the CPU clock starts, but scaling is timed, as
        // it is part of the cost of this approach.
        QImage page = QImage(files[i]).convertToFormat(QImage::Format_Grayscale8);
        const double start = cpuSeconds();
        QImage read = readPercent == 100
                          ? page
                          : page.scaledToWidth(page.width() * readPercent / 100, Qt::SmoothTransformation);
        // When both percentages are equal, the layout image is the read image, so the page is
        // scaled only once.
        QImage layout = layoutPercent == readPercent ? read
                                                     : page.scaledToWidth(page.width() * layoutPercent / 100,
                                                                          Qt::SmoothTransformation);
        ara.SetPageSegMode(tesseract::PSM_AUTO);
        // Layout analysis runs only once per page and only with the Arabic API; its line boxes are
        // then used by both models.
        ara.SetImage(layout.constBits(), layout.width(), layout.height(), 1, int(layout.bytesPerLine()));
        ara.SetSourceResolution(300 * layoutPercent / 100);
        std::vector<std::array<int, 4>> boxes;
        {
            std::unique_ptr<tesseract::PageIterator> it(ara.AnalyseLayout());
            if (it) {
                do {
                    int l, t, r, b;
                    if (it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &b))
                        boxes.push_back({l, t, r, b});
                } while (it->Next(tesseract::RIL_TEXTLINE));
            }
        }
        // Boxes found on the layout image are scaled to the read image; for layout 50% and read
        // 100%, f = 2, so a box (100, 40, 600, 80) becomes l = 200, t = 80, w = 1000, h = 80.
        const double f = double(readPercent) / layoutPercent;
        QString text;
        tesseract::TessBaseAPI* last = &ara;
        // Both APIs get the full read image in single-line mode up front, so that each line below
        // only needs a rectangle set.
        for (auto* api : {&ara, &eng}) {
            api->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
            api->SetImage(read.constBits(), read.width(), read.height(), 1, int(read.bytesPerLine()));
            api->SetSourceResolution(300 * readPercent / 100);
        }
        for (const auto& box : boxes) {
            ++lines;
            const int l = int(box[0] * f), t = int(box[1] * f), w = int((box[2] - box[0]) * f),
                      h = int((box[3] - box[1]) * f);
            // SetRectangle restricts recognition to one line; MeanTextConf then gives that line's
            // confidence on a 0 to 100 scale, which is compared with sureEnough.
            auto readWith = [&](tesseract::TessBaseAPI* api, int* conf) {
                api->SetRectangle(l, t, w, h);
                std::unique_ptr<char[]> got(api->GetUTF8Text());
                *conf = api->MeanTextConf();
                return QString::fromUtf8(got.get());
            };
            int conf = 0;
            // The first attempt uses the model that won the line before, starting with Arabic, so
            // runs of lines in one language are mostly read once.
            QString best = readWith(last, &conf);
            // Only a reading below the threshold triggers the second model, and `second` counts
            // those lines; the other model's reading is kept only if its confidence is strictly
            // higher.
            if (conf < sureEnough) {
                ++second;
                tesseract::TessBaseAPI* other = last == &ara ? &eng : &ara;
                int otherConf = 0;
                const QString alt = readWith(other, &otherConf);
                if (otherConf > conf) {
                    best = alt;
                    last = other;
                }
            }
            text += best;
        }
        // CPU time stops here, so normalising and counting the found words are not included in the
        // cost per page.
        cpu += cpuSeconds() - start;
        const QStringList words = NormaliseWords(text);
        const QSet<QString> seen(words.begin(), words.end());
        for (const QString& word : truth[i])
            found += seen.contains(word) ? 1 : 0;
        total += int(truth[i].size());
        // Clear drops each API's image and results between pages, while the loaded models stay
        // until End below.
        ara.Clear();
        eng.Clear();
    }
    std::printf("  per line, layout %d%%, read %d%%, sure at %d: %.2f CPU-s a page, words read back %.1f%%, "
                "%d of %d lines read twice\n",
                layoutPercent, readPercent, sureEnough, cpu / files.size(),
                100.0 * found / std::max(1, total), second, lines);
    ara.End();
    eng.End();
}

void benchOcrVariants(const std::vector<QString>& files, const std::vector<QStringList>& truth)
{
    // The first entry is the baseline: both models, automatic layout, full size; each other entry
    // changes one setting, apart from the last, which changes the model order as well as the
    // acceptance.
    const OcrVariant variants[] = {
        {"the page with both models at once (before): ara+eng", "ara+eng", tesseract::PSM_AUTO, 100, false,
         false},
        {"one block of text (no layout analysis)", "ara+eng", tesseract::PSM_SINGLE_BLOCK, 100, false, false},
        {"thresholded to black and white", "ara+eng", tesseract::PSM_AUTO, 100, true, false},
        {"no retry of inverted lines", "ara+eng", tesseract::PSM_AUTO, 100, false, true},
        {"scaled to 200 dpi", "ara+eng", tesseract::PSM_AUTO, 67, false, false},
        {"scaled to 150 dpi", "ara+eng", tesseract::PSM_AUTO, 50, false, false},
        {"Arabic model alone", "ara", tesseract::PSM_AUTO, 100, false, false},
        {"English model alone", "eng", tesseract::PSM_AUTO, 100, false, false},
        {"lenient acceptance -5",
         "ara+eng",
         tesseract::PSM_AUTO,
         100,
         false,
         false,
         {{"stopper_nondict_certainty_base", "-5"}}},
        {"lenient acceptance -10",
         "ara+eng",
         tesseract::PSM_AUTO,
         100,
         false,
         false,
         {{"stopper_nondict_certainty_base", "-10"}}},
        {"eng+ara, lenient acceptance -10",
         "eng+ara",
         tesseract::PSM_AUTO,
         100,
         false,
         false,
         {{"stopper_nondict_certainty_base", "-10"}}},
    };
    std::printf("OCR settings tried (1 worker, CPU time):\n");
    for (const OcrVariant& variant : variants) {
        // A new API is made for each variant, so variables set for one variant do not carry into
        // the next.
        tesseract::TessBaseAPI api;
        api.SetVariable("debug_file", "/dev/null");
        if (api.Init(nullptr, variant.languages, tesseract::OEM_LSTM_ONLY) != 0)
            continue;
        api.SetPageSegMode(variant.segmentation);
        if (variant.noInvertedRetry)
            api.SetVariable("tessedit_do_invert", "0");
        for (const auto& [name, value] : variant.variables)
            api.SetVariable(name, value);
        double cpu = 0;
        int found = 0, total = 0;
        for (size_t i = 0; i < files.size(); ++i) {
            QImage page(files[i]);
            // Scaling and thresholding are done before the CPU clock starts, so unlike the
            // per-line runs these figures cover recognition alone.
            if (variant.scalePercent != 100)
                page =
                    page.scaledToWidth(page.width() * variant.scalePercent / 100, Qt::SmoothTransformation);
            if (variant.binarised)
                page = page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
            page = page.convertToFormat(QImage::Format_Grayscale8);
            const double start = cpuSeconds();
            api.SetImage(page.constBits(), page.width(), page.height(), 1, int(page.bytesPerLine()));
            api.SetSourceResolution(300 * variant.scalePercent / 100);
            std::unique_ptr<char[]> text(api.GetUTF8Text());
            cpu += cpuSeconds() - start;
            const QStringList read = NormaliseWords(QString::fromUtf8(text.get()));
            const QSet<QString> seen(read.begin(), read.end());
            for (const QString& word : truth[i])
                found += seen.contains(word) ? 1 : 0;
            total += int(truth[i].size());
            api.Clear();
        }
        std::printf("  %-52s %.2f CPU-s a page, words read back %.1f%%\n", variant.name, cpu / files.size(),
                    100.0 * found / std::max(1, total));
        api.End();
    }
    // The per-line approach at full size with three confidence thresholds, then with layout found
    // at half size and at the reduced sizes, all at a threshold of 80.
    for (const int sure : {70, 80, 90})
        benchOcrPerLine(files, truth, 100, 100, sure);
    benchOcrPerLine(files, truth, 50, 100, 80);
    benchOcrPerLine(files, truth, 50, 50, 80);
    benchOcrPerLine(files, truth, 67, 67, 80);
}

void benchOcr(const Options& options, const QString& dir, bool variants)
{
    std::vector<QString> files;
    std::vector<QStringList> truth;
    // Options keeps ocrPages at 1 or more, so `files.front()` below always has a page to use.
    for (int page = 0; page < options.ocrPages; ++page) {
        QStringList words;
        const QString path = dir + QStringLiteral("/scan%1.png").arg(page);
        scannedPage(page, &words).save(path);
        files.push_back(path);
        truth.push_back(words);
    }
    // Both workers load their models before timing starts, as long-running workers have.
    ocrPages({files.front(), files.front()}, {truth.front(), truth.front()}, 2);

    // hardware_concurrency may return 0, so at least one worker is used; on a one-core machine
    // both passes below use one worker.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (const int threads : {1, int(cores)}) {
        // The fastest run by wall time is kept whole, so its CPU time and word counts belong to
        // that same run.
        OcrRun best{1e9, 0, 0, 0};
        for (int round = 0; round < options.repeat; ++round) {
            const OcrRun run = ocrPages(files, truth, threads);
            if (run.seconds < best.seconds)
                best = run;
        }
        // Pages per core divide by the worker count; for example 4 pages in 2.0 s with 4 workers
        // is 2 pages/s, or 0.5 per core.
        const double rate = files.size() / best.seconds;
        std::printf("OCR, %d worker%s: %zu clean 300 dpi A4 pages in %.2f s: %.2f pages/s, %.2f per core;"
                    " %.2f CPU-s a page, %.2f pages per CPU-second (target >= 1); words read back %d of %d"
                    " (%.1f%%)\n",
                    threads, threads == 1 ? "" : "s", files.size(), best.seconds, rate, rate / threads,
                    best.cpu / files.size(), files.size() / best.cpu, best.found, best.total,
                    100.0 * best.found / std::max(1, best.total));
    }
    if (variants)
        benchOcrVariants(files, truth);
}

} // namespace

int main(int argc, char** argv)
{
    // Called before anything else, including the creation of the Qt application; the
    // OMP_THREAD_LIMIT value printed below shows which thread limit the run used.
    RestartWithOcrThreadLimit(argv);
    // Without a display, Qt is told to use its offscreen platform unless the caller has already
    // chosen one; the QGuiApplication is needed for fonts and painting.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const Options options = parse(argc, argv);
    // QTemporaryDir replaces the trailing XXXXXX with a unique name and, by default, removes the
    // folder and its PDFs and PNGs when `dir` goes out of scope.
    QTemporaryDir dir(options.dir + u"/text_bench-XXXXXX"_s);
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder under %s\n", qPrintable(options.dir));
        return 1;
    }
    std::printf("OMP_THREAD_LIMIT=%s, fastest of %d runs\n", qgetenv("OMP_THREAD_LIMIT").constData(),
                options.repeat);
    benchTextLayers(options, dir.path());
    // Text layers are always measured before OCR, and the OCR settings variants run only with
    // --ocr-variants.
    benchOcr(options, dir.path(), options.variants);
    return 0;
}
