// A long render of a shown figure runs as a job: the event loop turns, the progress dialog's
// Cancel stops it, the figure is the job's alone until it has stopped. The tests lower the
// threshold and slow the job down with its test step.
#include <atomic>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "base/executor.h"
#include "config/translationpack.h"
#include "plot/rcparams.h"
#include "plotcanvas/canvas.h"
#include "plotcanvas/navigationtoolbar.h"
#include "progresscancel.h"

using namespace tvn::plot;
using namespace tvn::plotcanvas;

namespace {

// A figure of 400 drawn values (a line and a scatter) shown in a canvas, drawn inline; every
// render after `goLong()` runs as a job.
struct Shown {
    FigurePtr fig = figure(QSizeF(4, 3), 100);
    Axes *ax;
    std::unique_ptr<FigureCanvas> canvas;
    std::vector<tvn::ErrorReport> reports;
    // the test step's calls, and whether one is in progress
    std::atomic<int> steps{0};
    std::atomic<bool> inStep{false};
    // a step holds the render until the job is cancelled or `release` is set (20 s at most)
    std::atomic<bool> release{false};
    const std::size_t threshold = renderJobThreshold();

    explicit Shown(bool show = true)
    {
        rc().resetToDefaults();
        tvn::setErrorReporter([this](const tvn::ErrorReport &r) { reports.push_back(r); });
        ax = fig->addAxes({0.1, 0.1, 0.85, 0.85});
        std::vector<double> x(200), y(200);
        for (int i = 0; i < 200; ++i) {
            x[i] = i;
            y[i] = (i * 37) % 101;
        }
        ax->plot(x, y);
        ax->scatter(x, y);
        canvas = std::make_unique<FigureCanvas>(fig);
        canvas->setResizeFigure(false);
        if (show) {
            canvas->show();
            canvas->draw();
        }
    }
    ~Shown()
    {
        setRenderJobThreshold(threshold);
        setRenderJobStepForTests(nullptr);
        tvn::setErrorReporter({});
        closeFigure(fig->number());
    }
    void goLong(bool slow)
    {
        setRenderJobThreshold(100);
        setRenderJobStepForTests(slow ? std::function<void()>([this] {
            ++steps;
            inStep = true;
            for (int i = 0; i < 2000 && !tvn::cancelRequested() && !release; ++i)
                QThread::msleep(10);
            inStep = false;
        })
                                      : std::function<void()>([this] { ++steps; }));
    }
};

}  // namespace

