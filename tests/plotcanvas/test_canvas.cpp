// The canvas widget and the navigation tool bar driven by synthetic Qt events.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <future>

#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "base/executor.h"

#include "plot/legend.h"
#include "plot/rcparams.h"
#include "plotcanvas/canvas.h"
#include "plotcanvas/navigationtoolbar.h"
#include "plotcanvas/showwindow.h"

using namespace tvn::plot;
using namespace tvn::plotcanvas;

namespace {

// Drives a FigureCanvas with synthetic mouse and key events and checks what follows: drawn
// signals, the image, callbacks, error reports and axis limits. The canvas and toolbar tests start
// from Fixture, whose at() turns a data point into the widget pixel to click. Changes to artists
// only mark the figure stale and are drawn from the event loop, so tests spin it with qWait before
// counting, while draw() renders at once and returns whether it worked. The settings, the error
// reporter and the show handler are shared by the whole process, so tests reset them or put them
// back.
struct Fixture {
    // 4 x 3 inches at 100 dots per inch gives the 400 x 300 pixels the size checks expect.
    FigurePtr fig = figure(QSizeF(4, 3), 100);
    Axes *ax;
    std::unique_ptr<FigureCanvas> canvas;
    Fixture()
    {
        // Runs before the axes and line are made, so settings changed by an earlier test do not
        // reach them. The figure already exists here, built by its member initializer with
        // explicit size and resolution.
        rc().resetToDefaults();
        ax = fig->addAxes({0.1, 0.1, 0.9, 0.9});
        ax->plot({0, 10}, {0, 10});
        // Fixed limits make data positions and the expected limits after a zoom or pan known
        // numbers.
        ax->setXlim(0, 10);
        ax->setYlim(0, 10);
        canvas = std::make_unique<FigureCanvas>(fig);
        canvas->setResizeFigure(false);
        canvas->show();
        // Gives the test a finished image to start from. A spy created afterwards counts only the
        // redraws the test itself causes.
        canvas->draw();
    }
    // widget position of a data point of the axes
    QPoint at(double x, double y) const { return canvas->toWidget(ax->transData()->map({x, y})).toPoint(); }
};

struct Reports {
    std::vector<tvn::ErrorReport> got;
    Reports()
    {
        // The reporter holds this object's address, so a Reports must stay where it was built for
        // as long as it is installed.
        tvn::setErrorReporter([this](const tvn::ErrorReport &r) { got.push_back(r); });
    }
    // The destructor body runs before got is destroyed, so the installed reporter never refers to
    // a dead vector.
    ~Reports() { tvn::setErrorReporter({}); }
};

}  // namespace

TEST(Canvas, DrawIdleCoalescesAndEventsCarryDataCoordinates)
{
    Fixture f;
    EXPECT_EQ(f.canvas->size(), QSize(400, 300));
    QSignalSpy drawn(f.canvas.get(), &FigureCanvas::drawn);
    // All five changes happen before the event loop runs again, so they share one queued redraw.
    for (int i = 0; i < 5; ++i)
        f.ax->setTitle(QStringLiteral("t%1").arg(i));
    QTest::qWait(20);
    EXPECT_EQ(drawn.count(), 1);

    std::vector<QString> order;
    MouseEvent got;
    // This handler and the pick handler append to one list, which is what makes their relative
    // order visible.
    f.canvas->mplConnect("button_press_event", [&](const MouseEvent &e) {
        order.push_back("press");
        got = e;
    });
    f.ax->lines()[0]->setPicker(5.0);
    f.canvas->mplConnectPick([&](const PickEvent &p) { order.push_back("pick:" + p.artist->className()); });
    QTest::mouseClick(f.canvas.get(), Qt::LeftButton, {}, f.at(5, 5));
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], "pick:Line2D");  // picking runs before press handlers
    EXPECT_EQ(order[1], "press");
    EXPECT_EQ(got.inaxes, f.ax);
    EXPECT_EQ(got.button, 1);
    // at() rounds to whole pixels. With ten data units across the axes, half a pixel is about 0.02
    // units, well inside the tolerance.
    EXPECT_NEAR(*got.xdata, 5, 0.05);
    EXPECT_NEAR(*got.ydata, 5, 0.05);
    // display y grows upwards
    MouseEvent low = f.canvas->makeEvent("x", f.at(5, 1));
    EXPECT_LT(low.y, got.y);
    // a click away from the line picks nothing
    order.clear();
    QTest::mouseClick(f.canvas.get(), Qt::LeftButton, {}, f.at(8, 2));
    EXPECT_EQ(order, std::vector<QString>{"press"});

    QString key;
    // Key handlers receive the same MouseEvent type, with key holding a name such as "delete"
    // instead of a Qt key code.
    f.canvas->mplConnect("key_press_event", [&](const MouseEvent &e) { key = e.key; });
    f.canvas->setFocus();
    QTest::keyClick(f.canvas.get(), Qt::Key_Delete);
    EXPECT_EQ(key, "delete");
}

