// Test entry: a Qt application object exists for every test, as it does in
// the program (widget tests run on the offscreen platform).
#include <gtest/gtest.h>
#if __has_include(<QApplication>) && defined(SORVANE_TEST_WIDGETS)
#include <QApplication>
using TestApp = QApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery runs the programs at build time, outside ctest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApp app(argc, argv);
    return RUN_ALL_TESTS();
}
