/*
 * Drives the trace window as a user would and reads back its widgets, its mask or its pixels. A
 * test normally creates a window, loads a recording with setmodel, which draws the first channel
 * and places cursors and level lines, and then moves cursors, picks tree rows, triggers actions or
 * plays. The stub window records slot calls and notices, and recorded dialogs stand in for message
 * boxes. Tests that close a window or switch the language flush posted events themselves, because
 * no event loop runs between their statements.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "base/errors.h"
#include "config/translationpack.h"
#include "project/projecttree.h"
#include "trace/tracebench.h"
#include "tracefixture.h"

using namespace tvn;
using namespace tvn::config;
using namespace tvn::project;
using namespace tvn::widgets;
using namespace tvn::trace;
using namespace tvn::trace::testing;

namespace {

// S1{C1,C2}, S2{C1,C2} at 10 kHz, 127000 samples (0 to 12.6999 s).
std::shared_ptr<TvnSamData> twoSweeps()
{
    return recording({{"S1", {"C1", "C2"}}, {"S2", {"C1", "C2"}}}, 10000, 127000);
}

// Finds a row by its text: the sweep's own row when no channel is named, otherwise the channel
// below it. Returns null when nothing matches, so a misspelt name gives no row rather than a wrong
// one.
QTreeWidgetItem *treeItem(Tracewindow &w, const QString &sweep, const QString &channel = {})
{
    for (int i = 0; i < w.treeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem *s = w.treeWidget->topLevelItem(i);
        if (s->text(0) != sweep)
            continue;
        if (channel.isEmpty())
            return s;
        for (int k = 0; k < s->childCount(); ++k)
            if (s->child(k)->text(0) == channel)
                return s->child(k);
    }
    return nullptr;
}

// Shows a window for one test and deletes it at the end. The window lives on the heap because it
// deletes itself on close; a stack object would then be destroyed twice.
struct Window {
    TracebenchStub *w = new TracebenchStub;
    // Declared after the pointer it is initialised from, since members are built in declaration
    // order. It turns null when the window is deleted by someone else.
    QPointer<TracebenchStub> guard{w};
    Window()
    {
        // A fixed size, so that tests that look at pixels have the same room to work with.
        w->resize(900, 600);
        w->show();
    }
    ~Window()
    {
        // Skipped when the window is already gone, for instance after a close.
        if (guard)
            delete w;
    }
    TracebenchStub *operator->() { return w; }
};

}  // namespace

// The table of actions is the reference: the tool bars, the container and the window's own action
// list are each compared with it, so adding or moving a row changes the counts expected here.
TEST(Tracewindow, ConstructionBuildsTheActionTableAndBindsItOnTheFinalClass)
{
    TracebenchStub w;
    EXPECT_EQ(w.skinstyle, "blue");
    EXPECT_EQ(w.size(), QSize(600, 420));
    EXPECT_TRUE(w.testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(w.property("widgettype").toString(), "RawDataFigure");
    EXPECT_THROW(w.rootitem(), KeyError);
    EXPECT_EQ(w.statusbar->objectName(), "statusbar");
    EXPECT_TRUE(w.statusbar->progressbar->isHidden());
    EXPECT_EQ(w.toolBarAnalysis->objectName(), "Analysis");
    EXPECT_EQ(w.toolBarAnalysis->windowTitle(), "Analysis");
    EXPECT_EQ(w.toolBarArea(w.toolBarAnalysis), Qt::RightToolBarArea);
    EXPECT_EQ(w.toolBarAnalysis->minimumSize(), QSize(40, 40));

    const QList<TraceActionRow> &rows = traceActionTable();
    ASSERT_EQ(rows.size(), 24);
    QStringList inMain, inAnalysis, keys;
    for (QAction *a : w.toolBar->actions())
        inMain << a->objectName();
    for (QAction *a : w.toolBarAnalysis->actions())
        inAnalysis << a->objectName();
    // Walks the container in its own order, which has to be the table's order and not an
    // alphabetical one for the comparison below to hold.
    for (auto it = w.actioncontainer.begin(); it != w.actioncontainer.end(); ++it)
        keys << it.key();
    QStringList expected;
    for (const TraceActionRow &row : rows)
        expected << row.name;
    // The first 16 rows go to the main tool bar and the other 8 to the analysis bar, each in table
    // order.
    EXPECT_EQ(inMain, expected.mid(0, 16));
    EXPECT_EQ(inAnalysis, expected.mid(16));
    EXPECT_EQ(keys, expected);
    for (const TraceActionRow &row : rows) {
        QAction *a = w.actioncontainer.value(row.name);
        EXPECT_EQ(a->text(), row.text);
        EXPECT_EQ(a->toolTip(), row.text);
        EXPECT_FALSE(a->isCheckable());
        EXPECT_EQ(a->icon().isNull(), row.icon == nullptr) << row.name;
        // Both sides are true for actions without a shortcut, so this allows a shortcut on
        // actionbringcursors alone.
        EXPECT_EQ(a->shortcut().isEmpty(), QByteArray(row.name) != "actionbringcursors") << row.name;
        EXPECT_TRUE(w.actions().contains(a)) << "the window holds the action, so shortcuts reach it";
    }
    EXPECT_EQ(w.actioncontainer.value("actionbringcursors")->shortcut(), QKeySequence("Ctrl+L"));
    // The trailing space belongs to the text; the language test further down expects it as well.
    EXPECT_EQ(w.actioncontainer.value("actiontomusic")->text(), "ToMusic ");

    // Each viewer action calls its slot once; the window's own call the window.
    for (const TraceActionRow &row : rows)
        w.actioncontainer.value(row.name)->trigger();
    // All 24 actions are triggered. 18 of them are recorded as slot calls, each under its own key,
    // which leaves six that the window handles itself.
    EXPECT_EQ(w.calls.size(), 18);
    for (auto it = w.calls.begin(); it != w.calls.end(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    EXPECT_EQ(w.notices.size(), 5) << "window actions without data answer with a notice";
}

// Slots are looked up while the window is built, so a class that lacks one fails here, with the
// slot's name in the message, and not at the first click on its button.
TEST(Tracewindow, AMissingSlotFailsConstructionNamingIt)
{
    try {
        StubWithoutMusic w;
        FAIL() << "constructed without tomusic";
    } catch (const KeyError &e) {
        EXPECT_TRUE(QString(e.what()).contains("tomusic")) << e.what();
    }
}

TEST(Tracewindow, StyleComesFromTheParent)
{
    QWidget dark;
    // Set before the window is built, since the style is read from the parent during construction.
    // A parent without the property gives the default, blue.
    dark.setProperty("skinstyle", "dark");
    // Owned by the parent widget, which deletes it at the end of the test.
    auto *w = new TracebenchStub(&dark);
    EXPECT_EQ(w->skinstyle, "dark");
    QWidget plain;
    auto *v = new TracebenchStub(&plain);
    EXPECT_EQ(v->skinstyle, "blue");
}

TEST(Tracewindow, SetmodelShowsTheFirstChannelWithCursorsAndMask)
{
    Window w;
    w->setmodel(twoSweeps());
    ASSERT_EQ(w->treeWidget->topLevelItemCount(), 2);
    EXPECT_TRUE(w->treeWidget->isHeaderHidden());
    EXPECT_TRUE(treeItem(*w.w, "S2")->isExpanded());
    // The current row has to be the channel and not its sweep, because only a channel row names
    // something to draw.
    EXPECT_EQ(w->treeWidget->currentItem(), treeItem(*w.w, "S1", "C1"));
    EXPECT_EQ(w->currentview, SweepChannel("S1", "C1"));
    EXPECT_EQ(w->statusbar->currentMessage(), "idle");
    EXPECT_EQ(w->slider->minimum(), 0);
    EXPECT_EQ(w->slider->maximum(), 12) << "whole seconds of 0 to 12.7 s";
    EXPECT_EQ(w->ptr, 0);
    EXPECT_TRUE(w->treeWidget->toolTip().contains("filename : a.dat"));
    EXPECT_TRUE(w->treeWidget->toolTip().contains("&lt;b&gt;x&lt;/b&gt;")) << "file texts are not markup";

    ASSERT_TRUE(w->cv1 && w->cv2);
    const auto [left, right] = w->xaxisrange();
    // The cursors stand at one and two thirds of the visible range. The view may begin slightly
    // left of 0, and the first cursor is then held at the start of the data.
    EXPECT_NEAR(w->cv1->value(), std::max(0.0, left + w->viewdx() / 3), 1e-9);
    EXPECT_NEAR(w->cv2->value(), left + 2 * w->viewdx() / 3, 1e-9);
    // The last of 127000 samples at 10 kHz is at 126999 / 10000 = 12.6999 s.
    EXPECT_EQ(w->cv1->bounds(), std::make_pair(0.0, 12.6999));
    // The mask follows from the cursors' positions, with the product of time and rate cut to a
    // whole sample.
    EXPECT_EQ(w->model->mask, SampleMask((long long)(w->cv1->value() * 10000), (long long)(w->cv2->value() * 10000)));
    EXPECT_LE(left, 0.0 + 1e-12);
    EXPECT_GE(right, 12.6999 - 1e-9);
}

TEST(Tracewindow, OnlyANewChannelRedraws)
{
    Window w;
    w->setmodel(recording({{"S1", {"C1", "C2"}}, {"S2", {"C1", "C2"}}}, 10000, 127000));
    // S2 holds a shorter channel.
    auto &s2 = w->model->model->sweep("S2");
    // 20000 samples at 10 kHz end at 2 s, so a cursor at 10 s lies far past this channel.
    s2["C2"].setData(SampleArray(std::vector<double>(20000, 5.0)));
    // Created after the recording is loaded, so the first drawing is not counted.
    QSignalSpy redraws(w->plotDataitem, &fastview::TraceCurve::samplesChanged);

    // A sweep row names no channel, so neither selecting it, making it current nor clearing the
    // selection may draw anything.
    treeItem(*w.w, "S2")->setSelected(true);
    w->treeWidget->setCurrentItem(treeItem(*w.w, "S2"));
    EXPECT_EQ(redraws.size(), 0);
    EXPECT_EQ(w->getcurrentTreeSelected(), SweepChannel("S2", std::nullopt));
    w->treeWidget->clearSelection();
    EXPECT_EQ(w->getcurrentTreeSelected(), SweepChannel(std::nullopt, std::nullopt));
    EXPECT_EQ(redraws.size(), 0);

    w->cv1->setValue(10);
    w->treeWidget->setCurrentItem(treeItem(*w.w, "S2", "C2"));
    EXPECT_EQ(redraws.size(), 1);
    EXPECT_EQ(w->getcurrentTreeSelected(), SweepChannel("S2", "C2"));
    // Choosing the row that is already current must not draw again.
    w->treeWidget->setCurrentItem(treeItem(*w.w, "S2", "C2"));
    EXPECT_EQ(redraws.size(), 1);

    // the bounds change only when the viewer asks (updatecurosebound), not on a switch; the status
    // reads each channel's last sample for a cursor past its end
    EXPECT_EQ(w->cv1->bounds(), std::make_pair(0.0, 12.6999));
    EXPECT_EQ(w->cv1->value(), 10);
    // The mask still follows the cursor, 10 s * 10000, although the channel now shown has only
    // 20000 samples.
    EXPECT_EQ(*w->model->mask.first, 100000);
    EXPECT_TRUE(w->statusbar->valuelabe->text().startsWith("C1: 120.00 pA C2: 5.00 mV"))
        << w->statusbar->valuelabe->text().toStdString();
}

TEST(Tracewindow, CursorLabelsStatusAndPlacements)
{
    // Differences above one second are given in seconds, the rest in milliseconds. Exactly 1 is
    // still 1000.00 ms, and a negative difference stays in milliseconds however large, because its
    // sign is part of the comparison.
    const struct {
        double d;
        const char *text;
    } diffs[] = {{1, "1000.00 ms"}, {1.5, "1.50 s"}, {-2.5, "-2500.00 ms"}, {0.0004, "0.40 ms"}};
    for (const auto &c : diffs)
        EXPECT_EQ(cursorDifferenceText(c.d), c.text) << c.d;

    Window w;
    // With the index as value, a cursor's time gives its reading: 2.5 s at 100 Hz is sample 250
    // and reads 250 on C1. The second channel's values lie ten higher.
    w->setmodel(recording({{"S1", {"C1", "C2"}}}, 100, 1000, [](std::size_t i) { return double(i); }));
    EXPECT_FALSE(w->cv2->labelText().contains("ms")) << "no unit right after creation";
    // Emptied so that any text found after the move of the second cursor must have come from that
    // move.
    w->statusbar->valuelabe->clear();

    const QString label1 = w->cv1->labelText();
    w->cv2->setValue(6.0);
    EXPECT_EQ(w->cv1->labelText(), label1) << "a cv2 move leaves cv1's label";
    EXPECT_TRUE(w->statusbar->valuelabe->text().isEmpty()) << "nor the read-out";
    EXPECT_EQ(w->model->mask.second, 600);

    // A move of the first cursor renews both labels and the read-out, since the second label shows
    // the distance between the two: 6.0 - 2.5 = 3.50 s.
    w->cv1->setValue(2.5);
    EXPECT_EQ(w->cv1->labelText(), w->cursortext("tag1", "2.50"));
    EXPECT_EQ(w->cv2->labelText(), w->cursortext("tag2", "&Delta; 3.50 s"));
    EXPECT_EQ(w->statusbar->valuelabe->text(), "C1: 250.00 pA C2: 260.00 mV");
    EXPECT_EQ(w->model->mask, SampleMask(250, 600));

    QSignalSpy moves(w->cv1, &fastview::InfiniteLine::positionChanged);
    w->cv1->setValue(2.5);
    EXPECT_EQ(moves.size(), 0) << "placing at the current position emits nothing";

    // A view of 2 to 6 s has its centre at 4 s, where each single command puts its cursor. The
    // command for both uses the thirds, 2 + 4/3 and 2 + 8/3.
    w->pw->setXRange(2, 6);
    w->bringcursor1();
    w->bringcursor2();
    EXPECT_DOUBLE_EQ(w->cv1->value(), 4);
    EXPECT_DOUBLE_EQ(w->cv2->value(), 4);
    EXPECT_EQ(w->cv2->labelText(), w->cursortext("tag2", "&Delta; 0.00 ms"));
    // Both cursors at one place give equal bounds, an empty stretch.
    EXPECT_EQ(w->model->mask.first, w->model->mask.second);
    w->bringcursors();
    EXPECT_NEAR(w->cv1->value(), 2 + 4.0 / 3, 1e-12);
    EXPECT_NEAR(w->cv2->value(), 2 + 8.0 / 3, 1e-12);

    // Zoomed out past the data (the plot's own padding): cursors end at the data's ends.
    w->pw->clearXLimits();
    w->pw->setXRange(-5, 20);
    w->extendcursor();
    EXPECT_EQ(w->cv1->value(), 0);
    // The last of 1000 samples at 100 Hz is at 9.99 s, not at 10.
    EXPECT_EQ(w->cv2->value(), 9.99);
}

// The cursor commands show the cursors where they put them at once, not at the next zoom: the
// window on screen has the cursor's colour at its new place after the events run.
TEST(Tracewindow, CursorCommandsRedrawAtOnce)
{
    Window w;
    w->setmodel(recording({{"S1", {"C1"}}}, 100, 1000, [](std::size_t i) { return double(i % 50); }));
    const QColor gold(0xDA, 0xA5, 0x20);
    // Tells whether a cursor line is on screen at time t. It counts goldenrod pixels in the three
    // columns around the expected place, one to each side for rounding, and asks for more than a
    // quarter of the height. A label or a horizontal level line of the same colour covers too
    // little of a column to pass.
    auto shownAt = [&](double t) {
        const QImage img = w->pw->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int x = int(std::lround(w->pw->xAxis->coordToPixel(t)));
        int hits = 0;
        for (int c = std::max(0, x - 1); c <= std::min(img.width() - 1, x + 1); ++c)
            for (int y = 0; y < img.height(); ++y)
                hits += QColor(img.pixel(c, y)) == gold;
        return hits > img.height() / 4;
    };
    // Each command gets a view of its own, so a cursor it moves has to appear at a new place. Only
    // moved cursors are checked: after bringcursor1 in 5 to 6 s, for example, the second one still
    // stands at 3 s, out of sight.
    const struct {
        const char *name;
        void (Tracewindow::*command)();
        double x0, x1;
        bool movesFirst, movesSecond;
    } commands[] = {{"bringcursors", &Tracewindow::bringcursors, 1, 4, true, true},
                    {"bringcursor1", &Tracewindow::bringcursor1, 5, 6, true, false},
                    {"bringcursor2", &Tracewindow::bringcursor2, 2, 3, false, true},
                    {"extendcursor", &Tracewindow::extendcursor, 6.5, 8.5, true, true}};
    for (const auto &c : commands) {
        SCOPED_TRACE(c.name);
        w->pw->setXRange(c.x0, c.x1);
        // Lets the redraw for the new range finish, so that what is seen later is due to the
        // command.
        QCoreApplication::processEvents();
        (w.w->*c.command)();
        QCoreApplication::processEvents();
        if (c.movesFirst) {
            EXPECT_TRUE(shownAt(w->cv1->value()));
        }
        if (c.movesSecond) {
            EXPECT_TRUE(shownAt(w->cv2->value()));
        }
    }
}

// The NaN runs take one sample of 100 and one of 140 out of every hundred, so the mean of the rest
// stays 120.
TEST(Tracewindow, LevelLinesFromNanAwareMeanAndBounds)
{
    Window w;
    // Mean 120 with NaN runs, which must not make the levels NaN.
    w->setmodel(recording({{"S1", {"C1"}}}, 1000, 1000, [](std::size_t i) {
        if (i % 100 < 2)
            return std::nan("");
        return i % 2 ? 100.0 : 140.0;
    }));
    ASSERT_TRUE(w->baselinecurose && w->levelcurose);
    EXPECT_DOUBLE_EQ(w->baselinecurose->value(), 120);
    EXPECT_DOUBLE_EQ(w->levelcurose->value(), 100) << "80 held at the lowest sample";
    // The exact text right after creation has no space before the unit; after a move, checked
    // below, it has one.
    EXPECT_EQ(w->baselinecurose->labelText(), "baseline 120.00pA");
    EXPECT_EQ(w->baselinecurose->bounds(), std::make_pair(100.0, 140.0));
    w->baselinecurose->setValue(130);
    EXPECT_EQ(w->baselinecurose->labelText(), "baseline 130.00 pA");
    w->updateplot(false);
    EXPECT_DOUBLE_EQ(w->baselinecurose->value(), 120) << "a redraw guesses again";

    Window v;
    // For a negative signal the threshold is again on the side of the baseline nearer to zero,
    // here at the highest sample, -60.
    v->setmodel(recording({{"S1", {"C1"}}}, 1000, 1000, [](std::size_t i) { return i % 2 ? -60.0 : -120.0; }));
    EXPECT_DOUBLE_EQ(v->baselinecurose->value(), -90);
    EXPECT_DOUBLE_EQ(v->levelcurose->value(), -60);
}

// The level labels keep their goldenrod text and their place beside the line, on a dark box that
// hides the trace under them: over a dense trace the bare text was lost in the trace's blue.
TEST(Tracewindow, LevelLabelsReadOverADenseTrace)
{
    Window w;
    // State of a small generator with a fixed start, so every run draws the same noise.
    std::uint64_t state = 7;
    w->setmodel(recording({{"S1", {"C1"}}}, 100000, 200000, [&state](std::size_t) {
        // Unsigned arithmetic wraps round at 2^64 by definition. The top 53 bits divided by 2^53
        // give a number from 0 up to but not including 1, which is scaled to 180.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return 180.0 * double(state >> 11) / double(1ULL << 53);
    }));
    ASSERT_TRUE(w->levelcurose);
    EXPECT_TRUE(w->levelcurose->labelText().startsWith("threshold "));
    // Drawn at scale 1.0 so that a pixel of the image matches the coordinates the axes return.
    const QImage img =
        w->pw->toPixmap(w->pw->width(), w->pw->height(), 1.0).toImage().convertToFormat(QImage::Format_RGB32);
    const QColor trace(0x1f, 0x77, 0xb4), text(0xDA, 0xA5, 0x20);
    // Compares each colour channel separately with a tolerance, because smoothed edges do not have
    // the exact colour.
    const auto near = [](QRgb p, const QColor &c, int by) {
        return std::abs(qRed(p) - c.red()) <= by && std::abs(qGreen(p) - c.green()) <= by &&
               std::abs(qBlue(p) - c.blue()) <= by;
    };
    for (fastview::InfiniteLine *line : {w->baselinecurose, w->levelcurose}) {
        SCOPED_TRACE(line->name().toStdString());
        // the label's text: the goldenrod pixels on its side of the line, away from the cursors
        // (goldenrod lines across the whole view)
        const int at = int(std::lround(w->pw->yAxis->coordToPixel(line->value())));
        // A strip of 30 rows on the label's side of the line. The line's own row is left out,
        // since it has the text's colour over the whole width.
        const int from = line->labelBelow() ? at + 1 : at - 30, to = line->labelBelow() ? at + 30 : at - 1;
        // A row near the top of the plot, used to recognise the cursors: a column that is
        // goldenrod here holds a cursor line and is skipped in the search for letters.
        const int clear = w->pw->axisRect()->top() + 40;
        // Grows to the smallest rectangle around all the letter pixels found.
        QRect ink;
        for (int y = std::max(0, from); y <= std::min(img.height() - 1, to); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (near(img.pixel(x, y), text, 24) && !near(img.pixel(x, clear), text, 60))
                    ink |= QRect(x, y, 1, 1);
        ASSERT_FALSE(ink.isEmpty()) << "the label is drawn in its colour";
        EXPECT_NEAR(ink.center().x(), w->pw->axisRect()->center().x(), 8) << "in the middle of the line";
        // no trace shows among the letters, and what lies behind them is dark
        int traced = 0;
        double light = 0;
        int behind = 0;
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            for (int x = ink.left(); x <= ink.right(); ++x) {
                const QRgb p = img.pixel(x, y);
                traced += near(p, trace, 40);
                // The wide tolerance of 90 drops the letters together with their blurred edges, so
                // only the ground between them enters the average.
                if (!near(p, text, 90)) {
                    light += qGray(p);
                    ++behind;
                }
            }
        EXPECT_EQ(traced, 0);
        // Without a single ground pixel the average below would divide by zero.
        ASSERT_GT(behind, 0);
        EXPECT_LT(light / behind, 60) << "the text stands on a dark ground";
    }
}

// A range the user has chosen outlives a redraw until autoscale is triggered, and no range may
// leave the channel's data.
TEST(Tracewindow, AutoscaleLimitsAndKeptZoom)
{
    Window w;
    w->setmodel(twoSweeps());
    w->pw->setXRange(2, 3);
    w->pw->panBy(1);  // a manual change, as a user's drag
    w->updateplot(false);
    // The pan by 1 moved 2 to 3 s on to 3 to 4 s, and the redraw left it there.
    EXPECT_EQ(w->xaxisrange(), std::make_pair(3.0, 4.0));
    w->actioncontainer.value("actionautoscale")->trigger();
    EXPECT_LE(w->xaxisrange().first, 0.0);
    EXPECT_GE(w->xaxisrange().second, 12.6999 - 1e-9);
    w->pw->setXRange(-3, 1);
    EXPECT_GE(w->xaxisrange().first, 0.0) << "no pan left of the data";
    w->pw->setXRange(-100, 100);
    EXPECT_LE(w->viewdx(), 12.6999 + 1e-9) << "no zoom beyond the channel";
}

// The slider shows whole seconds and moves the view only when dragged: to a tenth of the width
// after its position. Playback sets it to the whole second of the new left edge.
TEST(Tracewindow, PlaybackSliderJumpsInWholeSecondsWhenDragged)
{
    Window w;
    w->setmodel(twoSweeps());  // 0 to 12.7 s
    ASSERT_EQ(w->slider->maximum(), 12);
    // The width of 2 s sets the step: a tenth of it is 0.2 s, both after a drag and for each step
    // of playback.
    w->pw->setXRange(1, 3);
    w->slider->setValue(4);
    EXPECT_EQ(w->xaxisrange(), std::make_pair(1.0, 3.0)) << "a value set from elsewhere moves nothing";
    // Imitates a drag. Qt reports a slider as moved by the user only while it is held down, so the
    // position has to be set between press and release.
    auto drag = [&](int to) {
        w->slider->setSliderDown(true);
        w->slider->setSliderPosition(to);
        w->slider->setSliderDown(false);
    };
    drag(5);
    // Position 5 plus 0.2 s gives 5.2 to 7.2 s.
    EXPECT_NEAR(w->xaxisrange().first, 5.2, 1e-9);
    EXPECT_NEAR(w->xaxisrange().second, 7.2, 1e-9);
    EXPECT_EQ(w->ptr, 5);
    w->update_view_range();
    // One playback step adds another 0.2 s. The slider stays at 5, the whole second of 5.4.
    EXPECT_NEAR(w->xaxisrange().first, 5.4, 1e-9);
    EXPECT_EQ(w->slider->value(), 5);
    w->pw->setXRange(0, 8);
    // The view would begin at 12.8 s, after the last sample at 12.6999 s.
    drag(12);  // 12 s and a tenth of 8 s lie past the end: the view stays
    EXPECT_EQ(w->xaxisrange(), std::make_pair(0.0, 8.0));
}

TEST(Tracewindow, PlaybackAdvancesAndStopsAtTheEnd)
{
    Window w;
    // 5001 samples put the last one at exactly 0.5 s, the place where playback has to stop.
    w->setmodel(recording({{"S1", {"C1"}}}, 10000, 5001));
    EXPECT_EQ(w->slider->maximum(), 0) << "half a second: the slider has one position";
    w->speed_Combox->setCurrentIndex(4);  // "1x"
    w->btn_start->click();
    EXPECT_EQ(w->timer->interval(), 10);
    EXPECT_TRUE(w->timer->isActive());
    EXPECT_FALSE(w->btn_start->isEnabled());
    // Changing the speed while playing does not touch the running timer; the new choice counts
    // from the next start.
    w->speed_Combox->setCurrentIndex(0);
    EXPECT_EQ(w->timer->interval(), 10) << "the speed is read at Play";
    w->btn_pause->click();
    EXPECT_FALSE(w->timer->isActive());
    EXPECT_TRUE(w->btn_start->isEnabled());

    // A width of 0.2 s makes one step 0.02 s, and ptr follows the left edge.
    w->pw->setXRange(0, 0.2);
    w->update_view_range();
    EXPECT_NEAR(w->xaxisrange().first, 0.02, 1e-12);
    EXPECT_NEAR(w->ptr, 0.02, 1e-12);

    w->viewstart();
    // Calls the steps directly instead of waiting for the timer. The bound of 100 is far above the
    // number needed for half a second and only keeps a playback that never stops from looping for
    // ever.
    for (int i = 0; i < 100 && w->timer->isActive(); ++i)
        w->update_view_range();
    EXPECT_FALSE(w->timer->isActive()) << "playback ends by itself at the end of the data";
    EXPECT_NEAR(w->xaxisrange().second, 0.5, 1e-9);
    EXPECT_TRUE(w->btn_start->isEnabled());
}

// The window works on the recording object the project holds, so Reset has to put the old samples
// back into that object; swapping in a copy would leave the project with the processed one.
TEST(Tracewindow, ResetRestoresTheProjectsOwnRecording)
{
    Window w;
    QStringList asked;
    auto dialogs = std::make_shared<RecordedDialogs>(&asked);
    dialogs->answer = QMessageBox::Yes;
    w->dialogs = dialogs;
    const auto rec = recording({{"S1", {"C1", "C2"}}}, 100, 100, [](std::size_t i) { return double(i); });
    w->setmodel(rec);
    // A processing step writes the project's recording.
    rec->sweep("S1")["C1"].setData(SampleArray(std::vector<double>(100, -1.0)));
    // Moves away from the first channel, so that the return to it after Reset can be seen.
    w->treeWidget->setCurrentItem(treeItem(*w.w, "S1", "C2"));
    w->actioncontainer.value("actionreset")->trigger();
    w->actioncontainer.value("actionreset")->trigger();
    EXPECT_EQ(asked.size(), 1) << "the second Reset has nothing to discard";
    EXPECT_EQ(w->model->model, rec) << "the project's object itself";
    EXPECT_EQ(rec->sweep("S1")["C1"].data()[5], 5.0);
    // The recording and the backup must not share samples, or a later change to the one could
    // reach the other and leave the next Reset nothing to restore.
    EXPECT_FALSE(rec->sweep("S1")["C1"].data().sharesBufferWith(w->backupdata->sweep("S1")["C1"].data()));
    EXPECT_EQ(w->currentview, SweepChannel("S1", "C1"));
    // The tree is filled anew and not added to; otherwise the sweep would be listed twice.
    EXPECT_EQ(w->treeWidget->topLevelItemCount(), 1);
}

// Reset asks before it throws away processing; the user's No keeps the recording as processed, Yes
// restores it. Answered on the message box's own buttons.
TEST(Tracewindow, ResetAsksBeforeItDiscardsProcessing)
{
    Window w;
    w->dialogs = std::make_shared<tvn::widgets::UserDialogs>();  // the real message box
    const auto rec = recording({{"S1", {"C1"}}}, 100, 100, [](std::size_t i) { return double(i); });
    w->setmodel(rec);
    QAction *reset = w->actioncontainer.value("actionreset");
    // Has to be called before the action is triggered. The message box blocks in its own event
    // loop, and the timer fires inside that loop to read the text and press the button. The string
    // passed in is written then, so it must still exist.
    const auto answerWith = [](QMessageBox::StandardButton which, QString *text) {
        QTimer::singleShot(0, [which, text] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            *text = box->text();
            QTest::mouseClick(box->button(which), Qt::LeftButton);
        });
    };
    QString text;
    // No answer is prepared here, so a box that did open would have nobody to close it.
    reset->trigger();  // nothing processed: nothing to ask
    EXPECT_EQ(rec->sweep("S1")["C1"].data()[5], 5.0);

    // a filtered channel, as the filter's Apply leaves it (a float32 rounding of the same values)
    std::vector<float> filtered(100);
    // A quarter is exact in float32, so sample 5 reads exactly 5.25 later on.
    for (std::size_t i = 0; i < 100; ++i)
        filtered[i] = float(i) + 0.25f;
    rec->sweep("S1")["C1"].setData(SampleArray::fromList(QList<float>(filtered.begin(), filtered.end())));
    answerWith(QMessageBox::No, &text);
    reset->trigger();
    EXPECT_TRUE(text.contains("processing")) << text.toStdString();
    EXPECT_EQ(rec->sweep("S1")["C1"].data()[5], 5.25) << "No keeps the processing";

    // a baseline correction of one sample only is processing too
    std::vector<double> almost(100);
    for (std::size_t i = 0; i < 100; ++i)
        almost[i] = double(i);
    // One sample changed by a billionth must still count as processing, so the comparison with the
    // backup has to cover every sample and allow no tolerance.
    almost[99] -= 1e-9;
    rec->sweep("S1")["C1"].setData(SampleArray(std::move(almost)));
    // Still holds the first box's text; emptied so that a text found afterwards proves a second
    // question.
    text.clear();
    answerWith(QMessageBox::Yes, &text);
    reset->trigger();
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(rec->sweep("S1")["C1"].data()[99], 99.0) << "Yes restores the recording";
}

// Three stages of missing data: no sweep, a sweep without channels, and a channel without samples.
// Each has to load without cursors, and the actions that would use them must answer with a notice
// instead.
TEST(Tracewindow, MissingDataIsShownAsFarAsItExists)
{
    auto empty = std::make_shared<TvnSamData>();
    auto noChannels = std::make_shared<TvnSamData>();
    noChannels->insert("S1", std::make_shared<TracestoreSweep>(ChannelMap(), "S1"));
    auto emptyChannel = recording({{"S1", {"C1"}}}, 100, 0);
    for (const auto &rec : {empty, noChannels, emptyChannel}) {
        Window w;
        w->setmodel(rec);
        EXPECT_EQ(w->treeWidget->topLevelItemCount(), rec->size());
        EXPECT_EQ(w->cv1, nullptr);
        for (const char *name : {"actionbringcursors", "actionextendcursors", "actionreset"})
            w->actioncontainer.value(name)->trigger();
        w->btn_start->click();
        // Play has nothing to run through, so the timer must not start.
        EXPECT_FALSE(w->timer->isActive());
        EXPECT_GE(w->notices.size(), 3);
        EXPECT_TRUE(w->notices.first().startsWith("Notice: "));
    }
}

// Both recordings use the same sweep and channel names, so the window cannot judge by the names
// alone whether there is something new to draw.
TEST(Tracewindow, ASecondRecordingAlwaysRedraws)
{
    Window w;
    w->setmodel(recording({{"S1", {"C1"}}}, 100, 100, [](std::size_t) { return 1.0; }));
    w->setmodel(recording({{"S1", {"C1"}}}, 100, 300, [](std::size_t) { return 7.0; }));
    EXPECT_EQ(w->plotDataitem->samples().size(), 300u);
    EXPECT_DOUBLE_EQ(w->baselinecurose->value(), 7);
    // The bounds have to follow the new recording: 299 / 100 = 2.99 s, where the first one ended
    // at 0.99 s.
    EXPECT_EQ(w->cv1->bounds().second, 2.99);
    EXPECT_EQ(w->pw->itemCount(), 4) << "two cursors and two level lines, none left over";
}

// Built without the helper, since the test itself lets the window delete itself on close.
TEST(Tracewindow, CloseEmitsOnceAfterClearingThePlot)
{
    auto *w = new TracebenchStub;
    w->setmodel(twoSweeps());
    w->setinfo({"Folder1", "Data", "rec"});
    w->setWindowTitle("rec");
    QList<ItemAddress> hooks;
    // The base class has a callback with the same name as the window's signal, so the qualified
    // name is needed to reach it. Both have to fire, once each.
    w->ItemWindow::closeSignal = [&](const ItemAddress &a, const QString &) { hooks << a; };
    int itemsAtClose = -1;
    QSignalSpy closed(w, &Tracewindow::closeSignal);
    // Counts the plot's items at the moment of the signal, which shows that they were removed
    // before it and not merely by the end of the close.
    QObject::connect(w, &Tracewindow::closeSignal, [&] { itemsAtClose = w->pw->itemCount(); });
    QPointer<TracebenchStub> guard(w);
    w->show();
    w->close();
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed[0][1].toString(), "rec");
    EXPECT_EQ(closed[0][0].value<Dict>().value("itemname").toString(), "rec");
    EXPECT_EQ(itemsAtClose, 0);
    ASSERT_EQ(hooks.size(), 1);
    EXPECT_EQ(hooks[0], (ItemAddress{"Folder1", "Data", "rec"}));
    // Deletion on close is only posted, and no event loop runs here to carry it out, so it is
    // delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST(Tracewindow, ClosesWhenItsItemLeavesTheProject)
{
    Projecttree model("3.1.0");
    model.projectInit();
    model.initviewfolder();
    const auto rec = twoSweeps();
    model.addDataItem(rec, QString("rec"));
    QMdiArea area;
    auto *w = new Tracebench(&area);
    w->dialogs = std::make_shared<RecordedDialogs>(nullptr);
    QMdiSubWindow *sub = area.addSubWindow(w);
    QPointer<QMdiSubWindow> subGuard(sub);
    QPointer<Tracebench> guard(w);
    w->setinfo({"Folder1", "Data", "rec"});
    // Ties the window to the project item, so that removing the item further down closes the
    // window without a call from the test.
    followItem(model, model.getitem({"Folder1", "Data", "rec"}), *w);
    w->setmodel(rec);
    area.show();
    sub->show();
    model.deletDataItems("Folder1", "Data", "rec");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// Both windows have an action with the same key, so the key has to be settled by which sub-window
// is active, not by which one was created first.
TEST(Tracewindow, ShortcutReachesOnlyTheActiveSubWindow)
{
    QMdiArea area;
    area.resize(800, 600);
    auto *a = new TracebenchStub;
    auto *b = new TracebenchStub;
    a->setmodel(twoSweeps());
    b->setmodel(twoSweeps());
    area.addSubWindow(a)->show();
    area.addSubWindow(b)->show();
    area.show();
    area.activateWindow();
    // Key presses are matched to shortcuts in the active window, so the test cannot go on before
    // the area has become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    area.setActiveSubWindow(qobject_cast<QMdiSubWindow *>(a->parentWidget()));
    a->pw->setFocus();
    // Both first cursors start at 9 s, right of where the command puts them, about 4.2 s in a view
    // of the whole channel. A change in either window would therefore show.
    a->cv1->setValue(9);
    b->cv1->setValue(9);
    QTest::keyClick(a->pw, Qt::Key_L, Qt::ControlModifier);
    EXPECT_LT(a->cv1->value(), 9) << "the focused window's cursors came back";
    EXPECT_EQ(b->cv1->value(), 9);
}

TEST(TraceBars, StatusBarAndToolBars)
{
    TracebenchStub w;
    DataStatusbar *bar = w.statusbar;
    EXPECT_GE(bar->minimumHeight(), 25);
    EXPECT_EQ(bar->progressbar->minimumHeight(), 25);
    EXPECT_EQ(bar->progressbar->maximumHeight(), 25);
    EXPECT_EQ(bar->corwidget->layout()->contentsMargins(), QMargins());
    // The value is stored but the bar stays hidden; a progress update alone does not bring it up.
    bar->updateprogress(50);
    EXPECT_EQ(bar->progressbar->value(), 50);
    EXPECT_TRUE(bar->progressbar->isHidden());
    // 150 lies outside the bar's range and is ignored, not cut to the maximum, so the earlier 50
    // remains.
    bar->updateprogress(150);
    EXPECT_EQ(bar->progressbar->value(), 50);

    // Asking twice for the same name gives two separate tool bars, so the name cannot serve as a
    // unique key.
    QToolBar *x1 = w.addnewtoolbar("X");
    QToolBar *x2 = w.addnewtoolbar("X");
    EXPECT_NE(x1, x2);
    EXPECT_EQ(x2->objectName(), "X");
    EXPECT_EQ(x2->windowTitle(), "X");
    EXPECT_EQ(w.toolBarArea(x1), Qt::TopToolBarArea);
    PgviewToolBar pg;
    EXPECT_EQ(pg.allowedAreas(), Qt::TopToolBarArea | Qt::BottomToolBarArea);
}

// The tool-bar actions take their texts and tooltips once, in the language active when the
// window is built: a later switch leaves an open window as it was.
TEST(Tracewindow, ActionTextsComeOnceInTheLanguageOfTheirWindow)
{
    TracebenchStub w;
    // Gathers the texts in a fixed order, which the two lists below repeat entry by entry.
    const auto seen = [](TracebenchStub &in) {
        QAction *reset = in.actioncontainer.value("actionreset");
        return QStringList{reset->text(),
                           reset->toolTip(),
                           in.btn_start->text(),
                           in.btn_pause->text(),
                           in.s_label->text(),
                           in.speed_Combox->itemText(3),
                           in.actioncontainer.value("actiontomusic")->text()};
    };
    const QStringList english{"Reset", "Reset", "Play", "Stop", "speed", "0.5x", "ToMusic "};
    // Only the first two entries, the text and tooltip of Reset, differ from the English list.
    const QStringList chinese{"重置", "重置", "Play", "Stop", "speed", "0.5x", "ToMusic "};
    ASSERT_EQ(seen(w), english);
    QTranslator translator;
    ASSERT_TRUE(translationpack::install(translator));
    // Delivers the pending language-change events, so the open window has had its chance to react
    // before it is checked.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(seen(w), english) << "an open window keeps its texts";
    // a window built under Chinese: the playback row, the speed factors and "ToMusic" stay
    TracebenchStub opened;
    EXPECT_EQ(seen(opened), chinese);
    // Taking the translation out again must not change the window built under it either, and it
    // leaves the later tests in English.
    translationpack::remove(translator);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(seen(opened), chinese);
    EXPECT_EQ(seen(w), english);
}

// The status of a window at rest is "idle", which has no catalogue entry: the same shown before
// or after a switch to Chinese.
TEST(Tracewindow, IdleStatusIsEnglishInEveryLanguage)
{
    // Covers both orders: a window already at rest when the language changes, and one that comes
    // to rest while the translation is active.
    Window w;
    w->setmodel(twoSweeps());
    ASSERT_EQ(w->statusbar->currentMessage(), "idle");
    QTranslator translator;
    ASSERT_TRUE(translationpack::install(translator));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(w->statusbar->currentMessage(), "idle");
    Window opened;
    opened->setmodel(twoSweeps());
    EXPECT_EQ(opened->statusbar->currentMessage(), "idle");
    translationpack::remove(translator);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(opened->statusbar->currentMessage(), "idle");
}