// The Cancel pressed in the progress of a long redraw keeps the image shown before, says nothing
// and leaves the figure free (the GUI thread renders it at once, no ThreadError); paints do not
// start the render again, the next change does. A first paint cancelled leaves an empty canvas.
// In English and in Chinese, where the progress has no catalogue entries and reads the same.
TEST(RenderJob, ACancelledRenderKeepsTheLastImageAndTheNextChangeDraws)
{
    struct Case {
        bool chinese;
        QString title, label, button;
    };
    for (const Case &c : {Case{false, "Drawing", "Drawing the figure ...", "Cancel"},
                          Case{true, "Drawing", "Drawing the figure ...", "Cancel"}}) {
        SCOPED_TRACE(c.chinese ? "Chinese" : "English");
        QTranslator zh;
        if (c.chinese) {
            ASSERT_TRUE(tvn::config::translationpack::install(zh));
        }
        Shown s;
        const QImage before = s.canvas->image();
        ASSERT_FALSE(before.isNull());
        QSignalSpy drawn(s.canvas.get(), &FigureCanvas::drawn);
        s.goLong(true);

        tvn::testing::ProgressCanceller canceller;
        const tvn::testing::SeenProgress &seen = canceller.seen();
        s.ax->setTitle("changed");
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen.clicked; }, 20000));
        QTest::qWait(30);
        EXPECT_EQ(seen.title, c.title);
        EXPECT_EQ(seen.label, c.label);
        EXPECT_EQ(seen.button, c.button);
        EXPECT_EQ(s.steps, 1);
        EXPECT_FALSE(s.inStep);
        EXPECT_FALSE(QApplication::activeModalWidget());
        EXPECT_EQ(drawn.count(), 0);
        EXPECT_EQ(s.canvas->image(), before);
        EXPECT_TRUE(s.reports.empty()) << s.reports[0].text.toStdString();
        EXPECT_NO_THROW(s.fig->renderImage());

        // paints show the last image and start nothing
        s.canvas->repaint();
        QTest::qWait(30);
        EXPECT_EQ(s.steps, 1);

        // the next change draws again, as a job that ends on its own
        s.release = true;
        s.ax->setTitle("changed again");
        ASSERT_TRUE(QTest::qWaitFor([&] { return drawn.count() == 1; }, 20000));
        EXPECT_EQ(s.steps, 2);
        EXPECT_NE(s.canvas->image(), before);
        EXPECT_TRUE(s.reports.empty());

        // a first paint of a long figure cancelled: nothing shown, nothing retried by paints
        s.release = false;
        FigureCanvas fresh(s.fig);
        fresh.setResizeFigure(false);
        tvn::testing::ProgressCanceller firstCanceller;
        const tvn::testing::SeenProgress &first = firstCanceller.seen();
        fresh.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.clicked; }, 20000));
        QTest::qWait(30);
        EXPECT_TRUE(fresh.image().isNull());
        fresh.repaint();
        QTest::qWait(30);
        EXPECT_EQ(s.steps, 3);
        EXPECT_TRUE(s.reports.empty());
        if (c.chinese)
            tvn::config::translationpack::remove(zh);
    }
}

// A render through the job gives the pixels the inline render gives, and a failure in it is
// reported as an inline failure is.
TEST(RenderJob, AJobRenderDrawsThePixelsOfTheInlineRender)
{
    Shown s;
    s.ax->setTitle("same");
    ASSERT_TRUE(s.canvas->draw());
    const QImage inlineImage = s.canvas->image();
    s.goLong(false);
    ASSERT_TRUE(s.canvas->draw());
    EXPECT_EQ(s.steps, 1);
    EXPECT_EQ(s.canvas->image(), inlineImage);

    struct Failing : Line2D {
        void draw(Renderer &) override { throw tvn::ValueError(QStringLiteral("cannot draw this")); }
    };
    s.ax->addArtist(std::make_shared<Failing>());
    EXPECT_FALSE(s.canvas->draw());
    EXPECT_EQ(s.steps, 2);
    ASSERT_EQ(s.reports.size(), 1u);
    EXPECT_EQ(s.reports[0].type, "ValueError");
    EXPECT_EQ(s.reports[0].text, "cannot draw this");
    EXPECT_EQ(s.canvas->image(), inlineImage);
}

// Clicks, keys and wheel turns sent to the canvas while the job renders reach none of the
// figure's callbacks; a resize then waits, and is drawn once the job is done.
TEST(RenderJob, InputDuringTheRenderReachesNothingAndAResizeIsDrawnAfter)
{
    Shown s;
    s.canvas->setResizeFigure(true);
    s.canvas->resize(400, 300);
    QTest::qWait(30);
    int presses = 0, keys = 0, scrolls = 0;
    s.canvas->mplConnect("button_press_event", [&](const MouseEvent &) { ++presses; });
    s.canvas->mplConnect("key_press_event", [&](const MouseEvent &) { ++keys; });
    s.canvas->mplConnect("scroll_event", [&](const MouseEvent &) { ++scrolls; });
    QSignalSpy drawn(s.canvas.get(), &FigureCanvas::drawn);
    s.goLong(true);

    bool sent = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!s.inStep)
            return;
        poll.stop();
        QTest::mouseClick(s.canvas.get(), Qt::LeftButton, {}, QPoint(200, 150));
        QTest::keyClick(s.canvas.get(), Qt::Key_A);
        QWheelEvent wheel(QPointF(200, 150), s.canvas->mapToGlobal(QPointF(200, 150)), {}, {0, 120}, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(s.canvas.get(), &wheel);
        s.canvas->resize(500, 350);
        sent = true;
        s.release = true;
    });
    poll.start();
    s.ax->setTitle("changed");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent && drawn.count() >= 2; }, 20000));
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(keys, 0);
    EXPECT_EQ(scrolls, 0);
    // the size waited for the job and was drawn after it
    EXPECT_DOUBLE_EQ(s.fig->sizeInches().width(), 5.0);
    EXPECT_DOUBLE_EQ(s.fig->sizeInches().height(), 3.5);
    EXPECT_EQ(s.canvas->image().size(), QSize(500, 350) * s.canvas->devicePixelRatioF());
    EXPECT_TRUE(s.reports.empty());

    // once drawn, the canvas takes clicks again
    QTest::mouseClick(s.canvas.get(), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_EQ(presses, 1);
}

