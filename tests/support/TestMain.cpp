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
    TestApp app(argc, argv);
    return RUN_ALL_TESTS();
}
