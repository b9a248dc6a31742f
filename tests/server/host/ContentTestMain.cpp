// The main() of the contents suite: fonts for the generated PDFs and scans need a GUI application,
// offscreen when there is no display; OCR in the server's workers reads one page per thread.
#include "TextExtractor.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    RestartWithOcrThreadLimit(argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
