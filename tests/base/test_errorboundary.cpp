/*
 * Checks how tvn::guarded turns whatever a body throws into one ErrorReport for the installed
 * reporter, and returns false for a throw and true otherwise. The reporter is state shared by all
 * the tests here, so each one installs its own and clears it at the end. Reports raised on a
 * worker thread are queued and arrive once the application thread runs its event loop.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include <QCoreApplication>
#include <QThread>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "base/executor.h"

namespace tvn::other {
// An error kind declared in another layer.
class AttributeError : public tvn::Error {
public:
    using Error::Error;
};
}  // namespace tvn::other

namespace {

// The reporter captures this, so the object must stay in place while installed. Two must not
// overlap: the first destroyed would clear the other's reporter.
struct Collect {
    std::vector<tvn::ErrorReport> reports;
    std::vector<QThread *> threads;
    Collect()
    {
        tvn::setErrorReporter([this](const tvn::ErrorReport &r) {
            reports.push_back(r);
            threads.push_back(QThread::currentThread());
        });
    }
    ~Collect() { tvn::setErrorReporter({}); }
};

}  // namespace

TEST(ErrorBoundary, GuardedReportsEachKindOnceWithTypeAndText)
{
    struct Case {
        std::function<void()> body;
        const char *type;
        const char *text;
    };
    // Error kinds lose their namespace in the type, even one from tvn::other, while standard
    // exceptions keep "std::". bad_array_new_length derives from bad_alloc yet must keep its own
    // name.
    const std::vector<Case> cases = {
        {[] { throw tvn::ValueError(QStringLiteral("bad value")); }, "ValueError", "bad value"},
        {[] { throw tvn::KeyError("missing"); }, "KeyError", "missing"},
        {[] { throw tvn::other::AttributeError("no attribute"); }, "AttributeError", "no attribute"},
        {[] { throw std::runtime_error("plain"); }, "std::runtime_error", "plain"},
        {[] { throw std::bad_alloc(); }, "std::bad_alloc",
         "not enough memory: this needs more memory than the machine can give now"},
        {[] { throw std::bad_array_new_length(); }, "std::bad_array_new_length",
         "not enough memory: this needs more memory than the machine can give now"},
        {[] { throw 42; }, "unknown", "an exception of unknown type"},
    };
    for (const Case &c : cases) {
        // A fresh collector for each case makes the count of 1 below belong to that case alone.
        Collect got;
        EXPECT_FALSE(tvn::guarded(QStringLiteral("Open Table"), c.body));
        ASSERT_EQ(got.reports.size(), 1u) << c.type;
        EXPECT_EQ(got.reports[0].where, QStringLiteral("Open Table"));
        EXPECT_EQ(got.reports[0].type, QString::fromUtf8(c.type));
        EXPECT_EQ(got.reports[0].text, QString::fromUtf8(c.text));
    }
    Collect none;
    EXPECT_TRUE(tvn::guarded(QStringLiteral("fine"), [] {}));
    EXPECT_TRUE(none.reports.empty());
}

TEST(ErrorBoundary, ReportsFromAWorkerReachTheReporterOnTheApplicationThread)
{
    Collect got;
    std::atomic<bool> done = false;
    tvn::Executor::post([&done] {
        tvn::guarded(QStringLiteral("job"), [] { throw tvn::IOError("disk full"); });
        done = true;
    });
    // Yielding runs no event loop, so the queued report cannot arrive before the emptiness check.
    while (!done)
        QThread::yieldCurrentThread();
    EXPECT_TRUE(got.reports.empty());  // queued, not called on the worker
    QCoreApplication::processEvents();
    ASSERT_EQ(got.reports.size(), 1u);
    EXPECT_EQ(got.reports[0].text, QStringLiteral("disk full"));
    EXPECT_EQ(got.threads[0], QCoreApplication::instance()->thread());
}

TEST(ErrorBoundary, AFailingReporterDoesNotEscape)
{
    tvn::setErrorReporter([](const tvn::ErrorReport &) { throw std::runtime_error("reporter broke"); });
    EXPECT_FALSE(tvn::guarded(QStringLiteral("draw"), [] { throw std::logic_error("x"); }));
    // No Collect clears this throwing reporter, so it would otherwise stay installed for later
    // tests.
    tvn::setErrorReporter({});
}
