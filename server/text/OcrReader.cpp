/*
 * Reads a page image's text with Tesseract, using one reader per thread that holds an Arabic and
 * an English engine and, when needed, a combined one. recognise finds the text lines once, with
 * the Arabic engine's layout analysis; at 250 dpi or more this runs on a half-resolution copy.
 * Each line's script is guessed from the full-resolution pixels. Each line is then read by its
 * script's model, falling back to the combined model when the script is unknown or the least sure
 * word is below kOcrSureWord. A per-thread stop flag and a page deadline both end reading, and
 * every exit after layout clears the engines.
 */
#include "OcrReader.h"

#include "LineScript.h"
#include "PixPtr.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/publictypes.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// A line at least this tall on the page at half its resolution is read from there.
constexpr int kOcrHalfLineHeight = 24;

// Per thread, like the reader, so a flag set through stopWhen on one thread does not stop OCR on
// another; null means no stop.
thread_local const std::atomic<bool>* tStopFlag = nullptr;

// Tesseract's cancel callback: a set flag makes Recognize give up. The word count is unused.
bool stopFlagSet(void* flag, int /*words*/)
{
    return static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_relaxed);
}

} // namespace

void OcrReader::stopWhen(const std::atomic<bool>* flag)
{
    tStopFlag = flag;
}

bool OcrReader::stopRequested()
{
    return tStopFlag && tStopFlag->load(std::memory_order_relaxed);
}

OcrReader& OcrReader::forThisThread()
{
    // Created on the thread's first call and destroyed when the thread ends; no engine is shared
    // between threads.
    thread_local OcrReader reader;
    return reader;
}

OcrReader::OcrReader()
    : m_arabic(std::make_unique<tesseract::TessBaseAPI>()),
      m_latin(std::make_unique<tesseract::TessBaseAPI>())
{
    // The Arabic engine is initialised first. A failed Init sets m_initError and stops the loop,
    // and read and readGray then return that error without touching the engines.
    for (auto& [api, language] : {std::pair{m_arabic.get(), "ara"}, std::pair{m_latin.get(), "eng"}}) {
        // Tesseract writes its diagnostics ("Estimating resolution …") to stderr unless told otherwise.
        api->SetVariable("debug_file", "/dev/null");
        if (api->Init(nullptr, language, tesseract::OEM_LSTM_ONLY) != 0) {
            m_initError = QStringLiteral("the OCR models for Arabic and English (tesseract-ocr-ara, "
                                         "tesseract-ocr-eng) could not be loaded");
            return;
        }
    }
}

OcrReader::~OcrReader()
{
    m_arabic->End();
    m_latin->End();
    if (m_both)
        m_both->End();
}

// Loaded on first need. A failed Init is remembered, so later lines skip the fallback instead of
// retrying the load.
bool OcrReader::bothModels()
{
    if (!m_both) {
        m_both = std::make_unique<tesseract::TessBaseAPI>();
        m_both->SetVariable("debug_file", "/dev/null");
        if (m_both->Init(nullptr, "ara+eng", tesseract::OEM_LSTM_ONLY) != 0)
            m_bothFailed = true;
    }
    return !m_bothFailed;
}

// Drops each engine's image and results between pages, so the next page starts from nothing set.
void OcrReader::clearEngines()
{
    m_arabic->Clear();
    m_latin->Clear();
    if (m_both)
        m_both->Clear();
}

OcrReader::Result OcrReader::read(Pix* image, int dpi)
{
    if (!m_initError.isEmpty())
        return {false, {}, m_initError};
    // Any input depth is converted to 8-bit grey, the form recognise works on.
    const PixPtr grey(pixConvertTo8(image, 0));
    if (!grey)
        return {false, {}, QStringLiteral("the page image cannot be read")};
    return recognise(grey.get(), dpi);
}

