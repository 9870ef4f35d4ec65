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