TEST(Canvas, ChangesToALineGiveOneRedrawOnTheGuiThread)
{
    Fixture f;
    QSignalSpy drawn(f.canvas.get(), &FigureCanvas::drawn);
    auto line = f.ax->lines()[0];
    line->setColor("r");
    line->setData({0, 5, 10}, {10, 0, 10});
    line->set("lw", 4);
    f.ax->xaxis().label().setText("x");
    // The stale mark is set at once by the changes above; the drawing that clears it waits for the
    // event loop.
    EXPECT_TRUE(f.fig->isStale());
    QTest::qWait(20);
    EXPECT_EQ(drawn.count(), 1);
    EXPECT_FALSE(line->isStale());

    // a mark from another thread is not drawn there: the redraw is queued to the canvas
    std::vector<QThread *> drawThreads;
    // Connected without a receiver object, the lambda runs in whichever thread emits drawn, so it
    // records where the drawing really took place.
    QObject::connect(f.canvas.get(), &FigureCanvas::drawn, [&] { drawThreads.push_back(QThread::currentThread()); });
    std::promise<void> done;
    tvn::Executor::post([line, &done] {
        line->setColor("b");
        done.set_value();
    });
    // Blocks this thread without running its event loop. A redraw queued by the worker therefore
    // cannot have run yet, and a drawing made in the worker would show in drawThreads.
    done.get_future().wait();
    EXPECT_TRUE(drawThreads.empty());
    QTest::qWait(20);
    EXPECT_EQ(drawThreads, std::vector<QThread *>{f.canvas->thread()});
}

TEST(Canvas, AFailingDrawIsReportedOnceAndTheCanvasGoesOn)
{
    struct Failing : Line2D {
        bool fail = true;
        void draw(Renderer &r) override
        {
            if (fail)
                throw tvn::ValueError(QStringLiteral("cannot draw this"));
            Line2D::draw(r);
        }
    };
    Fixture f;
    Reports reports;
    // Kept for comparison: a failed render must leave exactly these pixels on the canvas.
    const QImage good = f.canvas->image();
    auto failing = std::make_shared<Failing>();
    // Adding the artist makes the figure stale, so the wait below runs the first failing redraw.
    f.ax->addArtist(failing);
    QSignalSpy drawn(f.canvas.get(), &FigureCanvas::drawn);
    QTest::qWait(20);
    ASSERT_EQ(reports.got.size(), 1u);
    EXPECT_EQ(reports.got[0].type, "ValueError");
    EXPECT_EQ(reports.got[0].text, "cannot draw this");
    EXPECT_TRUE(reports.got[0].where.startsWith("draw figure"));
    // the same failure on later redraws and paints is not shown again; the last image stays
    for (int i = 0; i < 3; ++i) {
        f.ax->setTitle(QStringLiteral("t%1").arg(i));
        f.canvas->repaint();
        QTest::qWait(5);
    }
    // A direct draw() also catches the error and returns false, and it counts as the same failure,
    // so no second report comes.
    EXPECT_FALSE(f.canvas->draw());
    EXPECT_EQ(reports.got.size(), 1u);
    EXPECT_EQ(drawn.count(), 0);
    EXPECT_EQ(f.canvas->image(), good);

    failing->fail = false;
    // The figure cannot notice a change to the plain fail flag. Setting the color marks it stale
    // and so brings the redraw.
    failing->setColor("g");
    QTest::qWait(20);
    EXPECT_EQ(drawn.count(), 1);
    EXPECT_NE(f.canvas->image(), good);
    // after a good drawing a new failure is news again
    failing->fail = true;
    // No stale mark is needed here, because draw() renders whether or not anything changed.
    EXPECT_FALSE(f.canvas->draw());
    EXPECT_EQ(reports.got.size(), 2u);
}

