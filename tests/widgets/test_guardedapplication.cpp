// The application's last net: what escapes a slot or an event handler run from the event loop is
// reported once and the loop goes on. This test has its own main, so that the application object
// is the guarded one the launcher uses.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include <QAction>
#include <QEvent>
#include <QTimer>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "widgets/actionbinder.h"
#include "widgets/guardedapplication.h"

namespace {

struct Collect {
    std::vector<tvn::ErrorReport> reports;
    Collect()
    {
        tvn::setErrorReporter([this](const tvn::ErrorReport &r) { reports.push_back(r); });
    }
    ~Collect() { tvn::setErrorReporter({}); }
};

// Throws from its own event handler for user events.
class Throwing : public QObject {
public:
    int handled = 0;
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("handler broke");
        if (e->type() == QEvent::User + 1) {
            ++handled;
            return true;
        }
        return QObject::event(e);
    }
};

}  // namespace

TEST(GuardedApplication, SlotFailuresFromTheLoopAreReportedAndTheLoopGoesOn)
{
    Collect collect;
    QObject context;
    context.setObjectName(QStringLiteral("context"));
    int after = 0;
    // A queued slot, a timer's slot and a second queued slot behind them: the first two throw.
    QMetaObject::invokeMethod(
        &context, [] { throw tvn::ValueError(QStringLiteral("queued slot broke")); }, Qt::QueuedConnection);
    QTimer::singleShot(0, &context, [] { throw tvn::KeyError(QStringLiteral("'timer'")); });
    QMetaObject::invokeMethod(
        &context, [&] { ++after; }, Qt::QueuedConnection);
    QTimer::singleShot(20, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();

    EXPECT_EQ(after, 1);
    ASSERT_EQ(collect.reports.size(), 2u);
    EXPECT_EQ(collect.reports[0].type, "ValueError");
    EXPECT_EQ(collect.reports[0].text, "queued slot broke");
    EXPECT_EQ(collect.reports[0].where, "context");
    EXPECT_EQ(collect.reports[1].type, "KeyError");
}

TEST(GuardedApplication, AnEventHandlerThatThrowsLeavesTheEventUnhandled)
{
    Collect collect;
    Throwing target;
    QEvent broken(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &broken));
    QEvent fine(QEvent::Type(QEvent::User + 1));
    EXPECT_TRUE(QCoreApplication::sendEvent(&target, &fine));
    EXPECT_EQ(target.handled, 1);
    ASSERT_EQ(collect.reports.size(), 1u);
    EXPECT_EQ(collect.reports[0].where, "event");
    EXPECT_EQ(collect.reports[0].text, "handler broke");
}

// The action binder reports under the action's name before the net is reached.
class Window : public QObject {
    Q_OBJECT
public:
    int toggled = -1;
public slots:
    void fail() { throw tvn::IndexError(QStringLiteral("index out of range")); }
    void toggle(bool checked) { toggled = checked; }
};

TEST(ActionBinder, SlotsRunInsideTheBoundaryAndAMissingSlotBindsNothing)
{
    Collect collect;
    Window window;
    QAction failing, toggling, missing;
    toggling.setCheckable(true);
    EXPECT_THROW(
        tvn::widgets::bindActionSlots(&window, {{&toggling, "toggle", "Toggle"}, {&missing, "absent", "Absent"}}),
        tvn::KeyError);
    toggling.trigger();
    EXPECT_EQ(window.toggled, -1);
    toggling.setChecked(false);

    tvn::widgets::bindActionSlots(&window, {{&failing, "fail", "Fail"}, {&toggling, "toggle", "Toggle"}});
    failing.trigger();
    toggling.trigger();
    EXPECT_EQ(window.toggled, 1);
    ASSERT_EQ(collect.reports.size(), 1u);
    EXPECT_EQ(collect.reports[0].where, "Fail");
    EXPECT_EQ(collect.reports[0].type, "IndexError");
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    tvn::widgets::GuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "test_guardedapplication.moc"
