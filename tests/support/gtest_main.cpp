// Test main: a QApplication exists for every test, so model, widget and painting code can run
// (offscreen in CI).
#include <QApplication>
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the application's start-up (widgets::useNumberLocale): the C library's numbers keep the
    // dot whatever the system's locale, so the tests run as the program does on a German system.
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
