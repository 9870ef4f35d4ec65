// Test main: a QApplication exists for every test, so model, widget and painting code can run
// (offscreen in CI).
#include <QApplication>
#include <gtest/gtest.h>

#include <clocale>

#include "privatehome.h"

int main(int argc, char **argv)
{
    // Every test process has a home of its own: the settings file under HOME is read once per
    // process and written by any test that changes a setting, so test processes running side by
    // side would read each other's changes (and leave them in the user's own settings).
    tvn::testing::privateHome();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the application's start-up (widgets::useNumberLocale): the C library's numbers keep the
    // dot whatever the system's locale, so the tests run as the program does on a German system.
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
