#include <QApplication>

#include <gtest/gtest.h>

// One QApplication for the whole suite; without a display it runs on the offscreen platform
// (test discovery starts this program without the test environment).
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
