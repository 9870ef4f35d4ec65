// A console whose Python lacks one of its packages says which one, and every later request is
// answered without running anything or failing half-way.
#include <gtest/gtest.h>

#include <QTest>

#include "console/consolewidget.h"

using namespace tvn::console;

// Puts an uninstallable name in the process-wide package list, lets a console start and fail, then
// sends it requests by method call and by keyboard to check that its text gains neither a result
// nor a second message.
TEST(ConsoleWithoutItsPackages, SaysWhatIsMissingAndRunsNothing)
{
    // This has to come before the console is built, since the list is refused once the interpreter
    // has started.
    ASSERT_TRUE(PythonRuntime::instance().setRequiredPackages(
        {QStringLiteral("numpy"), QStringLiteral("tvn_no_such_package"), QStringLiteral("pandas")}));
    QtConsoleWidget console(nullptr, ConsoleNamespace{});
    // The console lives on the stack, so Qt must not delete it when it closes.
    console.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !console.unavailableReason().isEmpty(); }, 60000));
    EXPECT_FALSE(console.isReady());
    const QString why = console.unavailableReason();
    EXPECT_TRUE(why.startsWith(
        QStringLiteral("The console needs the Python package tvn_no_such_package, which is not installed (")))
        << why.toStdString();
    EXPECT_TRUE(console.toPlainText().contains(why)) << "shown in the console itself";
    EXPECT_FALSE(PythonRuntime::instance().setRequiredPackages({})) << "fixed once the interpreter started";

    console.run_code(QStringLiteral("print(6 * 7)"));
    console.execute_command(QStringLiteral("x = 1"));
    console.push_vars();
    console.request_restart_kernel();
    QTest::keyClicks(&console, QStringLiteral("print(6 * 7)"));
    QTest::keyClick(&console, Qt::Key_Return);
    console.waitUntilIdle();
    EXPECT_FALSE(console.isBusy());
    // Typed source may be echoed as 6 * 7, but 42 can appear only if the code ran.
    EXPECT_FALSE(console.toPlainText().contains(QStringLiteral("42")));
    EXPECT_EQ(console.toPlainText().count(why), 1) << "said once, not at every request";
    console.consoleclose();
}