// A window closed while its figure renders: the render stops, nothing crashes, and the figure
// is free for the GUI thread at once.
TEST(RenderJob, ClosingTheWindowDuringTheRenderStopsIt)
{
    Shown s;
    s.goLong(true);
    bool closed = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!s.inStep)
            return;
        poll.stop();
        s.canvas.reset();
        closed = true;
        EXPECT_FALSE(s.inStep);
        EXPECT_NO_THROW(s.fig->renderImage());
    });
    poll.start();
    s.ax->setTitle("changed");
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 20000));
    QTest::qWait(50);
    EXPECT_FALSE(QApplication::activeModalWidget());
    EXPECT_TRUE(s.reports.empty());
    s.ax->setTitle("after");
    EXPECT_NO_THROW(s.fig->renderImage());
}

// The tool bar's Save of a long figure writes it as a job under its own progress: cancelled,
// it writes no file and says nothing; left to end, the file is the figure.
TEST(RenderJob, TheToolbarSavesALongFigureAsAJob)
{
    struct Answers : tvn::widgets::UserDialogs {
        QString answer;
        QStringList said;
        QString saveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
        {
            return answer;
        }
        int critical(QWidget *, const QString &title, const QString &text, int buttons) override
        {
            said << title + ": " + text;
            return buttons;
        }
    };
    Shown s;
    QWidget window;
    auto *tb = new NavigationToolbar(s.canvas.get(), &window);
    window.show();
    auto dialogs = std::make_shared<Answers>();
    tb->dialogs = dialogs;
    QTemporaryDir dir;
    dialogs->answer = dir.filePath("long.png");
    rc().set("savefig.directory", QStringLiteral("~"));
    s.goLong(true);
    const auto clickSave = [&] { QTest::mouseClick(tb->widgetForAction(tb->actions()["save"]), Qt::LeftButton); };

    tvn::testing::ProgressCanceller canceller;
    const tvn::testing::SeenProgress &seen = canceller.seen();
    clickSave();
    EXPECT_TRUE(seen.clicked);
    EXPECT_EQ(seen.title, "Saving");
    EXPECT_EQ(seen.label, "Saving the figure ...");
    EXPECT_FALSE(QFileInfo::exists(dialogs->answer));
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "a temporary file was left";
    EXPECT_TRUE(dialogs->said.isEmpty()) << dialogs->said.join("\n").toStdString();
    EXPECT_EQ(rc().text("savefig.directory"), "~");

    s.release = true;
    clickSave();
    EXPECT_EQ(s.steps, 2);
    const QImage written(dialogs->answer);
    EXPECT_EQ(written.size(), QSize(400, 300));
    EXPECT_TRUE(dialogs->said.isEmpty()) << dialogs->said.join("\n").toStdString();
    EXPECT_EQ(rc().text("savefig.directory"), QFileInfo(dir.path()).absoluteFilePath());
}