TEST(Canvas, AThrowingEventCallbackIsReportedAndTheOthersStillRun)
{
    Fixture f;
    Reports reports;
    int ran = 0;
    f.canvas->mplConnect("button_press_event", [](const MouseEvent &) { throw tvn::KeyError("'line1'"); });
    f.canvas->mplConnect("button_press_event", [&](const MouseEvent &) { ++ran; });
    QTest::mouseClick(f.canvas.get(), Qt::LeftButton, {}, f.at(5, 5));
    EXPECT_EQ(ran, 1);
    ASSERT_EQ(reports.got.size(), 1u);
    EXPECT_EQ(reports.got[0].type, "KeyError");
    // For a callback the report's place is the event name, where a failed render gives a text
    // starting with "draw figure".
    EXPECT_EQ(reports.got[0].where, "button_press_event");
}

TEST(Canvas, DraggedLegendKeepsAnAxesFractionPair)
{
    Fixture f;
    f.ax->lines()[0]->setLabel("line");
    Legend *lg = f.ax->legend();
    lg->setLoc("upper left");
    lg->setDraggable(true);
    f.canvas->draw();
    const Bbox before = lg->windowExtent();
    // The centre of the legend box, converted from figure to widget coordinates, so the press
    // surely lands on the legend.
    const QPoint start = f.canvas->toWidget({(before.x0 + before.x1) / 2, (before.y0 + before.y1) / 2}).toPoint();
    QTest::mousePress(f.canvas.get(), Qt::LeftButton, {}, start);
    QTest::mouseMove(f.canvas.get(), start + QPoint(40, 30));
    QTest::mouseRelease(f.canvas.get(), Qt::LeftButton, {}, start + QPoint(40, 30));
    // The drag replaces the named location "upper left" with a list of numbers.
    ASSERT_EQ(lg->loc().typeId(), QMetaType::QVariantList);
    f.canvas->draw();
    const Bbox after = lg->windowExtent();
    EXPECT_NEAR(after.x0 - before.x0, 40, 1.5);
    EXPECT_NEAR(after.y0 - before.y0, -30, 1.5);  // down on screen is down in the figure
}

TEST(Canvas, ADraggableLegendIsOfferedToPickHandlersAndAPlainOneIsNot)
{
    Fixture f;
    f.ax->lines()[0]->setLabel("line");
    Legend *lg = f.ax->legend();
    lg->setLoc("upper left");
    f.canvas->draw();
    std::vector<ArtistPtr> picked;
    f.canvas->mplConnectPick([&](const PickEvent &e) { picked.push_back(e.artist); });
    const Bbox box = lg->windowExtent();
    const QPoint on = f.canvas->toWidget({(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2}).toPoint();
    QTest::mouseClick(f.canvas.get(), Qt::LeftButton, {}, on);
    EXPECT_TRUE(picked.empty());
    // The only change between two clicks on the same pixel, so the pick can come from nothing
    // else.
    lg->setDraggable(true);
    QTest::mouseClick(f.canvas.get(), Qt::LeftButton, {}, on);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].get(), lg);
}

