#pragma once

#include <QString>

#include <atomic>
#include <memory>

struct Pix;

namespace tesseract {
class TessBaseAPI;
}

// Reads the text of page images with Tesseract's Arabic and English models. One reader belongs to
// one thread (Tesseract's engine is not shared between threads); `OcrReader::forThisThread()` gives
// the calling thread's own, loading the models on first use.
//
// A page is laid out once (at about 150 dpi when it is finer), each text line's script is told from
// its pixels (GuessLineScript), and the line is read with that script's model alone; a line with a
// word that model is not sure of (a word of the other script, say), and a line whose script was not
// told, are read by an engine with both models, which tries each word with both.
// Reading every line with both models, as Tesseract does with two languages, costs about twice as
// much on a page that mixes them.
class OcrReader final
{
public:
    struct Result
    {
        bool ok = false;
        QString text;
        QString error; // why it failed, when !ok
    };

    static OcrReader& forThisThread();

    // An image of any depth Leptonica holds. `dpi` is the resolution the page was scanned or
    // rendered at (0 when the image does not say).
    Result read(Pix* image, int dpi);
    // A grey image, one byte a pixel, as poppler renders a page.
    Result readGray(const unsigned char* pixels, int width, int height, int bytesPerRow, int dpi);

    // OCR on the calling thread stops once `flag` is set: the page in hand is given up (its result
    // is a failure) and stopRequested() tells the page loops to read no further page. Null: never.
    static void stopWhen(const std::atomic<bool>* flag);
    static bool stopRequested();

    OcrReader(const OcrReader&) = delete;
    OcrReader& operator=(const OcrReader&) = delete;
    ~OcrReader();

private:
    OcrReader();
    Result recognise(Pix* grey, int dpi);
    // The engine with both models, loaded when a page first needs it.
    bool bothModels();
    // Lets go of the page each engine holds.
    void clearEngines();

    std::unique_ptr<tesseract::TessBaseAPI> m_arabic;
    std::unique_ptr<tesseract::TessBaseAPI> m_latin;
    std::unique_ptr<tesseract::TessBaseAPI> m_both;
    bool m_bothFailed = false;
    QString m_initError;
};

// A line read with its own script's model with a word under this confidence is read again by the
// engine with both models, which tries each word with both.
inline constexpr int kOcrSureWord = 70;

// How long Tesseract may spend on one page before the page counts as unreadable.
inline constexpr int kOcrPageDeadlineMs = 120'000;
