#include "TextExtractor.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

// Tesseract must start with its thread limit set, and the generated pages need fonts, so the suite
// has its own main: restart with the limit, then a QGuiApplication (offscreen without a display).
int main(int argc, char** argv)
{
    RestartWithOcrThreadLimit(argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