TEST(Canvas, AFollowingCanvasTakesEveryNewFigureSizeAndKeepsItsOwnersUntilThen)
{
    Fixture f;
    f.canvas->followFigureSize(100);
    EXPECT_EQ(f.canvas->size(), QSize(400, 300));
    // The widget follows at once, with no event loop turn: 6 x 2.5 inches at 100 pixels per inch
    // is 600 x 250.
    f.fig->setSizeInches(6, 2.5);
    EXPECT_EQ(f.canvas->size(), QSize(600, 250));
    // an owner's own size (a strip below the figure) stands through other changes
    f.canvas->setFixedSize(600, 270);
    f.ax->setXlim(0, 5);
    f.canvas->draw();
    EXPECT_EQ(f.canvas->size(), QSize(600, 270));
    // and the figure keeps its size: the widget does not resize it
    EXPECT_EQ(f.fig->sizeInches(), QSizeF(6, 2.5));
    // A new figure size overrides even the fixed 600 x 270 set by the owner.
    f.fig->setSizeInches(4, 3);
    EXPECT_EQ(f.canvas->size(), QSize(400, 300));
}

TEST(Canvas, ToolbarZoomBackHomeAndPan)
{
    Fixture f;
    NavigationToolbar tb(f.canvas.get());
    ASSERT_EQ(tb.actions().size(), 7u);
    tb.zoom();
    EXPECT_EQ(tb.mode(), "zoom rect");
    EXPECT_TRUE(tb.actions()["zoom"]->isChecked());
    // Dragging from (2, 2) to (4, 6) makes those corners the new limits, x from 2 to 4 and y up to
    // 6.
    QTest::mousePress(f.canvas.get(), Qt::LeftButton, {}, f.at(2, 2));
    QTest::mouseMove(f.canvas.get(), f.at(4, 6));
    QTest::mouseRelease(f.canvas.get(), Qt::LeftButton, {}, f.at(4, 6));
    EXPECT_NEAR(f.ax->xlim().first, 2, 0.05);
    EXPECT_NEAR(f.ax->xlim().second, 4, 0.05);
    EXPECT_NEAR(f.ax->ylim().second, 6, 0.05);
    tb.back();
    // Compared exactly, unlike the zoomed limits: going back restores the earlier view instead of
    // deriving it from pixels.
    EXPECT_EQ(f.ax->xlim(), std::make_pair(0.0, 10.0));
    tb.forward();
    EXPECT_NEAR(f.ax->xlim().first, 2, 0.05);
    tb.home();
    EXPECT_EQ(f.ax->xlim(), std::make_pair(0.0, 10.0));

    // Switching to pan also ends zoom mode, so its button is no longer checked.
    tb.pan();
    EXPECT_EQ(tb.mode(), "pan/zoom");
    EXPECT_FALSE(tb.actions()["zoom"]->isChecked());
    QTest::mousePress(f.canvas.get(), Qt::LeftButton, {}, f.at(5, 5));
    QTest::mouseMove(f.canvas.get(), f.at(6, 5));
    QTest::mouseRelease(f.canvas.get(), Qt::LeftButton, {}, f.at(6, 5));
    // The data point grabbed at 5 stays under the pointer as it moves one unit right, so 0 to 10
    // becomes -1 to 9.
    EXPECT_NEAR(f.ax->xlim().first, -1, 0.05);  // dragging right moves the view left
    EXPECT_NEAR(f.ax->xlim().second, 9, 0.05);
    EXPECT_TRUE(tb.locLabel()->text().startsWith("x="));
    EXPECT_TRUE(NavigationToolbar::fileFilters().contains("Portable Network Graphics (*.png)"));
}

