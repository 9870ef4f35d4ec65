/*
 * Exercises the shell's small widgets and their text helpers: a header with a tickable box, drops
 * and drags turned into text, the status line, and an animated splash panel. Static helpers are
 * called directly with literal input, while widgets get synthetic mouse events and are judged by
 * their signals or visible state. No state passes between the tests, as each builds its own
 * objects. The widget tests need a QApplication to exist before they run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QMovie>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include "shell/shellviews.h"
#include "shell/splashpanel.h"

using namespace tvn::shell;

TEST(CheckBoxHeader, BoxOffsetAndToggling)
{
    // The values fit (height - 20) / 2 cut toward zero: 25 gives 2.5 and so 2, 15 gives -2.5 and
    // so -2, where rounding down would give -3.
    EXPECT_EQ(CheckBoxHeader::yOffsetFor(30), 5);
    EXPECT_EQ(CheckBoxHeader::yOffsetFor(25), 2);
    EXPECT_EQ(CheckBoxHeader::yOffsetFor(15), -2);

    QStandardItemModel model(2, 3);
    QTableView view;
    auto *header = new CheckBoxHeader;
    // The view becomes the header's parent and deletes it, so the test must not.
    view.setHorizontalHeader(header);
    view.setModel(&model);
    view.resize(400, 200);
    view.show();
    // Pins the box's top edge at y = 2 whatever header height the style picks; the presses at y =
    // 10 and y = 2 below rely on it.
    header->_y_offset = 2;
    QSignalSpy spy(header, &CheckBoxHeader::checksignal);
    auto press = [header](QPoint p) {
        QMouseEvent ev(QEvent::MouseButtonPress, QPointF(p), QPointF(header->mapToGlobal(p)), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers before it returns, so the signal count can be read without running
        // the event loop.
        QApplication::sendEvent(header->viewport(), &ev);
        QMouseEvent rel(QEvent::MouseButtonRelease, QPointF(p), QPointF(header->mapToGlobal(p)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &rel);
    };
    const int x0 = header->sectionPosition(0);
    press({x0 + 10, 10});
    press({x0 + 10, 10});
    press({x0, 10});      // on the left edge: no toggle
    press({x0 + 10, 2});  // on the top edge: no toggle
    // Two of the four presses count. The assertion must stop the test on a shorter list, since the
    // next lines index into it.
    ASSERT_EQ(spy.size(), 2);
    EXPECT_TRUE(spy[0][0].toBool());
    EXPECT_FALSE(spy[1][0].toBool());
}

TEST(myTreeWidget, DropTextBecomesPaths)
{
    // Windows paths lose the slash before the drive letter, Linux paths keep theirs as the root.
    // Where text has line breaks, what follows the last one is dropped: the empty tail of an
    // address list, but also "second".
    struct Case {
        const char *text, *system;
        QStringList expected;
    } cases[] = {
        {"file:///C:/data/a.abf", "Windows", {"C:/data/a.abf"}},
        {"file:///home/u/a.abf\r\nfile:///home/u/b.abf\r\n", "Linux", {"/home/u/a.abf", "/home/u/b.abf"}},
        {"first\nsecond", "Linux", {"first"}},
        {"plain words", "Linux", {"plain words"}},
        {"file:///Users/u/a.abf\n", "Darwin", {}},
        // addresses are decoded, other text is not
        {"file:///home/u/%E8%AE%B0%E5%BD%95%201.abf\r\n", "Linux", {QString::fromUtf8("/home/u/记录 1.abf")}},
        {"file:///C:/data/run%201.abf", "Windows", {"C:/data/run 1.abf"}},
        {"plain 100%20 words", "Linux", {"plain 100%20 words"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(myTreeWidget::dropPaths(c.text, c.system), c.expected) << c.text;
}

TEST(myTableView, CurrentRowAndDragText)
{
    QStandardItemModel model(3, 2);
    myTableView view;
    EXPECT_EQ(view.objectName(), "itemtable");
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    EXPECT_EQ(view.currentRow(), -1);
    view.selectRow(2);
    EXPECT_EQ(view.currentRow(), 2);
    EXPECT_EQ(myTableView::dragText({{"rootItem", "Folder1"}, {"childItem", "Data"}, {"ItemName", "Data1"}}),
              "Folder1,Data,Data1");
    // Without an item name the result is empty, not a partial "Folder1,Data".
    EXPECT_TRUE(myTableView::dragText({{"rootItem", "Folder1"}, {"childItem", "Data"}}).isEmpty());
}

#include "shell/processmonitor.h"

TEST(StatusLine, TextFormatAndLiveReadings)
{
    // 536870912 bytes / 1024 / 1024 = 512.
    EXPECT_EQ(tvn::shell::statusText(12.5, 536870912ULL, 6.25), "CPU:12.5% | Memory: 512M (6.25%)");
    EXPECT_EQ(tvn::shell::statusText(0.0, 0, 0.0), "CPU:0.0% | Memory: 0M (0.00%)");
    tvn::shell::ProcessMonitor monitor;
    EXPECT_GT(monitor.memory_info().rss, 1024u * 1024u);
    const double share = monitor.memory_percent();
    EXPECT_GT(share, 0.0);
    EXPECT_LT(share, 100.0);
    EXPECT_GE(monitor.cpu_percent(), 0.0);
}

TEST(SplashPanel, PlaysItsAnimationOnTopAndIgnoresTheMouse)
{
    auto *movie = new QMovie(QStringLiteral(":/splash/splash.gif"));
    ASSERT_TRUE(movie->isValid()) << "the animation is a resource the image plugins read";
    SplashPanel splash(movie);
    // As parent, the panel deletes the movie, so this raw pointer stays valid until the panel
    // goes.
    EXPECT_EQ(movie->parent(), &splash);
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(splash.font().bold());
    EXPECT_EQ(splash.font().pointSize(), 14);
    splash.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return movie->currentFrameNumber() >= 2; }, 3000));
    QApplication::processEvents();
    EXPECT_EQ(splash.pixmap().toImage(), movie->currentPixmap().toImage()) << "each frame replaces the picture";
    QTest::mouseClick(&splash, Qt::LeftButton);
    QTest::mouseDClick(&splash, Qt::LeftButton);
    EXPECT_TRUE(splash.isVisible()) << "a click does not take the panel away";

    QWidget window;
    window.show();
    splash.finish(&window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !splash.isVisible(); }, 3000));
    EXPECT_EQ(movie->state(), QMovie::NotRunning) << "a finished panel wakes nothing";
    const int frame = movie->currentFrameNumber();
    // qWait keeps handling events, unlike a plain sleep, so a movie still running could advance
    // here and be noticed.
    QTest::qWait(300);
    EXPECT_EQ(movie->currentFrameNumber(), frame);
    splash.show();
    EXPECT_EQ(movie->state(), QMovie::Running) << "shown again, it plays again";
}
