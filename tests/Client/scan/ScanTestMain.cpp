#include "SaneTestBackend.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

// The scanning suite: SANE's test backend only, and a QGuiApplication for the image and PDF
// writers (offscreen without a display).
int main(int argc, char** argv)
{
    UseSaneTestBackend();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