// The save button asks where, starting in the remembered folder on PNG, writes the file and
// remembers its folder; a file that cannot be written is said in an error box.
TEST(Canvas, ToolbarSaveAsksWritesAndRemembersTheFolder)
{
    // Replaces the real dialogs, which would block the test, and logs each call as one line in
    // asked.
    struct Asked : tvn::widgets::UserDialogs {
        QStringList asked;
        QString answer;
        QString saveFileName(QWidget *, const QString &caption, const QString &dir, const QString &filter,
                             const QString &selected) override
        {
            // Filters are joined by ";;", so three filters contain two separators and the count
            // plus one gives 3.
            asked << caption + " | " + dir + " | " + selected + " | " + QString::number(filter.count(";;") + 1);
            return answer;
        }
        int critical(QWidget *, const QString &title, const QString &text, int buttons) override
        {
            asked << title + ": " + text;
            return buttons;
        }
    };
    Fixture f;
    QWidget window;
    // The window owns the tool bar and is declared after the fixture, so both go before the canvas
    // they work on.
    auto *tb = new NavigationToolbar(f.canvas.get(), &window);
    window.show();
    auto dialogs = std::make_shared<Asked>();
    tb->dialogs = dialogs;
    QTemporaryDir dir;
    tvn::plot::rc().set("savefig.directory", dir.path());
    auto clickSave = [&] {
        QWidget *button = tb->widgetForAction(tb->actions()["save"]);
        // A failed ASSERT returns from this lambda only, not from the test.
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    const QString start = "Choose a filename to save to | " + QDir(dir.path()).filePath("image.png") +
                          " | Portable Network Graphics (*.png) | " +
                          QString::number(NavigationToolbar::fileFilters().size());

    clickSave();  // cancelled: nothing written
    EXPECT_EQ(dialogs->asked, QStringList{start});
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    QTemporaryDir other;
    dialogs->asked.clear();
    dialogs->answer = other.filePath("shot.png");
    clickSave();
    // The question still starts in the first folder, since the cancelled save did not change the
    // remembered one.
    EXPECT_EQ(dialogs->asked, QStringList{start});
    EXPECT_TRUE(QFileInfo(other.filePath("shot.png")).size() > 0);
    EXPECT_EQ(tvn::plot::rc().text("savefig.directory"), QFileInfo(other.path()).absoluteFilePath());

    dialogs->asked.clear();
    // The parent folders do not exist, so writing fails after the question and the log gets a
    // second line, the error.
    dialogs->answer = other.filePath("no/such/folder/shot.png");
    clickSave();
    ASSERT_EQ(dialogs->asked.size(), 2);
    EXPECT_TRUE(dialogs->asked[1].startsWith("Error saving file: ")) << dialogs->asked[1].toStdString();
    // Both temporary folders are removed when the test ends, so the shared setting must not keep
    // pointing at one.
    tvn::plot::rc().set("savefig.directory", QStringLiteral("~"));
}

TEST(ShowWindow, ShowWaitsForTheWindowAndDrawsTheFigure)
{
    tvn::plotcanvas::installShowHandler();
    auto fig = tvn::plot::figure();
    fig->addSubplot(1, 1, 1)->plot(std::vector<double>{0, 1}, std::vector<double>{1, 0});
    bool sawCanvas = false;
    // While show waits, the modal window is up with the figure's canvas; closing it ends show.
    QTimer::singleShot(0, [&] {
        // Queued before show() is called, this runs inside the event loop in which show() waits.
        QWidget *window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        auto *canvas = window->findChild<tvn::plotcanvas::FigureCanvas *>();
        sawCanvas = canvas && canvas->figure() == fig && !canvas->image().isNull();
        window->close();
    });
    // Returns only after the window has closed, so sawCanvas is set by then and the captured
    // locals are still alive.
    tvn::plot::show(fig);
    EXPECT_TRUE(sawCanvas);
    tvn::plot::setShowHandler({});
    tvn::plot::show(fig);  // without a handler: nothing, no wait
    tvn::plot::closeFigure(fig->number());
}
