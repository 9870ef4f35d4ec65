// With a pool of one thread, a script run from a job (which holds that thread) still runs: the
// waiting job works through the interpreter's queue itself.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "base/executor.h"
#include "console/consolewidget.h"
#include "console/runners.h"

using namespace tvn;
using namespace tvn::console;

TEST(ConsoleOnOneThread, ScriptFromAJobDoesNotWaitForAFreeThread)
{
    ASSERT_TRUE(Executor::configure(1));
    QtConsoleWidget console(nullptr, ConsoleNamespace{});
    console.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return console.isReady(); }, 60000));
    ScriptRunner runner(console.kernel(), QStringLiteral("print('from the job')"));
    std::atomic<int> finished = 0;
    QObject::connect(&runner, &ScriptRunner::finished, [&] { ++finished; });
    Job *job = startJob(QStringLiteral("script"), [&](JobContext &) {
        runner.run();
        return QVariant();
    });
    QSignalSpy ended(job, &Job::ended);
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_EQ(finished, 1);
    console.waitUntilIdle();
    EXPECT_TRUE(console.toPlainText().contains(QStringLiteral("from the job\n")));
}

TEST(ConsoleOnOneThread, CtrlCStopsALoopThatHoldsTheOnlyThread)
{
    // The pool was fixed at one thread by the test above (or is fixed here when run alone).
    Executor::configure(1);
    ASSERT_EQ(Executor::threadCount(), 1u);
    QtConsoleWidget console(nullptr, ConsoleNamespace{});
    console.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return console.isReady(); }, 60000));
    // The loop says when it runs: the stop is meant for running code, and a loaded machine may
    // start it late.
    QTest::keyClicks(&console, QStringLiteral("exec(\"print('loop started')\\nwhile True: pass\")"));
    QTest::keyClick(&console, Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return console.toPlainText().contains(QStringLiteral("loop started\n")); }, 20000));
    ASSERT_TRUE(console.isBusy());
    // the loop never ends by itself: only the stop frees the thread
    QTest::keyClick(&console, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !console.isBusy(); }, 20000)) << "the loop still holds the thread";
    EXPECT_TRUE(console.toPlainText().contains(QStringLiteral("KeyboardInterrupt")));
    QTest::keyClicks(&console, QStringLiteral("print('alive')"));
    QTest::keyClick(&console, Qt::Key_Return);
    console.waitUntilIdle();
    EXPECT_TRUE(console.toPlainText().contains(QStringLiteral("alive\n")));
}
