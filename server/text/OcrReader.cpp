#include "OcrReader.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

namespace {

thread_local const std::atomic<bool>* tStopFlag = nullptr;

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
    thread_local OcrReader reader;
    return reader;
}

OcrReader::OcrReader() : m_api(std::make_unique<tesseract::TessBaseAPI>())
{
    // Tesseract writes its diagnostics ("Estimating resolution …") to stderr unless told otherwise.
    m_api->SetVariable("debug_file", "/dev/null");
    if (m_api->Init(nullptr, "ara+eng", tesseract::OEM_LSTM_ONLY) != 0) {
        m_initError = QStringLiteral("the OCR models for Arabic and English (tesseract-ocr-ara, "
                                     "tesseract-ocr-eng) could not be loaded");
        return;
    }
    m_api->SetPageSegMode(tesseract::PSM_AUTO);
}

OcrReader::~OcrReader()
{
    m_api->End();
}

OcrReader::Result OcrReader::read(Pix* image, int dpi)
{
    if (!m_initError.isEmpty())
        return {false, {}, m_initError};
    m_api->SetImage(image);
    return recognise(dpi);
}

OcrReader::Result OcrReader::readGray(const unsigned char* pixels, int width, int height, int bytesPerRow,
                                      int dpi)
{
    if (!m_initError.isEmpty())
        return {false, {}, m_initError};
    m_api->SetImage(pixels, width, height, 1, bytesPerRow);
    return recognise(dpi);
}

OcrReader::Result OcrReader::recognise(int dpi)
{
    if (dpi >= 70 && dpi <= 2400)
        m_api->SetSourceResolution(dpi);
    tesseract::ETEXT_DESC monitor;
    monitor.set_deadline_msecs(kOcrPageDeadlineMs);
    if (tStopFlag) {
        monitor.cancel = &stopFlagSet;
        monitor.cancel_this = const_cast<std::atomic<bool>*>(tStopFlag);
    }
    Result result;
    if (stopRequested()) {
        result.error = QStringLiteral("OCR was stopped");
    } else if (m_api->Recognize(&monitor) != 0) {
        result.error =
            stopRequested() ? QStringLiteral("OCR was stopped")
            : monitor.deadline_exceeded()
                ? QStringLiteral("OCR of a page took longer than %1 seconds").arg(kOcrPageDeadlineMs / 1000)
                : QStringLiteral("OCR failed on a page");
    } else {
        std::unique_ptr<char[]> text(m_api->GetUTF8Text());
        result.ok = true;
        result.text = text ? QString::fromUtf8(text.get()) : QString();
    }
    m_api->Clear();
    return result;
}