OcrReader::Result OcrReader::readGray(const unsigned char* pixels, int width, int height, int bytesPerRow,
                                      int dpi)
{
    if (!m_initError.isEmpty())
        return {false, {}, m_initError};
    const PixPtr grey(pixCreate(width, height, 8));
    if (!grey)
        return {false, {}, QStringLiteral("the page image is too large")};
    // Copied byte by byte: bytesPerRow may include padding, and Leptonica packs each row into
    // 32-bit words with its own byte order, which SET_DATA_BYTE accounts for.
    for (int y = 0; y < height; ++y) {
        const unsigned char* from = pixels + qsizetype(y) * bytesPerRow;
        l_uint32* to = pixGetData(grey.get()) + qsizetype(y) * pixGetWpl(grey.get());
        for (int x = 0; x < width; ++x)
            SET_DATA_BYTE(to, x, from[x]);
    }
    return recognise(grey.get(), dpi);
}

OcrReader::Result OcrReader::recognise(Pix* grey, int dpi)
{
    // A dpi outside 70 to 2400 is treated as unknown (0), and no source resolution is set anywhere
    // below.
    if (dpi < 70 || dpi > 2400)
        dpi = 0;
    Result result;
    if (stopRequested()) {
        result.error = QStringLiteral("OCR was stopped");
        return result;
    }
    // One deadline for the whole page. Each Recognize gets only the time still left, clamped to at
    // least 1 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kOcrPageDeadlineMs);
    const auto monitored = [&](tesseract::ETEXT_DESC& monitor) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        monitor.set_deadline_msecs(int(std::max<qint64>(1, left.count())));
        if (tStopFlag) {
            monitor.cancel = &stopFlagSet;
            monitor.cancel_this = const_cast<std::atomic<bool>*>(tStopFlag);
        }
    };
    const auto failed = [&](bool overDeadline) {
        result.error =
            stopRequested() ? QStringLiteral("OCR was stopped")
            : overDeadline
                ? QStringLiteral("OCR of a page took longer than %1 seconds").arg(kOcrPageDeadlineMs / 1000)
                : QStringLiteral("OCR failed on a page");
        clearEngines();
        return result;
    };

    // The lines, found once on a page of about 150 dpi: finer pixels do not find them better.
    const bool halved = dpi >= 250;
    const PixPtr half(halved ? pixScaleAreaMap2(grey) : nullptr);
    Pix* layoutPage = half ? half.get() : grey;
    const int scale = half ? 2 : 1;
    struct Line
    {
        int left, top, width, height; // on layoutPage
        bool firstOfBlock;
        LineScript script;
        QString text;
    };
    std::vector<Line> lines;
    {
        m_arabic->SetPageSegMode(tesseract::PSM_AUTO);
        m_arabic->SetImage(layoutPage);
        if (dpi)
            m_arabic->SetSourceResolution(dpi / scale);
        // The line boxes it yields are in layoutPage pixels.
        const std::unique_ptr<tesseract::PageIterator> it(m_arabic->AnalyseLayout());
        if (it) {
            do {
                if (!PTIsTextType(it->BlockType()))
                    continue;
                int left = 0, top = 0, right = 0, bottom = 0;
                if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                    continue;
                // The script is told from the page's own pixels, where a dot is still a dot.
                const LineScript script = GuessLineScript(grey, left * scale, top * scale,
                                                          (right - left) * scale, (bottom - top) * scale);
                lines.push_back({left,
                                 top,
                                 right - left,
                                 bottom - top,
                                 it->IsAtBeginningOf(tesseract::RIL_BLOCK),
                                 script,
                                 {}});
            } while (it->Next(tesseract::RIL_TEXTLINE));
        }
        // Cleared after layout; the Holds pointers below start null, so every engine sets its
        // image again before reading lines.
        m_arabic->Clear();
    }

    // Each line read by the model of its script, from the page at half its resolution when the line
    // is tall enough there (the models read a line scaled to a fixed height, about 36 pixels, so more
    // pixels only cost), else from the page as it is.
    Pix* arabicHolds = nullptr;
    Pix* latinHolds = nullptr;
    Pix* bothHolds = nullptr;
    bool stopped = false, overDeadline = false;
    const auto readLine = [&](Line& line, Pix* page) {
        // Example: with scale 2 and line.height 40, the margin is 5. A line at left 3 read from
        // grey then starts at max(0, (3 - 5) * 2) = 0.
        const int factor = page == grey ? scale : 1;
        // A little margin around the line: the line reader looks for the line within it.
        const int margin = std::max(2, line.height / 8);
        const int left = std::max(0, (line.left - margin) * factor);
        const int top = std::max(0, (line.top - margin) * factor);
        const int right = std::min(int(pixGetWidth(page)), (line.left + line.width + margin) * factor);
        const int bottom = std::min(int(pixGetHeight(page)), (line.top + line.height + margin) * factor);
        struct Reading
        {
            QString text;
            int confidence = -1;
        };
        const auto readWith = [&](tesseract::TessBaseAPI& api, Pix*& holds) {
            // Each engine keeps the page last set on it. SetImage, the mode and the resolution are
            // redone only when the page changes.
            if (holds != page) {
                api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
                api.SetImage(page);
                if (dpi)
                    api.SetSourceResolution(page == grey ? dpi : dpi / scale);
                holds = page;
            }
            api.SetRectangle(left, top, right - left, bottom - top);
            tesseract::ETEXT_DESC monitor;
            monitored(monitor);
            Reading reading;
            // A nonzero return is taken as a stop or a passed deadline, and either one ends the
            // whole page.
            if (api.Recognize(&monitor) != 0) {
                stopped = true;
                overDeadline = monitor.deadline_exceeded();
                return reading;
            }
            const std::unique_ptr<char[]> got(api.GetUTF8Text());
            reading.text = got ? QString::fromUtf8(got.get()).trimmed() : QString();
            // The least sure word: a word of the other script on the line is read poorly, however
            // well the rest is.
            const std::unique_ptr<tesseract::ResultIterator> words(api.GetIterator());
            if (words && !words->Empty(tesseract::RIL_WORD)) {
                do {
                    const float confidence = words->Confidence(tesseract::RIL_WORD);
                    if (reading.confidence < 0 || confidence < reading.confidence)
                        reading.confidence = int(confidence);
                } while (words->Next(tesseract::RIL_WORD));
            }
            return reading;
        };
        if (line.script != LineScript::Unknown) {
            const Reading own = line.script == LineScript::Arabic ? readWith(*m_arabic, arabicHolds)
                                                                  : readWith(*m_latin, latinHolds);
            // A reading whose least sure word is below kOcrSureWord is dropped, and the line goes
            // to the combined model.
            if (!stopped && own.confidence >= kOcrSureWord) {
                line.text = own.text;
                return;
            }
        }
        // A line of both scripts, or one not told or not read surely: every word by both models.
        if (!stopped && bothModels()) {
            const Reading both = readWith(*m_both, bothHolds);
            line.text = both.text;
        }
    };
    // Two passes: lines tall enough are read from the half page first, then the rest from grey.
    // Each engine therefore changes its image at most once per pass rather than once per line.
    for (const bool fromHalf : {true, false}) {
        for (Line& line : lines) {
            if (stopRequested())
                stopped = true; // also when the stop came while the page was laid out
            if (stopped)
                return failed(overDeadline);
            // Without a half page, tallEnough is false for every line, so all of them are read in
            // the second pass.
            const bool tallEnough = half && line.height >= kOcrHalfLineHeight;
            if (tallEnough == fromHalf)
                readLine(line, fromHalf ? half.get() : grey);
        }
    }
    if (stopped)
        return failed(overDeadline);

    QString text;
    // Lines keep layout order, and each ends with a newline. A block's first line after earlier
    // text adds one more newline, leaving an empty line between blocks.
    for (const Line& line : lines) {
        if (line.firstOfBlock && !text.isEmpty())
            text += u'\n';
        text += line.text;
        text += u'\n';
    }
    clearEngines();
    result.ok = true;
    result.text = text;
    return result;
}
